#ifndef GRIVANE_HOST_RENDERER_H
#define GRIVANE_HOST_RENDERER_H

#include <cstdio>
#include <string>
#include <vector>

#include "document/GraphDocument.h"
#include "document/Legend.h"
#include "document/NodePosition.h"
#include "document/NodeSizes.h"
#include "graphviz/CgraphConversion.h"

namespace grvhost {

// The Graphviz layout engine for the document: the one chosen, else the one the file's `layout`
// names, else dot for a file that ranks its nodes (rankdir, rank, clusters), else by size:
// neato's stress majorisation draws small graphs faithfully; sfdp's multilevel force layout
// stays near-linear on large ones.
std::string layoutEngineFor(const GraphDocument& document, const std::string& chosen);

// How a picture is made, beyond what the document says.
struct PictureOptions {
  // The file the graph was read from: named in messages, and the one directory local files may
  // come from when they are allowed.
  std::string inputPath;
  // A Graphviz layout engine; empty: chosen by the graph's size.
  std::string engine;
  // Draw the local files that attributes such as image= name; refused otherwise.
  bool allowLocalFiles = false;
  // What sizes the nodes; null or empty: they keep one size.
  const NodeSizes* sizes = nullptr;
  // Where the nodes of a graph that takesGivenPositions go, by node id; null: Graphviz lays
  // them out.
  const std::vector<NodePosition>* positions = nullptr;
};

// Whether a picture of the document is drawn at positions given to it, with no engine chosen:
// a graph too large for a Graphviz layout that its file does not name.
bool takesGivenPositions(const GraphDocument& document, const std::string& chosen);

// Whether a Graphviz engine is named for the document: chosen by the user, or by its file.
bool layoutIsNamed(const GraphDocument& document, const std::string& chosen);

// Lays the document out as the pictures are laid out and gives each node's place in points, by
// node id.
bool layoutNodes(const GraphDocument& document, const std::string& engine,
                 std::vector<NodePosition>& positions, std::string& error);

// Lays the document out and renders it as `format` ("svg" or "png") with the result colours of
// `style` and the legend drawn beside the graph. Graphviz runs in a child
// process: a crash there is an error naming the input and the engine, after one more attempt
// with Graphviz's own node shapes and edge routing in place of ours. Warnings go to standard
// error, each naming the input.
bool renderPicture(const GraphDocument& document, const ResultStyle& style, const Legend& legend,
                   const std::string& format, const PictureOptions& options, std::FILE* stream,
                   std::string& error);

// Called in the drawing process just before Graphviz lays a graph out, with whether the command's
// own node shapes and edge routing are in use. None by default; a program that tests how a crash
// of Graphviz is contained sets one that crashes.
using LayoutProbe = void (*)(bool ourChoices);
void setLayoutProbe(LayoutProbe probe);

// The Graphviz layout engines a user may choose.
const std::vector<std::string>& layoutEngines();

}  // namespace grvhost

#endif
