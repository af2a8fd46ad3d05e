/*
 * Runs one measure of the table through igraph and turns igraph's errors into a return value and a
 * message. computeMeasure installs its handlers, seeds the random generator and passes a
 * MeasureGraph to the entry's function, which has igraph's graph built when it first needs it. The
 * handlers reach the caller through the variables lastReason and currentProgress, so two
 * computations must not run at the same time.
 */
#include "measures/GraphMeasures.h"

#include <algorithm>
#include <ctime>
#include <numeric>
#include <utility>
#include <vector>

#include "measures/IgraphGraph.h"
#include "measures/MeasureTable.h"

namespace grvhost {

namespace {

// igraph reports an error to its handler before it returns the code; the handler keeps the
// reason for the message and frees igraph's temporary memory, where the default would abort.
std::string lastReason;
void keepReason(const char* reason, const char* file, int line, igraph_error_t code) {
  // A null or empty reason falls back to igraph's general text for the code.
  lastReason = reason != nullptr && *reason != '\0' ? reason : igraph_strerror(code);
  igraph_error_handler_ignore(reason, file, line, code);
}

// igraph reports progress to one process-wide handler; it passes it on to the caller's.
const MeasureProgress* currentProgress = nullptr;
igraph_error_t passProgress(const char*, igraph_real_t percent, void*) {
  // Both a null pointer and an empty std::function mean that nobody listens. Returning success
  // lets igraph carry on.
  if (currentProgress != nullptr && *currentProgress) (*currentProgress)(percent);
  return IGRAPH_SUCCESS;
}

}  // namespace

// The exception is thrown after igraph has returned, so it does not unwind igraph's own C frames.
// The message is right only while keepReason is the installed handler.
void check(igraph_error_t code) {
  if (code != IGRAPH_SUCCESS) throw IgraphFailure{lastReason};
}

// The graph, the settings and the warning function are held by reference and must outlive this
// object.
MeasureGraph::MeasureGraph(const grv::Graph& graph, bool directed, const MeasureSettings& settings,
                           const MeasureWarning& warn)
    : graph(graph), directed(directed), settings(settings), warn(warn) {}

const igraph_t& MeasureGraph::igraphGraph() const {
  // The const methods build on demand into mutable members without a lock, so one object must not
  // be shared between threads.
  if (!built.built) build();
  return built.graph;
}

grv::edge MeasureGraph::edgeOf(igraph_integer_t index) const {
  if (!built.built) build();
  return graph.getEdgeVector()[edgeOrder[std::size_t(index)]];
}

const igraph_vector_t* MeasureGraph::weights() const {
  if (!weighted || settings.edgeWeights.empty()) return nullptr;
  if (!built.built) build();
  return &edgeWeights->vector;
}

// igraph keeps an undirected edge as (larger end, smaller end) and sorts the edges by their
// ends to index them; edges handed over in that order make its sort walk its arrays in order.
// They are put in that order by their first end, counted, then each vertex's few by the second.
void MeasureGraph::build() const {
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  unsigned int idEnd = 0;
  for (const grv::node n : nodes) idEnd = std::max(idEnd, n.id + 1);
  // Node ids may have gaps, so the table is indexed by id: nodes with ids 3 and 7 need 8 slots and
  // become vertices 0 and 1.
  std::vector<unsigned int> vertexOf(idEnd);
  for (std::size_t i = 0; i < nodes.size(); ++i) vertexOf[nodes[i].id] = unsigned(i);
  const std::vector<grv::edge>& edges = graph.getEdgeVector();
  auto endsOf = [&](std::size_t j) {
    const auto& pair = graph.ends(edges[j]);
    unsigned int first = vertexOf[pair.first.id], second = vertexOf[pair.second.id];
    if (!directed && first < second) std::swap(first, second);
    return std::make_pair(first, second);
  };
  std::vector<std::size_t> starts(nodes.size() + 1);
  // Counting one slot ahead makes the running sum give each vertex's first position. With three
  // nodes and first ends 0, 2, 2 the counts 0, 1, 0, 2 become 0, 1, 1, 3, so vertex 2 owns
  // positions 1 and 2.
  for (std::size_t j = 0; j < edges.size(); ++j) ++starts[endsOf(j).first + 1];
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  struct Ends {
    unsigned int first, second, place;
  };
  std::vector<Ends> sorted(edges.size());
  {
    // A copy to advance while placing edges; the sort below still needs `starts` unchanged.
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t j = 0; j < edges.size(); ++j) {
      const auto ends = endsOf(j);
      sorted[next[ends.first]++] = {ends.first, ends.second, unsigned(j)};
    }
  }
  for (std::size_t v = 0; v < nodes.size(); ++v)
    std::sort(sorted.begin() + std::ptrdiff_t(starts[v]),
              sorted.begin() + std::ptrdiff_t(starts[v + 1]), [](const Ends& a, const Ends& b) {
                // The place breaks ties between parallel edges, so their order is fixed although
                // std::sort is not stable.
                return a.second != b.second ? a.second < b.second : a.place < b.place;
              });
  // Swapping with an empty vector gives the memory back before igraph's vectors are allocated.
  std::vector<std::size_t>().swap(starts);
  IntegerVector ends(igraph_integer_t(2 * edges.size()));
  edgeOrder.resize(edges.size());
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    VECTOR(ends.vector)[2 * k] = sorted[k].first;
    VECTOR(ends.vector)[2 * k + 1] = sorted[k].second;
    edgeOrder[k] = sorted[k].place;
  }
  std::vector<Ends>().swap(sorted);
  // Weights are put in the same order as the ends, so that entry k belongs to igraph's edge k.
  if (weighted && !settings.edgeWeights.empty()) {
    edgeWeights.emplace(igraph_integer_t(edgeOrder.size()));
    for (std::size_t k = 0; k < edgeOrder.size(); ++k)
      VECTOR(edgeWeights->vector)[k] = settings.edgeWeights[edgeOrder[k]];
  }
  check(igraph_create(&built.graph, &ends.vector, igraph_integer_t(nodes.size()), directed));
  // Set after the check: if igraph_create fails, the owner must not destroy a graph that was not
  // made.
  built.built = true;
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
    // Without a seed the clock's seconds are used, so random choices differ between runs; a given
    // seed repeats them.
    check(igraph_rng_seed(igraph_rng_default(), settings.seed ? igraph_uint_t(*settings.seed)
                                                              : igraph_uint_t(std::time(nullptr))));
    MeasureGraph measured(graph, directed, settings, warn);
    // Has to be set before the entry runs, because build copies the weights only when it is true.
    measured.weighted = entry->weighted;
    entry->compute(measured, target);
  } catch (const IgraphFailure& failure) {
    error = "igraph: " + failure.message;
    computed = false;
  }
  // Cleared before returning, as the pointer refers to the caller's function, which may not
  // outlive this call.
  currentProgress = nullptr;
  igraph_set_progress_handler(previousProgress);
  igraph_set_warning_handler(previousWarnings);
  igraph_set_error_handler(previous);
  return computed;
}

}  // namespace grvhost
