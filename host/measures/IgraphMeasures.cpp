#include "measures/IgraphMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "measures/IgraphGraph.h"

namespace grvhost {

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

template <typename VECTOR_TYPE>
void storeNodes(const grv::Graph& graph, const VECTOR_TYPE& values, grv::DoubleProperty& target) {
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    target.setNodeValue(nodes[i], values[igraph_integer_t(i)]);
}

void storeEdges(const MeasureGraph& graph, const RealVector& values, grv::DoubleProperty& target) {
  const igraph_integer_t count = igraph_vector_size(&values.vector);
  for (igraph_integer_t k = 0; k < count; ++k) target.setEdgeValue(graph.edgeOf(k), values[k]);
}

// An edge gets the mean of the values its ends were just given, when the edges are coloured.
void storeEdgeMeans(const MeasureGraph& measured, grv::DoubleProperty& target) {
  if (!measured.settings.forEdges) return;
  const grv::Graph& graph = measured.graph;
  for (const grv::edge e : graph.getEdgeVector()) {
    const auto& pair = graph.ends(e);
    target.setEdgeValue(e,
                        (target.getNodeValue(pair.first) + target.getNodeValue(pair.second)) / 2.0);
  }
}

// An edge lies in the component of its ends, and in none when they lie in two.
void storeSharedComponent(const MeasureGraph& measured, grv::DoubleProperty& target) {
  if (!measured.settings.forEdges) return;
  const grv::Graph& graph = measured.graph;
  for (const grv::edge e : graph.getEdgeVector()) {
    const auto& pair = graph.ends(e);
    const double first = target.getNodeValue(pair.first);
    target.setEdgeValue(e, first == target.getNodeValue(pair.second) ? first : missing);
  }
}

// A measure of the nodes alone: the edges, when coloured, get none.
template <typename VECTOR_TYPE>
void storeNodeMeasure(const MeasureGraph& measured, const VECTOR_TYPE& values,
                      grv::DoubleProperty& target) {
  storeNodes(measured.graph, values, target);
  if (!measured.settings.forEdges) return;
  for (const grv::edge e : measured.graph.getEdgeVector()) target.setEdgeValue(e, missing);
}

// Degrees count the ends of the framework's edges: igraph would need its own graph built first.
void degreeBy(const MeasureGraph& graph, igraph_neimode_t mode, grv::DoubleProperty& target) {
  const grv::Graph& g = graph.graph;
  unsigned int idEnd = 0;
  for (const grv::node n : g.getNodeVector()) idEnd = std::max(idEnd, n.id + 1);
  std::vector<unsigned int> ends(idEnd);
  const bool sources = mode != IGRAPH_IN || !graph.directed;
  const bool targets = mode != IGRAPH_OUT || !graph.directed;
  for (const grv::edge e : g.getEdgeVector()) {
    const auto& pair = g.ends(e);
    if (sources) ++ends[pair.first.id];
    if (targets) ++ends[pair.second.id];
  }
  for (const grv::node n : g.getNodeVector()) target.setNodeValue(n, ends[n.id]);
  storeEdgeMeans(graph, target);
}

void componentsBy(const MeasureGraph& graph, igraph_connectedness_t mode,
                  grv::DoubleProperty& target) {
  IntegerVector membership;
  check(igraph_connected_components(&graph.igraphGraph(), &membership.vector, nullptr, nullptr,
                                    mode));
  storeNodes(graph.graph, membership, target);
  storeSharedComponent(graph, target);
}

// The graph read as undirected, for the community methods that need it: igraph's own graph when
// it is, a copy otherwise. Each edge stays one edge, so that the weights keep their places.
const igraph_t& undirectedGraph(const MeasureGraph& graph, OwnedGraph& copy) {
  const igraph_t& own = graph.igraphGraph();
  if (!igraph_is_directed(&own)) return own;
  check(igraph_copy(&copy.graph, &own));
  copy.built = true;
  check(igraph_to_undirected(&copy.graph, IGRAPH_TO_UNDIRECTED_EACH, nullptr));
  return copy.graph;
}

// Leiden's passes over the graph: this igraph release stops after the first when asked to run
// until stable, and a second pass finds markedly better communities.
constexpr igraph_integer_t leidenIterations = 2;

// Above this estimate a measure that follows shortest paths from every node takes too long to wait
// for without asking.
constexpr double exactPathSeconds = 60;

// How many sources such a measure follows paths from: every node, the number the settings name,
// or, where the exact computation would take `exactSeconds` beyond about a minute, as many as fit
// in one, each costing `perSource` seconds (by default what one node costs of the exact one).
igraph_integer_t sourceCount(const MeasureGraph& graph, double exactSeconds,
                             std::optional<double> perSource = std::nullopt) {
  const igraph_integer_t count = igraph_vcount(&graph.igraphGraph());
  if (graph.settings.sampledSources)
    return std::min<igraph_integer_t>(count, *graph.settings.sampledSources);
  if (graph.settings.exact || exactSeconds <= exactPathSeconds) return count;
  const double fitting =
      perSource ? exactPathSeconds / *perSource : double(count) * exactPathSeconds / exactSeconds;
  return std::clamp<igraph_integer_t>(igraph_integer_t(fitting), 1, count);
}

// Exact closeness searches from each node only as far as its component (weak on a directed
// graph) reaches: the estimate is the sum of the components' own, far below the whole graph's
// on a graph in pieces.
double exactClosenessSeconds(const igraph_t& g) {
  IntegerVector membership, sizes;
  igraph_integer_t components = 0;
  check(
      igraph_connected_components(&g, &membership.vector, &sizes.vector, &components, IGRAPH_WEAK));
  std::vector<double> edges(std::size_t(components), 0.0);
  for (igraph_integer_t e = 0; e < igraph_ecount(&g); ++e)
    ++edges[std::size_t(VECTOR(membership.vector)[IGRAPH_FROM(&g, e)])];
  const MeasureEntry& entry = *findMeasure("closeness");
  double seconds = 0;
  for (igraph_integer_t c = 0; c < components; ++c)
    seconds += entry.estimatedSeconds(sizes[c], edges[std::size_t(c)]);
  return seconds;
}

// That many sources drawn at random, said on one warning line.
void drawSources(const MeasureGraph& graph, const std::string& how, igraph_integer_t sources,
                 IntegerVector& sample) {
  const igraph_integer_t count = igraph_vcount(&graph.igraphGraph());
  check(igraph_random_sample(&sample.vector, 0, count - 1, sources));
  if (graph.warn)
    graph.warn(how + " from a random sample of " + std::to_string(sources) + " of the " +
               std::to_string(count) + " nodes as sources" +
               (how == "betweenness" ? ", scaled" : "") + "; --exact for all of them");
}

// A node that reaches fewer sampled nodes than this has too few distances for a mean.
constexpr igraph_integer_t fewReached = 30;

// The nodes that reach fewer than a few sampled nodes, fewest first: those that reach none, and
// as many others as the work of the sample again allows. A node that reaches j of the s sampled
// nodes reaches about j / s of the graph, and its own search costs about that share of one.
void fewReaching(const std::vector<igraph_integer_t>& reached, igraph_integer_t sources,
                 IntegerVector& few) {
  std::vector<igraph_integer_t> order;
  for (std::size_t v = 0; v < reached.size(); ++v)
    if (reached[v] < fewReached) order.push_back(igraph_integer_t(v));
  std::stable_sort(order.begin(), order.end(), [&](igraph_integer_t a, igraph_integer_t b) {
    return reached[std::size_t(a)] < reached[std::size_t(b)];
  });
  const double budget = double(sources) * double(sources);
  double work = 0;
  for (const igraph_integer_t v : order) {
    const igraph_integer_t count = reached[std::size_t(v)];
    work += double(count + 1);
    if (count > 0 && work > budget) break;
    check(igraph_vector_int_push_back(&few.vector, v));
  }
}

// Closeness from a sample: a node's mean distance to the sampled nodes it reaches stands for its
// mean distance to all it reaches. One search backwards from a sampled node gives every node's
// distance to it. A node that reaches few sampled nodes reaches few nodes, and gets its exact
// value (none where it reaches no node at all, as igraph gives).
void sampledCloseness(const MeasureGraph& graph, igraph_neimode_t mode, igraph_integer_t sources,
                      RealVector& result) {
  const igraph_t& g = graph.igraphGraph();
  const igraph_integer_t count = igraph_vcount(&g);
  IntegerVector sample;
  drawSources(graph, "closeness", sources, sample);
  const igraph_neimode_t backwards = mode == IGRAPH_OUT ? IGRAPH_IN : IGRAPH_ALL;
  std::vector<double> sums(std::size_t(count), 0.0);
  std::vector<igraph_integer_t> reached(std::size_t(count), 0);
  // Each of igraph's calls first indexes the edges; sources taken a batch at a time share that,
  // the batch's distances held in about 128 MB.
  const igraph_integer_t batch = std::clamp<igraph_integer_t>(16000000 / count, 1, 256);
  RealMatrix distances;
  IntegerVector part;
  for (igraph_integer_t first = 0; first < sources; first += batch) {
    const igraph_integer_t size = std::min(batch, sources - first);
    check(igraph_vector_int_resize(&part.vector, size));
    for (igraph_integer_t k = 0; k < size; ++k)
      VECTOR(part.vector)[k] = VECTOR(sample.vector)[first + k];
    igraph_vs_t from;
    check(igraph_vs_vector(&from, &part.vector));
    check(igraph_distances_dijkstra(&g, &distances.matrix, from, igraph_vss_all(), graph.weights(),
                                    backwards));
    for (igraph_integer_t v = 0; v < count; ++v) {
      for (igraph_integer_t k = 0; k < size; ++k) {
        const double distance = MATRIX(distances.matrix, k, v);
        if (VECTOR(part.vector)[k] == v || !std::isfinite(distance)) continue;
        sums[std::size_t(v)] += distance;
        ++reached[std::size_t(v)];
      }
    }
    check(igraph_progress("closeness", 100.0 * double(first + size) / double(sources), nullptr));
  }
  check(igraph_vector_resize(&result.vector, count));
  for (igraph_integer_t v = 0; v < count; ++v)
    VECTOR(result.vector)[v] = double(reached[std::size_t(v)]) / sums[std::size_t(v)];
  IntegerVector few;
  fewReaching(reached, sources, few);
  if (igraph_vector_int_size(&few.vector) == 0) return;
  igraph_vs_t nodes;
  check(igraph_vs_vector(&nodes, &few.vector));
  RealVector exact;
  check(igraph_closeness(&g, &exact.vector, nullptr, nullptr, nodes, mode, graph.weights(), true));
  for (igraph_integer_t k = 0; k < igraph_vector_int_size(&few.vector); ++k)
    VECTOR(result.vector)[VECTOR(few.vector)[k]] = exact[k];
}

}  // namespace

void degree(const MeasureGraph& graph, grv::DoubleProperty& target) {
  degreeBy(graph, IGRAPH_ALL, target);
}

void inDegree(const MeasureGraph& graph, grv::DoubleProperty& target) {
  degreeBy(graph, IGRAPH_IN, target);
}

void outDegree(const MeasureGraph& graph, grv::DoubleProperty& target) {
  degreeBy(graph, IGRAPH_OUT, target);
}

// Connected components, weak on a directed graph.
void components(const MeasureGraph& graph, grv::DoubleProperty& target) {
  componentsBy(graph, IGRAPH_WEAK, target);
}

void strongComponents(const MeasureGraph& graph, grv::DoubleProperty& target) {
  componentsBy(graph, IGRAPH_STRONG, target);
}

// Above this many nodes igraph's Louvain can take many minutes where Leiden takes about one: 129 s
// on a million nodes in dense blocks here, and over twenty minutes on a random million.
constexpr igraph_integer_t slowLouvainNodes = 200000;

void louvainCommunities(const MeasureGraph& graph, grv::DoubleProperty& target) {
  const igraph_integer_t count = igraph_vcount(&graph.igraphGraph());
  if (count > slowLouvainNodes && graph.warn)
    graph.warn("community:louvain can take many minutes on " + std::to_string(count) +
               " nodes; community (Leiden) takes about a minute at a million");
  OwnedGraph copy;
  const igraph_t& undirected = undirectedGraph(graph, copy);
  IntegerVector membership;
  check(igraph_community_multilevel(&undirected, graph.weights(), 1.0, &membership.vector, nullptr,
                                    nullptr));
  storeNodeMeasure(graph, membership, target);
}

// Leiden optimises modularity when each node weighs its degree (its strength, weighted) and the
// resolution is one over twice the total weight of the edges.
void leidenCommunities(const MeasureGraph& graph, grv::DoubleProperty& target) {
  OwnedGraph copy;
  const igraph_t& undirected = undirectedGraph(graph, copy);
  RealVector strengths(igraph_vcount(&undirected));
  check(igraph_strength(&undirected, &strengths.vector, igraph_vss_all(), IGRAPH_ALL, IGRAPH_LOOPS,
                        graph.weights()));
  const double total = igraph_vector_sum(&strengths.vector) / 2.0;
  IntegerVector membership;
  check(igraph_community_leiden(&undirected, graph.weights(), &strengths.vector,
                                total > 0 ? 1.0 / (2.0 * total) : 1.0, 0.01, false,
                                leidenIterations, &membership.vector, nullptr, nullptr));
  storeNodeMeasure(graph, membership, target);
}

void pagerank(const MeasureGraph& graph, grv::DoubleProperty& target) {
  RealVector result;
  check(igraph_pagerank(&graph.igraphGraph(), IGRAPH_PAGERANK_ALGO_PRPACK, &result.vector, nullptr,
                        igraph_vss_all(), graph.directed, 0.85, graph.weights(), nullptr));
  storeNodeMeasure(graph, result, target);
}

// Exact betweenness follows shortest paths from every node. Where that would take more than
// about a minute it follows them from a random sample of sources, and scales the sums by the
// share of sources taken, unless asked for the exact values.
void betweenness(const MeasureGraph& graph, grv::DoubleProperty& target) {
  const igraph_t& g = graph.igraphGraph();
  const igraph_integer_t count = igraph_vcount(&g);
  const igraph_integer_t sources = sourceCount(
      graph,
      findMeasure("betweenness")->estimatedSeconds(double(count), double(igraph_ecount(&g))));
  RealVector result;
  if (sources == count) {
    check(
        igraph_betweenness(&g, &result.vector, igraph_vss_all(), graph.directed, graph.weights()));
  } else {
    IntegerVector sample;
    drawSources(graph, "betweenness", sources, sample);
    igraph_vs_t chosen;
    check(igraph_vs_vector(&chosen, &sample.vector));
    check(igraph_betweenness_subset(&g, &result.vector, igraph_vss_all(), graph.directed, chosen,
                                    igraph_vss_all(), graph.weights()));
    igraph_vector_scale(&result.vector, double(count) / double(sources));
  }
  storeNodes(graph.graph, result, target);
  if (!graph.settings.forEdges) return;
  RealVector edgeResult;
  check(igraph_edge_betweenness(&g, &edgeResult.vector, graph.directed, graph.weights()));
  storeEdges(graph, edgeResult, target);
}

// Exact closeness, like betweenness, searches from every node; where that would take more than
// about a minute it is estimated from a random sample, unless asked for the exact values.
void closeness(const MeasureGraph& graph, grv::DoubleProperty& target) {
  const igraph_t& g = graph.igraphGraph();
  const igraph_neimode_t mode = graph.directed ? IGRAPH_OUT : IGRAPH_ALL;
  // A sampled source costs about 100 ns a node and 60 an edge here on graphs that fill more than
  // the caches, as those worth sampling do (0.25 s on a million nodes and two million edges, 0.7 s
  // with ten million); smaller ones cost less, and take less than the minute.
  const double perSource = 100e-9 * double(igraph_vcount(&g)) + 60e-9 * double(igraph_ecount(&g));
  const igraph_integer_t sources =
      sourceCount(graph, graph.settings.exact ? 0 : exactClosenessSeconds(g), perSource);
  RealVector result;
  if (sources == igraph_vcount(&g))
    check(igraph_closeness(&g, &result.vector, nullptr, nullptr, igraph_vss_all(), mode,
                           graph.weights(), true));
  else
    sampledCloseness(graph, mode, sources, result);
  storeNodeMeasure(graph, result, target);
}

// Scaled so that the most central node has 1.
void eigenvector(const MeasureGraph& graph, grv::DoubleProperty& target) {
  RealVector result;
  igraph_arpack_options_t options;
  igraph_arpack_options_init(&options);
  check(igraph_eigenvector_centrality(&graph.igraphGraph(), &result.vector, nullptr, graph.directed,
                                      true, nullptr, &options));
  storeNodeMeasure(graph, result, target);
}

namespace {

void hitsScores(const MeasureGraph& graph, bool hubs, grv::DoubleProperty& target) {
  RealVector hub(igraph_vcount(&graph.igraphGraph()));
  RealVector authority(igraph_vcount(&graph.igraphGraph()));
  igraph_arpack_options_t options;
  igraph_arpack_options_init(&options);
  check(igraph_hub_and_authority_scores(&graph.igraphGraph(), &hub.vector, &authority.vector,
                                        nullptr, true, nullptr, &options));
  storeNodeMeasure(graph, hubs ? hub : authority, target);
}

}  // namespace

void hubScore(const MeasureGraph& graph, grv::DoubleProperty& target) {
  hitsScores(graph, true, target);
}

void authorityScore(const MeasureGraph& graph, grv::DoubleProperty& target) {
  hitsScores(graph, false, target);
}

void coreness(const MeasureGraph& graph, grv::DoubleProperty& target) {
  IntegerVector cores;
  check(igraph_coreness(&graph.igraphGraph(), &cores.vector, IGRAPH_ALL));
  storeNodeMeasure(graph, cores, target);
}

void clustering(const MeasureGraph& graph, grv::DoubleProperty& target) {
  RealVector result;
  check(igraph_transitivity_local_undirected(&graph.igraphGraph(), &result.vector, igraph_vss_all(),
                                             IGRAPH_TRANSITIVITY_ZERO));
  storeNodeMeasure(graph, result, target);
}

}  // namespace grvhost
