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
#include "document/ValueLabels.h"

namespace grvhost {

// One group of a colouring: the elements of one kind whose measure has one value.
struct LegendRow {
  Domain kind;
  double value;
  std::string label;  // the value as people read it: a number, a category, a range, "missing"
  grv::Color colour;
  std::size_t count;
};

// The legend of a run: its title (the measure's name), its rows, and whether the colours follow a
// colour map, to be drawn as a gradient bar rather than one row per group.
struct Legend {
  std::string title;
  std::vector<LegendRow> rows;
  bool gradient = false;
};

// The groups of the coloured kinds, nodes first, each kind in ascending order of value with NaN
// last; the colour of a group is read back from `result`, its label from `labels`.
std::vector<LegendRow> buildLegend(const grv::Graph& graph, const grv::DoubleProperty& metric,
                                   const grv::ColorProperty& result, bool nodes, bool edges,
                                   const ValueLabels& labels = ValueLabels());

// CSV with the header kind,value,color,count: the value as its label, quoted where it holds a
// comma, a quote or a line break; colours as #rrggbbaa.
bool writeLegendCsv(const std::vector<LegendRow>& rows, std::FILE* stream, std::string& error);

}  // namespace grvhost

#endif
