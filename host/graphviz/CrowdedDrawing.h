#ifndef GRIVANE_HOST_CROWDEDDRAWING_H
#define GRIVANE_HOST_CROWDEDDRAWING_H

#include <string>
#include <vector>

#include <graphviz/gvc.h>

#include "document/GraphDocument.h"
#include "document/Legend.h"
#include "document/NodePosition.h"
#include "document/NodeSizes.h"
#include "graphviz/CgraphConversion.h"

namespace grvhost {

// What a crowded graph's drawing is made of.
struct CrowdedGraph {
  const GraphDocument& document;
  const ResultStyle& style;
  const Legend& legend;
  // Where the nodes go, by node id; null: where `engine` lays them.
  const std::vector<NodePosition>* positions;
  // What sizes the nodes; null or empty: they keep one size.
  const NodeSizes* sizes;
  const char* engine;
};

// Which of a crowded graph's edges its picture draws, by edge id: those that show, up to the number
// that draws in seconds, the shortest first. Empty: all of them, as when the engine places the
// nodes or the edges have colours of their own.
std::vector<bool> crowdedEdgesDrawn(const CrowdedGraph& crowded);

// Places a crowded graph's nodes, at the given positions or by its engine; then markers, edges
// and the legend are sized to the extent they reach (markers about half the mean distance
// between nodes, so colours show), the legend is placed to the right at a size that reads beside
// the graph, and Graphviz's nop engine draws the edges straight between the nodes.
bool layOutCrowded(const CrowdedGraph& crowded, GVC_t* context, Agraph_t* graph,
                   std::string& error);

}  // namespace grvhost

#endif
