#ifndef GRIVANE_HOST_LEGEND_H
#define GRIVANE_HOST_LEGEND_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>

#include "document/GraphDocument.h"

namespace grvhost {

// One group of a colouring: the elements of one kind whose measure has one value.
struct LegendRow {
  Domain kind;
  double value;
  grv::Color colour;
  std::size_t count;
};

// The groups of the coloured kinds, nodes first, each kind in ascending order of value with NaN
// last; the colour of a group is read back from `result`.
std::vector<LegendRow> buildLegend(const grv::Graph& graph, const grv::DoubleProperty& metric,
                                   const grv::ColorProperty& result, bool nodes, bool edges);

// CSV with the header kind,value,color,count; colours as #rrggbbaa.
bool writeLegendCsv(const std::vector<LegendRow>& rows, std::FILE* stream, std::string& error);

}  // namespace grvhost

#endif
