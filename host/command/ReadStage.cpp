#include "command/ReadStage.h"

#include <cstdio>

#include "command/CommandFailure.h"
#include "command/FormatTable.h"

namespace grvhost {

namespace {

void countSubgraphs(const std::vector<DotSubgraph>& subgraphs, std::size_t& all,
                    std::size_t& clusters) {
  for (const DotSubgraph& subgraph : subgraphs) {
    ++all;
    if (subgraph.name.compare(0, 7, "cluster") == 0) ++clusters;
    countSubgraphs(subgraph.subgraphs, all, clusters);
  }
}

// GraphML has no place for DOT's subgraphs: say so once, in one line, when they are dropped.
void warnOfDroppedSubgraphs(const std::string& input, const GraphDocument& document) {
  std::size_t all = 0;
  std::size_t clusters = 0;
  countSubgraphs(document.dot.subgraphs, all, clusters);
  if (all == 0) return;
  std::fprintf(stderr,
               "grivane: warning: %s: GraphML has no place for subgraphs: %zu subgraph%s (%zu "
               "of them cluster%s) and their attributes are left out; their nodes and edges "
               "are written\n",
               input.c_str(), all, all == 1 ? "" : "s", clusters, clusters == 1 ? "" : "s");
}

// A format of two tables read with its node table.
void readWithNodeTable(const ReadRequest& request, GraphDocument& document) {
  const FormatEntry* format = formatOfPath(request.path);
  if (format == nullptr || format->readWithNodes == nullptr)
    usage("--nodes " + request.nodesPath + ": a node table goes with an edge table (.csv) only");
  std::string error;
  if (!format->readWithNodes(request.path, request.nodesPath, document, error, request.limits))
    fail(error);
}

}  // namespace

void readInput(const ReadRequest& request, GraphDocument& document) {
  std::string error;
  bool unknownFormat = false;
  if (!request.nodesPath.empty()) {
    readWithNodeTable(request, document);
  } else if (!readGraphFile(request.path, document, error, request.limits, unknownFormat)) {
    if (unknownFormat) usage(error);
    fail(error);
  }
  for (const std::string& warning : document.warnings)
    std::fprintf(stderr, "grivane: warning: %s: %s\n", request.path.c_str(), warning.c_str());
  if (request.writtenAsGraphML) warnOfDroppedSubgraphs(request.path, document);
  if (request.writtenAs != nullptr && request.writtenAs->losses != nullptr) {
    const std::string lost = request.writtenAs->losses(document);
    if (!lost.empty())
      std::fprintf(stderr, "grivane: warning: %s: no place in %s for %s; left out\n",
                   request.path.c_str(), request.writtenAs->name.c_str(), lost.c_str());
  }
}

}  // namespace grvhost
