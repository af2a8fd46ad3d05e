// The GML and Pajek readers on a large file, timed alone: the best of three reads.
// Usage: read_formats INPUT.gml|INPUT.net
// Prints one JSON object with the format, the seconds of the best read and the graph's size.

#include <chrono>
#include <cstdio>
#include <string>

#include "document/GraphDocument.h"
#include "gml/GmlReader.h"
#include "pajek/PajekReader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s INPUT.gml|INPUT.net\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const bool gml = path.size() > 4 && path.compare(path.size() - 4, 4, ".gml") == 0;
  double best = 0.0;
  unsigned int nodes = 0;
  unsigned int edges = 0;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    grvhost::GraphDocument document;
    std::string error;
    const bool read = gml ? grvhost::readGmlFile(path, document, error)
                          : grvhost::readPajekFile(path, document, error);
    if (!read) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run == 0 || seconds < best) best = seconds;
    nodes = document.graph().numberOfNodes();
    edges = document.graph().numberOfEdges();
  }
  std::printf("{\"format\": \"%s\", \"seconds\": %.3f, \"nodes\": %u, \"edges\": %u}\n",
              gml ? "gml" : "pajek", best, nodes, edges);
  return 0;
}
