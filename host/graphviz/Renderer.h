#ifndef GRIVANE_HOST_RENDERER_H
#define GRIVANE_HOST_RENDERER_H

#include <cstdio>
#include <string>
#include <vector>

#include "document/GraphDocument.h"
#include "document/Legend.h"
#include "graphviz/CgraphConversion.h"

namespace grvhost {

// The Graphviz layout engine for a graph of that many nodes: neato's stress majorisation draws
// small graphs faithfully; sfdp's multilevel force layout stays near-linear on large ones.
const char* layoutEngineFor(unsigned int nodeCount);

// A node's place in a layout, in points, y growing upwards.
struct LayoutPoint {
  double x = 0.0;
  double y = 0.0;
};

// Lays the document out as the pictures are laid out and gives each node's place, by node id.
bool layoutNodes(const GraphDocument& document, std::vector<LayoutPoint>& positions,
                 std::string& error);

// Lays the document out and renders it as `format` ("svg" or "png") with the result colours of
// `style` and the legend drawn beside the graph.
bool renderPicture(const GraphDocument& document, const ResultStyle& style, const Legend& legend,
                   const std::string& format, std::FILE* stream, std::string& error);

}  // namespace grvhost

#endif
