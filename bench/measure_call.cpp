// One measure of the measure table on a GraphML file, timed alone as the command computes it:
// the graph read first, then the measure with the edges coloured or not. Usage:
// measure_call INPUT.graphml MEASURE nodes|edges [exact] [sources=N] [cutoff=D] [values=PATH]
// "exact" insists on exact betweenness or closeness, "sources=N" takes it from N sources drawn at
// random, "cutoff=D" is igraph's closeness counting only the nodes within D (igraph's call alone,
// to compare with a sample), "values=PATH" writes the nodes' values there, one a line in the
// graph's order.
// Prints one JSON object with the seconds of the measure and the graph's size.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <grivane/DoubleProperty.h>

#include "document/GraphDocument.h"
#include "graphml/GraphMLReader.h"
#include "measures/GraphMeasures.h"
#include "measures/IgraphGraph.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s INPUT.graphml MEASURE nodes|edges [exact] [sources=N] [cutoff=D] "
                 "[values=PATH]\n",
                 argv[0]);
    return 2;
  }
  grvhost::MeasureSettings settings;
  settings.seed = 1;
  settings.forEdges = std::string(argv[3]) == "edges";
  std::string valuesPath;
  double cutoff = -1;
  for (int k = 4; k < argc; ++k) {
    const std::string option = argv[k];
    if (option == "exact") {
      settings.exact = true;
    } else if (option.rfind("sources=", 0) == 0) {
      settings.sampledSources = std::strtol(option.c_str() + 8, nullptr, 10);
    } else if (option.rfind("cutoff=", 0) == 0) {
      cutoff = std::strtod(option.c_str() + 7, nullptr);
    } else if (option.rfind("values=", 0) == 0) {
      valuesPath = option.substr(7);
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  std::string message;
  grvhost::GraphDocument document;
  if (!grvhost::readGraphMLFile(argv[1], document, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  grv::Graph& graph = document.graph();
  grv::DoubleProperty target(&graph, "measured");
  const auto start = std::chrono::steady_clock::now();
  const grvhost::MeasureWarning warn = [](const std::string& warning) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  };
  if (cutoff >= 0) {
    grvhost::MeasureGraph measured(graph, document.directed, settings, warn);
    grvhost::RealVector values;
    if (igraph_closeness_cutoff(&measured.igraphGraph(), &values.vector, nullptr, nullptr,
                                igraph_vss_all(), document.directed ? IGRAPH_OUT : IGRAPH_ALL,
                                nullptr, true, cutoff) != IGRAPH_SUCCESS)
      return 1;
    for (std::size_t i = 0; i < graph.getNodeVector().size(); ++i)
      target.setNodeValue(graph.getNodeVector()[i], values[igraph_integer_t(i)]);
  } else if (!grvhost::computeMeasure(graph, document.directed, argv[2], settings, target, message,
                                      warn)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!valuesPath.empty()) {
    std::FILE* out = std::fopen(valuesPath.c_str(), "w");
    if (out == nullptr) {
      std::perror(valuesPath.c_str());
      return 1;
    }
    for (const grv::node n : graph.getNodeVector())
      std::fprintf(out, "%.17g\n", target.getNodeValue(n));
    if (std::fclose(out) != 0) {
      std::perror(valuesPath.c_str());
      return 1;
    }
  }
  std::printf("{\"measure\": \"%s\", \"nodes\": %u, \"edges\": %u, \"seconds\": %.3f}\n", argv[2],
              graph.numberOfNodes(), graph.numberOfEdges(), seconds);
  return 0;
}
