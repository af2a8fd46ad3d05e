#ifndef GRIVANE_TESTS_PLANTEDPARTITION_H
#define GRIVANE_TESTS_PLANTEDPARTITION_H

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <grivane/Graph.h>

#include "document/NodePosition.h"

// A planted-partition graph as bench/make_planted_graph.py makes one: `count` nodes in blocks of
// `block`, `edges` edges, each inside one block but for a share `mixing` that join any two nodes.
// Node i is in block i / block.
inline void plantPartition(grv::Graph& graph, unsigned int count, unsigned int edges,
                           unsigned int block, double mixing) {
  std::mt19937_64 engine(1);
  const auto draw = [&](unsigned int below) { return unsigned(engine() % below); };
  graph.addNodes(count);
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  std::vector<std::pair<grv::node, grv::node>> ends;
  ends.reserve(edges);
  for (unsigned int e = 0; e < edges; ++e) {
    if (double(engine() >> 11) * 0x1.0p-53 < mixing) {
      ends.emplace_back(nodes[draw(count)], nodes[draw(count)]);
      continue;
    }
    const unsigned int start = draw(count) / block * block;
    const unsigned int size = std::min(block, count - start);
    ends.emplace_back(nodes[start + draw(size)], nodes[start + draw(size)]);
  }
  graph.addEdges(ends);
}

// How far apart a layout puts the blocks: the mean distance between two nodes of one block over
// the mean distance between two nodes of different blocks, over `pairs` pairs drawn at random.
// Below 0.5 the blocks are visibly apart.
inline double blockSeparation(const std::vector<grvhost::NodePosition>& positions,
                              unsigned int block, unsigned int pairs = 1000000) {
  std::mt19937_64 engine(2);
  const unsigned int count = unsigned(positions.size());
  double within = 0, between = 0;
  std::uint64_t withinPairs = 0, betweenPairs = 0;
  for (unsigned int k = 0; k < pairs; ++k) {
    const unsigned int a = unsigned(engine() % count);
    // Half the pairs from one block, so that small blocks are measured as well as large ones.
    const unsigned int start = a / block * block;
    const unsigned int b = k % 2 == 0 ? start + unsigned(engine() % std::min(block, count - start))
                                      : unsigned(engine() % count);
    if (a == b) continue;
    const double distance =
        std::hypot(positions[a].x - positions[b].x, positions[a].y - positions[b].y);
    if (a / block == b / block) {
      within += distance;
      ++withinPairs;
    } else {
      between += distance;
      ++betweenPairs;
    }
  }
  return (within / double(withinPairs)) / (between / double(betweenPairs));
}

#endif
