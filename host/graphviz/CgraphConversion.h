#ifndef GRIVANE_HOST_CGRAPHCONVERSION_H
#define GRIVANE_HOST_CGRAPHCONVERSION_H

#include <string>
#include <vector>

#include <graphviz/cgraph.h>

#include "document/GraphDocument.h"

namespace grvhost {

// How the result of a colouring run shows in Graphviz: the result colour as fillcolor (with
// style=filled) on nodes and as color on edges, for the kinds that were coloured.
struct ResultStyle {
  std::string resultName;
  bool nodes = false;
  bool edges = false;
};

// Declares what Graphviz's own programs declare for every graph they read: nodes labelled by
// their names. Then an empty label in a file stands out from no label at all.
void declareGraphvizDefaults();

// Fills `document` from a graph Graphviz read: numeric attributes become double properties,
// attributes whose values are all #rrggbb or #rrggbbaa colour properties, the rest text.
void readCgraph(Agraph_t* graph, GraphDocument& document);

// A Graphviz graph of the document, every attribute as text; `style` may be null. When given,
// `drawnEdges` says by edge id which edges it holds; the others are left out. The caller closes
// it with agclose.
Agraph_t* buildCgraph(const GraphDocument& document, const ResultStyle* style,
                      const std::vector<bool>* drawnEdges = nullptr);

// Sets an attribute of a node, an edge or a graph, declaring it (default empty) when needed.
void setCgraphAttribute(void* object, int kind, const std::string& name, const std::string& value);

}  // namespace grvhost

#endif
