#ifndef GRIVANE_HOST_LEGEND_H
#define GRIVANE_HOST_LEGEND_H

#include <cstddef>
#include <cstdio>
#include <optional>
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

// A mark under the bar that names the group found at `position`, from 0 (the lowest end) to 1.
struct LegendTick {
  double position;
  std::string label;  // a number to three digits, else the group's label
};

// A colour map's legend drawn as a bar: the groups with a value, all of one kind, in ascending
// order, each an equal share of the bar.
struct LegendGradient {
  Domain kind;
  // Colours sampled at equal steps from end to end; the bar shades linearly from each to the next.
  std::vector<grv::Color> stops;
  // Five: the lowest group, the quartiles and the highest.
  std::vector<LegendTick> ticks;
  // The groups without a value, by their index in the legend's rows, listed below the bar.
  std::vector<std::size_t> missing;
};

// The legend of a run, as every output draws or writes it: its title (the measure's name), its
// rows, and the bar when the colours follow a colour map and the groups allow one.
struct Legend {
  std::string title;
  std::vector<LegendRow> rows;
  std::optional<LegendGradient> gradient;
};

// What a legend is made of besides the graph's properties.
struct LegendRequest {
  std::string title;
  // The kinds the run coloured.
  bool nodes = false;
  bool edges = false;
  // The run says its colours follow a colour map.
  bool colourMap = false;
};

// The legend of a run: the groups of the coloured kinds, nodes first, each kind in ascending
// order of value with NaN last; the colour of a group is read back from `result`, its label from
// `labels`. No rows without a metric or a result.
Legend makeLegend(const grv::Graph& graph, const grv::DoubleProperty* metric,
                  const grv::ColorProperty* result, const LegendRequest& request,
                  const ValueLabels& labels = ValueLabels());

// CSV with the header kind,value,color,count, one line per row: the value as its label, quoted
// where it holds a comma, a quote or a line break; colours as #rrggbbaa.
bool writeLegendCsv(const Legend& legend, std::FILE* stream, std::string& error);

}  // namespace grvhost

#endif
