#ifndef GRIVANE_HOST_LEGENDTABLE_H
#define GRIVANE_HOST_LEGENDTABLE_H

#include <graphviz/cgraph.h>

#include "document/Legend.h"
#include "document/NodeSizes.h"

namespace grvhost {

// The legend's font size where nothing scales it.
constexpr double legendFontSize = 11;

// Adds the legend to `graph` as a node drawn as an HTML-like table, its text at `fontSize` and
// its cells sized to go with it: the bar with its ticks and the groups without a value below
// it, or one row per group; below, when `sizes` size the nodes, discs of their lowest, middle and
// highest value. Null when the legend has no rows.
Agnode_t* addLegend(Agraph_t* graph, const Legend& legend, const NodeSizes* sizes,
                    double fontSize = legendFontSize);

}  // namespace grvhost

#endif
