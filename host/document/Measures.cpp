/*
 * Counts node degrees in one pass over the edges, then derives the edge values from the finished
 * counts.
 */
#include "Measures.h"

#include <vector>

namespace grvhost {

void computeDegree(const grv::Graph& graph, DegreeKind kind, grv::DoubleProperty& target) {
  // Indexed by node id, hence the root's node count.
  std::vector<double> degree(graph.getRoot()->numberOfNodes(), 0.0);
  for (const grv::edge e : graph.getEdgeVector()) {
    const auto& ends = graph.ends(e);
    if (kind != DegreeKind::In) degree[ends.first.id] += 1.0;
    if (kind != DegreeKind::Out) degree[ends.second.id] += 1.0;
  }
  for (const grv::node n : graph.getNodeVector()) target.setNodeValue(n, degree[n.id]);
  for (const grv::edge e : graph.getEdgeVector()) {
    const auto& ends = graph.ends(e);
    // Ends of degree 2 and 5 give 3.5.
    target.setEdgeValue(e, (degree[ends.first.id] + degree[ends.second.id]) / 2.0);
  }
}

}  // namespace grvhost
