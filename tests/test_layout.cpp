#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <grivane/Graph.h>

#include "PlantedPartition.h"
#include "layout/ComponentPacking.h"
#include "layout/MultilevelLayout.h"

namespace {

using grvhost::BoxPlace;
using grvhost::ComponentBox;
using grvhost::NodePosition;

std::vector<NodePosition> laidOut(const grv::Graph& graph) {
  std::vector<NodePosition> positions;
  std::string error;
  EXPECT_TRUE(grvhost::layOutLarge(graph, positions, error)) << error;
  return positions;
}

TEST(MultilevelLayout, PutsThePlantedBlocksApart) {
  // Blocks large enough that the graph is laid out through its communities; 30% of the edges
  // join random nodes, which a layout by the edges alone mixes into one blob.
  grv::Graph graph;
  plantPartition(graph, 4000, 20000, 400, 0.3);
  const std::vector<NodePosition> positions = laidOut(graph);
  ASSERT_EQ(positions.size(), 4000u);
  EXPECT_LT(blockSeparation(positions, 400), 0.5);
  // The same graph gets the same picture.
  const std::vector<NodePosition> again = laidOut(graph);
  for (std::size_t n = 0; n < positions.size(); ++n) {
    ASSERT_EQ(positions[n].x, again[n].x) << n;
    ASSERT_EQ(positions[n].y, again[n].y) << n;
  }
}

TEST(MultilevelLayout, SmallComponentsSitCloseAroundTheLargest) {
  // A large component whose edges are long, as random edges across blocks make them, beside a
  // few isolated nodes: these must not stretch the drawing far beyond the large one.
  grv::Graph graph;
  plantPartition(graph, 4000, 20000, 400, 0.3);
  graph.addNodes(10);
  const std::vector<NodePosition> positions = laidOut(graph);
  ASSERT_EQ(positions.size(), 4010u);
  const auto extent = [&](std::size_t count, double NodePosition::*axis) {
    const auto [low, high] = std::minmax_element(
        positions.begin(), positions.begin() + std::ptrdiff_t(count),
        [&](const NodePosition& a, const NodePosition& b) { return a.*axis < b.*axis; });
    return (*high).*axis - (*low).*axis;
  };
  for (double NodePosition::*axis : {&NodePosition::x, &NodePosition::y})
    EXPECT_LT(extent(4010, axis), 1.05 * extent(4000, axis));
}

TEST(MultilevelLayout, SeparationMeasureTellsMixedFromApart) {
  // Blocks of 10 nodes: on a line in block order they are apart; dealt round-robin they mix.
  std::vector<NodePosition> apart(1000), mixed(1000);
  for (unsigned int n = 0; n < 1000; ++n) {
    apart[n] = {double(n), 0.0};
    mixed[n] = {double(n % 10 * 100 + n / 10), 0.0};
  }
  EXPECT_LT(blockSeparation(apart, 10, 20000), 0.1);
  EXPECT_GT(blockSeparation(mixed, 10, 20000), 0.9);
}

TEST(MultilevelLayout, GivesEveryNodeAFinitePlaceWhateverTheGraph) {
  struct Case {
    const char* what;
    unsigned int nodes;
    std::vector<std::pair<unsigned int, unsigned int>> edges;
  };
  std::vector<std::pair<unsigned int, unsigned int>> star;
  for (unsigned int n = 1; n < 1500; ++n) star.emplace_back(0, n);
  const std::vector<Case> cases{
      {"no nodes", 0, {}},
      {"one node", 1, {}},
      {"a loop and parallel edges", 2, {{0, 0}, {0, 1}, {0, 1}, {1, 0}}},
      {"isolated nodes only", 50, {}},
      {"a star too large for one pass", 1500, star},
  };
  for (const Case& c : cases) {
    grv::Graph graph;
    graph.addNodes(c.nodes);
    const std::vector<grv::node>& nodes = graph.getNodeVector();
    for (const auto& [source, target] : c.edges) graph.addEdge(nodes[source], nodes[target]);
    const std::vector<NodePosition> positions = laidOut(graph);
    ASSERT_EQ(positions.size(), c.nodes) << c.what;
    for (const NodePosition& point : positions)
      ASSERT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << c.what;
    // No two nodes share a place, so that none hides another.
    for (std::size_t a = 0; a < std::min<std::size_t>(positions.size(), 60); ++a)
      for (std::size_t b = a + 1; b < std::min<std::size_t>(positions.size(), 60); ++b)
        EXPECT_FALSE(positions[a].x == positions[b].x && positions[a].y == positions[b].y)
            << c.what << ": " << a << " and " << b;
  }
}

bool overlap(const BoxPlace& p, const ComponentBox& a, const BoxPlace& q, const ComponentBox& b) {
  return p.x < q.x + b.width && q.x < p.x + a.width && p.y < q.y + b.height && q.y < p.y + a.height;
}

TEST(ComponentPacking, PacksBoxesAroundTheFirstWithoutOverlap) {
  struct Case {
    const char* what;
    std::vector<ComponentBox> boxes;
    // Whether the packing comes out about square: boxes taller than the first stand up from it.
    bool square = true;
  };
  std::vector<ComponentBox> points(1, ComponentBox{100, 60});
  points.insert(points.end(), 2000, ComponentBox{0, 0});
  std::vector<ComponentBox> falling;
  for (int k = 40; k > 0; --k) falling.push_back({double(k), double(k) / 2});
  const std::vector<Case> cases{
      {"one box", {{5, 5}}},
      {"a large box and many points", points},
      {"sizes falling", falling},
      {"boxes taller than the first", {{10, 10}, {3, 40}, {3, 40}, {1, 1}}, false},
  };
  for (const Case& c : cases) {
    const std::vector<BoxPlace> places = grvhost::packAroundFirst(c.boxes, 1.0);
    ASSERT_EQ(places.size(), c.boxes.size()) << c.what;
    EXPECT_EQ(places[0].x, 0.0) << c.what;
    EXPECT_EQ(places[0].y, 0.0) << c.what;
    double left = 0, bottom = 0, right = 0, top = 0, area = 0;
    for (std::size_t a = 0; a < places.size(); ++a) {
      left = std::min(left, places[a].x);
      bottom = std::min(bottom, places[a].y);
      right = std::max(right, places[a].x + c.boxes[a].width);
      top = std::max(top, places[a].y + c.boxes[a].height);
      area += (c.boxes[a].width + 1) * (c.boxes[a].height + 1);
      for (std::size_t b = a + 1; b < places.size(); ++b)
        ASSERT_FALSE(overlap(places[a], c.boxes[a], places[b], c.boxes[b]))
            << c.what << ": " << a << " and " << b;
    }
    // Packed, not strung out: the whole is not much larger than its boxes and gaps.
    EXPECT_LT((right - left) * (top - bottom), 3 * area + 16) << c.what;
    if (c.square) {
      EXPECT_LT(std::max(right - left, top - bottom), 3 * std::min(right - left, top - bottom) + 4)
          << c.what;
    }
  }
}

TEST(MultilevelLayout, PacksComponentsAroundTheLargest) {
  // One component of 1,200 nodes, with 300 pairs and 300 isolated nodes beside it.
  grv::Graph graph;
  graph.addNodes(2100);
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  for (unsigned int n = 1; n < 1200; ++n) graph.addEdge(nodes[n], nodes[(n * 7919 + 13) % n]);
  for (unsigned int n = 1200; n < 1800; n += 2) graph.addEdge(nodes[n], nodes[n + 1]);
  const std::vector<NodePosition> positions = laidOut(graph);
  double left = positions[0].x, right = left, bottom = positions[0].y, top = bottom;
  for (unsigned int n = 0; n < 1200; ++n) {
    left = std::min(left, positions[n].x);
    right = std::max(right, positions[n].x);
    bottom = std::min(bottom, positions[n].y);
    top = std::max(top, positions[n].y);
  }
  const double giantArea = (right - left) * (top - bottom);
  double allLeft = left, allRight = right, allBottom = bottom, allTop = top;
  unsigned int inside = 0;
  for (unsigned int n = 1200; n < 2100; ++n) {
    const NodePosition& point = positions[n];
    inside += point.x > left && point.x < right && point.y > bottom && point.y < top;
    allLeft = std::min(allLeft, point.x);
    allRight = std::max(allRight, point.x);
    allBottom = std::min(allBottom, point.y);
    allTop = std::max(allTop, point.y);
  }
  // Around the largest, not strewn across a picture of their own: the whole about as large as
  // the largest and the 600 small ones with their gaps, and about square.
  const double width = allRight - allLeft, height = allTop - allBottom;
  EXPECT_LT(width * height, 3 * (giantArea + 600 * 9));
  EXPECT_LT(std::max(width, height), 3 * std::min(width, height));
  EXPECT_EQ(inside, 0u);
}

}  // namespace
