/*
 * Multiplies node dimensions in place on the cgraph graph, starting from the node's attribute or
 * else a built-in default, and gives the legend the usual width in points. Style defaults must be
 * set before sizing, and a second pass would scale the nodes again.
 */
#include "graphviz/NodeSizing.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphviz/CgraphConversion.h"

namespace grvhost {

namespace {

// A node's width or height in inches as Graphviz would take it; Graphviz's own default when unset.
double dimension(Agnode_t* node, Agsym_t* symbol, double fallback) {
  if (symbol == nullptr) return fallback;
  char* end = nullptr;
  const char* text = agxget(node, symbol);
  const double value = std::strtod(text, &end);
  // Text that does not start with a positive number takes the fallback: "abc", "0" and "-1" do,
  // "0.3" does not.
  return end != text && value > 0 ? value : fallback;
}

std::string inches(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

}  // namespace

// Graphviz's defaults, for a file and a style that set neither.
constexpr double defaultWidth = 0.75;
constexpr double defaultHeight = 0.5;

void sizeCgraphNodes(Agraph_t* graph, const GraphDocument& document, const NodeSizes& sizes) {
  if (sizes.empty()) return;
  Agsym_t* width = agattr(graph, AGNODE, const_cast<char*>("width"), nullptr);
  Agsym_t* height = agattr(graph, AGNODE, const_cast<char*>("height"), nullptr);
  const unsigned int count = static_cast<unsigned int>(document.nodeIds.size());
  for (unsigned int id = 0; id < count; ++id) {
    const double factor = sizes.factor(id);
    // Nodes at factor 1 keep their attribute text as it was, not rounded to four digits.
    if (factor == 1.0) continue;
    Agnode_t* node = agnode(graph, const_cast<char*>(document.nodeIds[id].c_str()), 0);
    if (node == nullptr) continue;
    const double w = dimension(node, width, defaultWidth) * factor;
    const double h = dimension(node, height, defaultHeight) * factor;
    setCgraphAttribute(node, AGNODE, "width", inches(w));
    setCgraphAttribute(node, AGNODE, "height", inches(h));
  }
}

double usualNodeWidth(Agraph_t* graph) {
  Agsym_t* width = agattr(graph, AGNODE, const_cast<char*>("width"), nullptr);
  // Inches become points at 72 to the inch: 0.75 gives 54, a declared default of 0.3 gives 21.6.
  if (width == nullptr) return defaultWidth * 72;
  char* end = nullptr;
  const double value = std::strtod(width->defval, &end);
  return (end != width->defval && value > 0 ? value : defaultWidth) * 72;
}

}  // namespace grvhost
