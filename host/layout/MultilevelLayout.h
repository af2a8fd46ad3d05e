#ifndef GRIVANE_HOST_MULTILEVELLAYOUT_H
#define GRIVANE_HOST_MULTILEVELLAYOUT_H

#include <string>
#include <vector>

#include <grivane/Graph.h>

#include "document/NodePosition.h"

namespace grvhost {

// Lays a graph of any size out with igraph, in two levels: each connected component's
// communities (Leiden's, on modularity) are laid out by Fruchterman-Reingold, then its nodes,
// each starting near its community's place, are refined on igraph's grid with the edges between
// communities pulling less, so that communities end up apart. Components are packed around the
// largest. Positions are by node id, one unit about the distance between neighbours; the same
// graph always gets the same positions. Shows progress on the terminal for large graphs. False
// with igraph's reason when a call fails.
bool layOutLarge(const grv::Graph& graph, std::vector<NodePosition>& positions, std::string& error);

}  // namespace grvhost

#endif
