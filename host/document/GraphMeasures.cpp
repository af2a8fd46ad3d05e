/*
 * Computes node and edge measures of a graph with igraph and writes them into a property.
 * computeMeasure() checks the name, installs igraph's handlers, seeds its generator and calls
 * compute(), which builds an igraph copy, picks the algorithm by name and hands the result vectors
 * to the store helpers. Results travel back by position, so the graph must not change between the
 * copy and the storing. An igraph error becomes an exception in check(), unwinds through the
 * owning structs and ends as a message in computeMeasure(). The last reason and the current
 * progress callback are globals, so calls must not overlap.
 */
#include "document/GraphMeasures.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <unordered_map>

#include <igraph.h>

namespace grvhost {

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// igraph reports an error to its handler before it returns the code; the handler keeps the
// reason for the message and frees igraph's temporary memory, where the default would abort.
std::string lastReason;
void keepReason(const char* reason, const char* file, int line, igraph_error_t code) {
  // Falls back to igraph's standard text for the code when the reason is null or empty, so the
  // message says something either way.
  lastReason = reason != nullptr && *reason != '\0' ? reason : igraph_strerror(code);
  igraph_error_handler_ignore(reason, file, line, code);
}

// igraph reports progress to one process-wide handler; it passes it on to the caller's.
const MeasureProgress* currentProgress = nullptr;
igraph_error_t passProgress(const char*, igraph_real_t percent, void*) {
  // Both the pointer and the function it points to are tested, because calling an empty
  // std::function throws.
  if (currentProgress != nullptr && *currentProgress) (*currentProgress)(percent);
  return IGRAPH_SUCCESS;
}

struct IgraphFailure {
  std::string message;
};

// Turns an igraph return code into an exception. The message is the one keepReason() stored just
// before, so this relies on that handler being installed.
void check(igraph_error_t code) {
  if (code != IGRAPH_SUCCESS) throw IgraphFailure{lastReason};
}

// Owners of igraph's structures, destroyed on every way out.
struct OwnedGraph {
  igraph_t graph;
  // Set only after igraph has built the graph, so that the destructor leaves an uninitialised one
  // alone. The struct is handed on by reference, since a copy would destroy the same graph twice.
  bool built = false;
  ~OwnedGraph() {
    if (built) igraph_destroy(&graph);
  }
};
struct RealVector {
  igraph_vector_t vector;
  // If the initialisation fails, the constructor throws and the destructor does not run, so only
  // an initialised vector is destroyed.
  explicit RealVector(igraph_integer_t size = 0) { check(igraph_vector_init(&vector, size)); }
  ~RealVector() { igraph_vector_destroy(&vector); }
  double operator[](igraph_integer_t index) const { return VECTOR(vector)[index]; }
};
struct IntegerVector {
  igraph_vector_int_t vector;
  explicit IntegerVector(igraph_integer_t size = 0) {
    check(igraph_vector_int_init(&vector, size));
  }
  ~IntegerVector() { igraph_vector_int_destroy(&vector); }
  // Returns double, as RealVector does, so that the store templates take either vector.
  double operator[](igraph_integer_t index) const { return double(VECTOR(vector)[index]); }
};

// The graph for igraph: vertex i is the i-th node of `graph`, edge j its j-th edge.
void buildIgraph(const grv::Graph& graph, bool directed, OwnedGraph& out) {
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  // Node ids may have gaps while igraph numbers vertices from 0 without any. Nodes with ids 4, 7
  // and 9 become vertices 0, 1 and 2, and an edge from 7 to 9 is passed as 1, 2.
  std::unordered_map<unsigned int, igraph_integer_t> vertexOf;
  for (std::size_t i = 0; i < nodes.size(); ++i) vertexOf.emplace(nodes[i].id, i);
  const std::vector<grv::edge>& edges = graph.getEdgeVector();
  // A flat list of ends: edge j takes places 2j and 2j + 1, which also makes j its igraph edge id.
  IntegerVector ends(igraph_integer_t(2 * edges.size()));
  for (std::size_t j = 0; j < edges.size(); ++j) {
    const auto& pair = graph.ends(edges[j]);
    VECTOR(ends.vector)[2 * j] = vertexOf.at(pair.first.id);
    VECTOR(ends.vector)[2 * j + 1] = vertexOf.at(pair.second.id);
  }
  check(igraph_create(&out.graph, &ends.vector, igraph_integer_t(nodes.size()), directed));
  out.built = true;
}

// The communities of the graph read as undirected, for the methods that need it.
void undirectedCopy(const igraph_t& graph, OwnedGraph& out) {
  // The conversion works in place, so it is done on a copy and the caller's graph keeps its
  // directions. EACH turns every directed edge into one undirected edge: a pair of opposite edges
  // stays two edges, and the edge count does not change.
  check(igraph_copy(&out.graph, &graph));
  out.built = true;
  if (igraph_is_directed(&graph))
    check(igraph_to_undirected(&out.graph, IGRAPH_TO_UNDIRECTED_EACH, nullptr));
}

template <typename VECTOR_TYPE>
void storeNodes(const grv::Graph& graph, const VECTOR_TYPE& values, grv::DoubleProperty& target) {
  // Must walk the nodes in the order buildIgraph() used, because position i is the only link
  // between a value and its node.
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    target.setNodeValue(nodes[i], values[igraph_integer_t(i)]);
}

void storeEdges(const grv::Graph& graph, const RealVector& values, grv::DoubleProperty& target) {
  const std::vector<grv::edge>& edges = graph.getEdgeVector();
  for (std::size_t j = 0; j < edges.size(); ++j)
    target.setEdgeValue(edges[j], values[igraph_integer_t(j)]);
}

// An edge gets the mean of the values of its ends.
template <typename VECTOR_TYPE>
void storeEdgeMeans(const grv::Graph& graph, const VECTOR_TYPE& values,
                    grv::DoubleProperty& target) {
  // Edges name their ends by node id, not by position, so the values are keyed by id first. Ends
  // with values 2 and 5 give the edge 3.5.
  std::unordered_map<unsigned int, double> valueOf;
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    valueOf.emplace(nodes[i].id, values[igraph_integer_t(i)]);
  for (const grv::edge e : graph.getEdgeVector()) {
    const auto& pair = graph.ends(e);
    target.setEdgeValue(e, (valueOf.at(pair.first.id) + valueOf.at(pair.second.id)) / 2.0);
  }
}

// Written out for each edge, so that values the property held before do not pass for results.
void storeMissingEdges(const grv::Graph& graph, grv::DoubleProperty& target) {
  for (const grv::edge e : graph.getEdgeVector()) target.setEdgeValue(e, missing);
}

void degree(const grv::Graph& graph, const igraph_t& g, igraph_neimode_t mode,
            grv::DoubleProperty& target) {
  IntegerVector result;
  // igraph resizes the empty result vector itself. On an undirected graph it ignores the mode, so
  // all three degree measures agree there.
  check(igraph_degree(&g, &result.vector, igraph_vss_all(), mode, IGRAPH_LOOPS));
  storeNodes(graph, result, target);
  storeEdgeMeans(graph, result, target);
}

// Connected components, weak on a directed graph; an edge lies in the component of its ends.
void components(const grv::Graph& graph, const igraph_t& g, grv::DoubleProperty& target) {
  IntegerVector membership;
  check(igraph_connected_components(&g, &membership.vector, nullptr, nullptr, IGRAPH_WEAK));
  storeNodes(graph, membership, target);
  // Both ends of an edge share a component, so the mean is that component's number: (3 + 3) / 2 =
  // 3.
  storeEdgeMeans(graph, membership, target);
}

void communities(const grv::Graph& graph, const igraph_t& g, bool leiden,
                 grv::DoubleProperty& target) {
  OwnedGraph undirected;
  undirectedCopy(g, undirected);
  IntegerVector membership;
  if (leiden) {
    // Leiden optimises modularity when each node weighs its degree and the resolution is one
    // over twice the number of edges.
    IntegerVector degrees;
    // Self-loops are counted, twice each, so that the degrees add up to twice the number of edges,
    // as the resolution below assumes.
    check(igraph_degree(&undirected.graph, &degrees.vector, igraph_vss_all(), IGRAPH_ALL,
                        IGRAPH_LOOPS));
    RealVector nodeWeights(igraph_vcount(&undirected.graph));
    for (igraph_integer_t i = 0; i < igraph_vcount(&undirected.graph); ++i)
      VECTOR(nodeWeights.vector)[i] = degrees[i];
    const double edgeCount = double(igraph_ecount(&undirected.graph));
    igraph_integer_t clusters = 0;
    // With 10 edges the resolution is 1 / 20 = 0.05; without edges 1.0 avoids a division by zero.
    // 0.01 is the randomness of the refinement step, `false` starts from single nodes rather than
    // a given membership, and -1 iterates until nothing changes.
    check(igraph_community_leiden(&undirected.graph, nullptr, &nodeWeights.vector,
                                  edgeCount > 0 ? 1.0 / (2.0 * edgeCount) : 1.0, 0.01, false, -1,
                                  &membership.vector, &clusters, nullptr));
  } else {
    // No weights, and resolution 1.0, which is plain modularity.
    check(igraph_community_multilevel(&undirected.graph, nullptr, 1.0, &membership.vector, nullptr,
                                      nullptr));
  }
  storeNodes(graph, membership, target);
  storeMissingEdges(graph, target);
}

// Every name in measureDescriptions() needs a branch here. An unmatched name would leave `result`
// empty, and the storing at the end reads one value per node from it. Branches whose results are
// of another type or include edge values store them and return early; the others fall through to
// that end.
void compute(const grv::Graph& graph, bool directed, const std::string& name,
             grv::DoubleProperty& target) {
  OwnedGraph owned;
  buildIgraph(graph, directed, owned);
  const igraph_t& g = owned.graph;
  const igraph_neimode_t all = IGRAPH_ALL;
  if (name == "degree") return degree(graph, g, all, target);
  if (name == "indegree") return degree(graph, g, IGRAPH_IN, target);
  if (name == "outdegree") return degree(graph, g, IGRAPH_OUT, target);
  if (name == "component") return components(graph, g, target);
  if (name == "community") return communities(graph, g, false, target);
  if (name == "community:leiden") return communities(graph, g, true, target);
  RealVector result;
  if (name == "pagerank") {
    check(igraph_pagerank(&g, IGRAPH_PAGERANK_ALGO_PRPACK, &result.vector, nullptr,
                          igraph_vss_all(), directed, 0.85, nullptr, nullptr));
  } else if (name == "betweenness") {
    // Both igraph calls come before the storing, so a failure in the second leaves `target`
    // unchanged.
    check(igraph_betweenness(&g, &result.vector, igraph_vss_all(), directed, nullptr));
    RealVector edgeResult;
    check(igraph_edge_betweenness(&g, &edgeResult.vector, directed, nullptr));
    storeNodes(graph, result, target);
    return storeEdges(graph, edgeResult, target);
  } else if (name == "closeness") {
    // The last argument asks for the normalised form: distances 1, 1 and 2 have the mean 4/3 and
    // give 0.75. A node that reaches no other gets NaN. Distances follow outgoing edges on a
    // directed graph.
    check(igraph_closeness(&g, &result.vector, nullptr, nullptr, igraph_vss_all(),
                           directed ? IGRAPH_OUT : IGRAPH_ALL, nullptr, true));
  } else if (name == "coreness") {
    IntegerVector cores;
    // Directions are ignored: incoming and outgoing edges both count towards the core.
    check(igraph_coreness(&g, &cores.vector, IGRAPH_ALL));
    storeNodes(graph, cores, target);
    return storeMissingEdges(graph, target);
  } else if (name == "clustering") {
    // ZERO gives nodes with fewer than two neighbours 0 instead of NaN. A node with three
    // neighbours, of which one pair is joined, gets 1/3.
    check(igraph_transitivity_local_undirected(&g, &result.vector, igraph_vss_all(),
                                               IGRAPH_TRANSITIVITY_ZERO));
  }
  storeNodes(graph, result, target);
  storeMissingEdges(graph, target);
}

}  // namespace

const std::vector<MeasureDescription>& measureDescriptions() {
  // Built once and never changed, so the pointers findMeasure() returns stay valid. An empty last
  // text goes with a measure whose branch in compute() calls storeMissingEdges(); keep the two in
  // step.
  static const std::vector<MeasureDescription> descriptions{
      {"degree", "number of edge ends at the node (a self-loop counts twice)",
       "mean of its ends' degrees"},
      {"indegree", "number of edges coming in (directed graphs)", "mean of its ends' in-degrees"},
      {"outdegree", "number of edges going out (directed graphs)", "mean of its ends' out-degrees"},
      {"component", "connected component, numbered from 0 (weak on a directed graph)",
       "the component of its ends"},
      {"community", "community by multilevel modularity optimisation (Louvain)", ""},
      {"community:leiden", "community by the Leiden method, optimising modularity", ""},
      {"pagerank", "PageRank, damping 0.85", ""},
      {"betweenness", "betweenness: shortest paths through the node, not normalised",
       "edge betweenness: shortest paths through the edge"},
      {"closeness", "closeness: one over the mean distance to the nodes it reaches", ""},
      {"coreness", "k-core number", ""},
      {"clustering", "local clustering coefficient (0 below two neighbours)", ""},
  };
  return descriptions;
}

const MeasureDescription* findMeasure(const std::string& name) {
  for (const MeasureDescription& description : measureDescriptions())
    if (description.name == name) return &description;
  return nullptr;
}

std::string measureNames() {
  std::string names;
  for (const MeasureDescription& description : measureDescriptions())
    names += (names.empty() ? "" : ", ") + description.name;
  return names;
}

bool computeMeasure(const grv::Graph& graph, bool directed, const std::string& name,
                    std::optional<unsigned int> seed, grv::DoubleProperty& target,
                    std::string& error, const MeasureProgress& progress) {
  // Checked before any handler is replaced, so this return has nothing to restore.
  if (findMeasure(name) == nullptr) {
    error = "unknown measure \"" + name + "\"; measures: " + measureNames();
    return false;
  }
  // The handlers belong to igraph as a whole, so the earlier ones are kept and put back below,
  // after success and igraph failure alike.
  igraph_error_handler_t* previous = igraph_set_error_handler(&keepReason);
  igraph_warning_handler_t* previousWarnings =
      igraph_set_warning_handler(&igraph_warning_handler_ignore);
  igraph_progress_handler_t* previousProgress = igraph_set_progress_handler(&passProgress);
  currentProgress = &progress;
  bool computed = true;
  try {
    // Inside the try because check() can throw here too. A fixed seed makes the community measures
    // repeatable.
    check(igraph_rng_seed(igraph_rng_default(),
                          seed ? igraph_uint_t(*seed) : igraph_uint_t(std::time(nullptr))));
    compute(graph, directed, name, target);
  } catch (const IgraphFailure& failure) {
    // In compute() every igraph call comes before the first store, so after such a failure
    // `target` still holds its old values.
    error = "igraph: " + failure.message;
    computed = false;
  }
  // Cleared because it points at the caller's object, which may be gone after the return.
  currentProgress = nullptr;
  igraph_set_progress_handler(previousProgress);
  igraph_set_warning_handler(previousWarnings);
  igraph_set_error_handler(previous);
  return computed;
}

}  // namespace grvhost
