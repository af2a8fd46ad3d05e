#include "measures/IgraphMeasures.h"

#include <limits>
#include <unordered_map>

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

void storeEdges(const grv::Graph& graph, const RealVector& values, grv::DoubleProperty& target) {
  const std::vector<grv::edge>& edges = graph.getEdgeVector();
  for (std::size_t j = 0; j < edges.size(); ++j)
    target.setEdgeValue(edges[j], values[igraph_integer_t(j)]);
}

// An edge gets the mean of the values of its ends.
template <typename VECTOR_TYPE>
void storeEdgeMeans(const grv::Graph& graph, const VECTOR_TYPE& values,
                    grv::DoubleProperty& target) {
  std::unordered_map<unsigned int, double> valueOf;
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    valueOf.emplace(nodes[i].id, values[igraph_integer_t(i)]);
  for (const grv::edge e : graph.getEdgeVector()) {
    const auto& pair = graph.ends(e);
    target.setEdgeValue(e, (valueOf.at(pair.first.id) + valueOf.at(pair.second.id)) / 2.0);
  }
}

void storeMissingEdges(const grv::Graph& graph, grv::DoubleProperty& target) {
  for (const grv::edge e : graph.getEdgeVector()) target.setEdgeValue(e, missing);
}

// A measure of the nodes alone: the edges get none.
void storeNodeMeasure(const MeasureGraph& graph, const RealVector& values,
                      grv::DoubleProperty& target) {
  storeNodes(graph.graph, values, target);
  storeMissingEdges(graph.graph, target);
}

void degreeBy(const MeasureGraph& graph, igraph_neimode_t mode, grv::DoubleProperty& target) {
  IntegerVector result;
  check(igraph_degree(&graph.igraph.graph, &result.vector, igraph_vss_all(), mode, IGRAPH_LOOPS));
  storeNodes(graph.graph, result, target);
  storeEdgeMeans(graph.graph, result, target);
}

// The communities of the graph read as undirected, for the methods that need it.
void undirectedCopy(const igraph_t& graph, OwnedGraph& out) {
  check(igraph_copy(&out.graph, &graph));
  out.built = true;
  if (igraph_is_directed(&graph))
    check(igraph_to_undirected(&out.graph, IGRAPH_TO_UNDIRECTED_EACH, nullptr));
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

// Connected components, weak on a directed graph; an edge lies in the component of its ends.
void components(const MeasureGraph& graph, grv::DoubleProperty& target) {
  IntegerVector membership;
  check(igraph_connected_components(&graph.igraph.graph, &membership.vector, nullptr, nullptr,
                                    IGRAPH_WEAK));
  storeNodes(graph.graph, membership, target);
  storeEdgeMeans(graph.graph, membership, target);
}

void louvainCommunities(const MeasureGraph& graph, grv::DoubleProperty& target) {
  OwnedGraph undirected;
  undirectedCopy(graph.igraph.graph, undirected);
  IntegerVector membership;
  check(igraph_community_multilevel(&undirected.graph, nullptr, 1.0, &membership.vector, nullptr,
                                    nullptr));
  storeNodes(graph.graph, membership, target);
  storeMissingEdges(graph.graph, target);
}

// Leiden optimises modularity when each node weighs its degree and the resolution is one over
// twice the number of edges.
void leidenCommunities(const MeasureGraph& graph, grv::DoubleProperty& target) {
  OwnedGraph undirected;
  undirectedCopy(graph.igraph.graph, undirected);
  IntegerVector degrees;
  check(igraph_degree(&undirected.graph, &degrees.vector, igraph_vss_all(), IGRAPH_ALL,
                      IGRAPH_LOOPS));
  RealVector nodeWeights(igraph_vcount(&undirected.graph));
  for (igraph_integer_t i = 0; i < igraph_vcount(&undirected.graph); ++i)
    VECTOR(nodeWeights.vector)[i] = degrees[i];
  const double edgeCount = double(igraph_ecount(&undirected.graph));
  igraph_integer_t clusters = 0;
  IntegerVector membership;
  check(igraph_community_leiden(&undirected.graph, nullptr, &nodeWeights.vector,
                                edgeCount > 0 ? 1.0 / (2.0 * edgeCount) : 1.0, 0.01, false, -1,
                                &membership.vector, &clusters, nullptr));
  storeNodes(graph.graph, membership, target);
  storeMissingEdges(graph.graph, target);
}

void pagerank(const MeasureGraph& graph, grv::DoubleProperty& target) {
  RealVector result;
  check(igraph_pagerank(&graph.igraph.graph, IGRAPH_PAGERANK_ALGO_PRPACK, &result.vector, nullptr,
                        igraph_vss_all(), graph.directed, 0.85, nullptr, nullptr));
  storeNodeMeasure(graph, result, target);
}

void betweenness(const MeasureGraph& graph, grv::DoubleProperty& target) {
  RealVector result;
  check(igraph_betweenness(&graph.igraph.graph, &result.vector, igraph_vss_all(), graph.directed,
                           nullptr));
  RealVector edgeResult;
  check(igraph_edge_betweenness(&graph.igraph.graph, &edgeResult.vector, graph.directed, nullptr));
  storeNodes(graph.graph, result, target);
  storeEdges(graph.graph, edgeResult, target);
}

void closeness(const MeasureGraph& graph, grv::DoubleProperty& target) {
  RealVector result;
  check(igraph_closeness(&graph.igraph.graph, &result.vector, nullptr, nullptr, igraph_vss_all(),
                         graph.directed ? IGRAPH_OUT : IGRAPH_ALL, nullptr, true));
  storeNodeMeasure(graph, result, target);
}

void coreness(const MeasureGraph& graph, grv::DoubleProperty& target) {
  IntegerVector cores;
  check(igraph_coreness(&graph.igraph.graph, &cores.vector, IGRAPH_ALL));
  storeNodes(graph.graph, cores, target);
  storeMissingEdges(graph.graph, target);
}

void clustering(const MeasureGraph& graph, grv::DoubleProperty& target) {
  RealVector result;
  check(igraph_transitivity_local_undirected(&graph.igraph.graph, &result.vector, igraph_vss_all(),
                                             IGRAPH_TRANSITIVITY_ZERO));
  storeNodeMeasure(graph, result, target);
}

}  // namespace grvhost
