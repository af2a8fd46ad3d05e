#include "measures/GraphMeasures.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "measures/IgraphGraph.h"
#include "measures/MeasureTable.h"

namespace grvhost {

namespace {

// igraph reports an error to its handler before it returns the code; the handler keeps the
// reason for the message and frees igraph's temporary memory, where the default would abort.
std::string lastReason;
void keepReason(const char* reason, const char* file, int line, igraph_error_t code) {
  lastReason = reason != nullptr && *reason != '\0' ? reason : igraph_strerror(code);
  igraph_error_handler_ignore(reason, file, line, code);
}

// igraph reports progress to one process-wide handler; it passes it on to the caller's.
const MeasureProgress* currentProgress = nullptr;
igraph_error_t passProgress(const char*, igraph_real_t percent, void*) {
  if (currentProgress != nullptr && *currentProgress) (*currentProgress)(percent);
  return IGRAPH_SUCCESS;
}

}  // namespace

void check(igraph_error_t code) {
  if (code != IGRAPH_SUCCESS) throw IgraphFailure{lastReason};
}

MeasureGraph::MeasureGraph(const grv::Graph& graph, bool directed, const MeasureSettings& settings,
                           const MeasureWarning& warn)
    : graph(graph), directed(directed), settings(settings), warn(warn) {
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  unsigned int idEnd = 0;
  for (const grv::node n : nodes) idEnd = std::max(idEnd, n.id + 1);
  std::vector<igraph_integer_t> vertexOf(idEnd);
  for (std::size_t i = 0; i < nodes.size(); ++i) vertexOf[nodes[i].id] = igraph_integer_t(i);
  const std::vector<grv::edge>& edges = graph.getEdgeVector();
  IntegerVector ends(igraph_integer_t(2 * edges.size()));
  for (std::size_t j = 0; j < edges.size(); ++j) {
    const auto& pair = graph.ends(edges[j]);
    VECTOR(ends.vector)[2 * j] = vertexOf[pair.first.id];
    VECTOR(ends.vector)[2 * j + 1] = vertexOf[pair.second.id];
  }
  check(igraph_create(&igraph.graph, &ends.vector, igraph_integer_t(nodes.size()), directed));
  igraph.built = true;
}

bool computeMeasure(const grv::Graph& graph, bool directed, const std::string& name,
                    const MeasureSettings& settings, grv::DoubleProperty& target,
                    std::string& error, const MeasureWarning& warn,
                    const MeasureProgress& progress) {
  const MeasureEntry* entry = findMeasure(name);
  if (entry == nullptr) {
    error = "unknown measure \"" + name + "\"; measures: " + measureNames();
    return false;
  }
  igraph_error_handler_t* previous = igraph_set_error_handler(&keepReason);
  igraph_warning_handler_t* previousWarnings =
      igraph_set_warning_handler(&igraph_warning_handler_ignore);
  igraph_progress_handler_t* previousProgress = igraph_set_progress_handler(&passProgress);
  currentProgress = &progress;
  bool computed = true;
  try {
    check(igraph_rng_seed(igraph_rng_default(), settings.seed ? igraph_uint_t(*settings.seed)
                                                              : igraph_uint_t(std::time(nullptr))));
    MeasureGraph measured(graph, directed, settings, warn);
    if (entry->weighted && !settings.edgeWeights.empty()) {
      measured.edgeWeights.emplace(igraph_integer_t(settings.edgeWeights.size()));
      std::copy(settings.edgeWeights.begin(), settings.edgeWeights.end(),
                VECTOR(measured.edgeWeights->vector));
    }
    entry->compute(measured, target);
  } catch (const IgraphFailure& failure) {
    error = "igraph: " + failure.message;
    computed = false;
  }
  currentProgress = nullptr;
  igraph_set_progress_handler(previousProgress);
  igraph_set_warning_handler(previousWarnings);
  igraph_set_error_handler(previous);
  return computed;
}

}  // namespace grvhost
