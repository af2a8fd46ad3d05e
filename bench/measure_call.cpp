// One measure of the measure table on a GraphML file, timed alone as the command computes it:
// the graph read first, then the measure with the edges coloured or not. Usage:
// measure_call INPUT.graphml MEASURE nodes|edges [exact]
// Prints one JSON object with the seconds of the measure and the graph's size.

#include <chrono>
#include <cstdio>
#include <string>

#include <grivane/DoubleProperty.h>

#include "document/GraphDocument.h"
#include "graphml/GraphMLReader.h"
#include "measures/GraphMeasures.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s INPUT.graphml MEASURE nodes|edges [exact]\n", argv[0]);
    return 2;
  }
  std::string message;
  grvhost::GraphDocument document;
  if (!grvhost::readGraphMLFile(argv[1], document, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  grv::Graph& graph = document.graph();
  grvhost::MeasureSettings settings;
  settings.seed = 1;
  settings.forEdges = std::string(argv[3]) == "edges";
  settings.exact = argc > 4 && std::string(argv[4]) == "exact";
  grv::DoubleProperty target(&graph, "measured");
  const auto start = std::chrono::steady_clock::now();
  if (!grvhost::computeMeasure(
          graph, document.directed, argv[2], settings, target, message,
          [](const std::string& warning) { std::fprintf(stderr, "%s\n", warning.c_str()); })) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("{\"measure\": \"%s\", \"nodes\": %u, \"edges\": %u, \"seconds\": %.3f}\n", argv[2],
              graph.numberOfNodes(), graph.numberOfEdges(), seconds);
  return 0;
}
