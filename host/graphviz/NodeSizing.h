#ifndef GRIVANE_HOST_NODESIZING_H
#define GRIVANE_HOST_NODESIZING_H

#include <graphviz/cgraph.h>

#include "document/GraphDocument.h"
#include "document/NodeSizes.h"

namespace grvhost {

// Scales each node's width and height, as the file or the picture's style left them, by its
// size factor.
void sizeCgraphNodes(Agraph_t* graph, const GraphDocument& document, const NodeSizes& sizes);

// The width in points of a node at the usual size, as the picture's style or Graphviz's own
// default sets it for nodes that do not set their own.
double usualNodeWidth(Agraph_t* graph);

}  // namespace grvhost

#endif
