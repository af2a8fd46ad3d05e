#ifndef GRIVANE_HOST_HTMLVIEW_H
#define GRIVANE_HOST_HTMLVIEW_H

#include <cstdio>
#include <string>
#include <vector>

#include "document/GraphDocument.h"
#include "document/Legend.h"
#include "document/NodePosition.h"

namespace grvhost {

// What the view shows of a colouring run besides the graph itself.
struct HtmlViewContent {
  std::string title;
  // The numeric property the run coloured by, whose values the legend groups; empty when none.
  std::string metricName;
  // The colour property the run wrote.
  std::string resultName;
  // Titled by what the measure means to the user, which may differ from the property's name.
  Legend legend;
  // By node id, y growing upwards; empty to have the page lay the graph out itself.
  std::vector<NodePosition> positions;
  // The node text column whose values label the nodes; empty: their ids label them.
  std::string labelColumn;
  // The page opens on a dark background.
  bool dark = false;
  // What sizes the nodes, as the size legend names it, and each node's value of it by node id
  // (NaN where it has none); empty: nothing, and the page sizes a large graph's nodes by degree.
  std::string sizeName;
  std::vector<double> sizes;
};

// Writes the interactive view: one HTML page that carries the graph, its colours and its legend
// as compact JSON beside the bundled viewer, and needs nothing from the network.
bool writeHtmlView(const GraphDocument& document, const HtmlViewContent& content, std::FILE* stream,
                   std::string& error);

}  // namespace grvhost

#endif
