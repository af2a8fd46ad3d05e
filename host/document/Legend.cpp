/*
 * Groups a graph's nodes and edges by the value of a measure and turns the groups into legend
 * rows, a colour bar and CSV. makeLegend gathers the rows of the requested kinds first, and only
 * then does gradientOf read them, so the indices it keeps in `missing` match the finished rows.
 * The CSV is written from the rows alone, whether or not there is a bar.
 */
#include "Legend.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace grvhost {

namespace {

template <typename ELT, typename READ, typename COLOUR>
void addGroups(const std::vector<ELT>& elements, Domain kind, READ readValue, COLOUR readColour,
               const ValueLabels& labels, std::vector<LegendRow>& rows) {
  // The ordered map is what sorts the rows. NaN must stay out of it, as it compares false with
  // every key and would break the map's ordering.
  std::map<double, LegendRow> groups;
  std::optional<LegendRow> notANumber;
  for (const ELT element : elements) {
    const double value = readValue(element);
    if (std::isnan(value)) {
      if (!notANumber)
        notANumber = LegendRow{kind, value, labels.label(kind, value), readColour(element), 0};
      ++notANumber->count;
      continue;
    }
    auto found = groups.find(value);
    // The first element met with a value gives its group the colour; later ones only add to the
    // count. Values 3, 1, 3 give a row for 1 with count 1, then a row for 3 with count 2.
    if (found == groups.end())
      found = groups
                  .emplace(value, LegendRow{kind, value, labels.label(kind, value),
                                            readColour(element), 0})
                  .first;
    ++found->second.count;
  }
  for (const auto& group : groups) rows.push_back(group.second);
  if (notANumber) rows.push_back(*notANumber);
}

// Colours sampled along the bar, and where its ticks stand.
constexpr std::size_t gradientCells = 16;
constexpr double tickPositions[] = {0.0, 0.25, 0.5, 0.75, 1.0};

// A tick names a position on the bar: a number needs three digits there, not all of them.
std::string tickLabel(const LegendRow& row) {
  // A label equal to the plain number is shortened, so 0.123456 shows as 0.123; a category or
  // range keeps its text.
  return row.label == shortestNumber(row.value) ? roundedNumber(row.value, 3) : row.label;
}

// A colour map's groups make a bar when those with a value are at least two and of one kind.
std::optional<LegendGradient> gradientOf(const std::vector<LegendRow>& rows) {
  LegendGradient gradient;
  std::vector<const LegendRow*> mapped;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    if (std::isnan(rows[index].value))
      gradient.missing.push_back(index);
    else
      mapped.push_back(&rows[index]);
  }
  if (mapped.size() < 2) return std::nullopt;
  gradient.kind = mapped.front()->kind;
  // Rows of both kinds with values have no common scale, so such a legend stays a list.
  for (const LegendRow* row : mapped)
    if (row->kind != gradient.kind) return std::nullopt;
  // Picks the nearest group by rank, not by value: with four groups, position 0.5 gives 0.5 * 3 +
  // 0.5 = 2, the third group, and position 1 gives 3.5, cut to the last index, 3.
  const auto rowAt = [&mapped](double position) -> const LegendRow& {
    return *mapped[std::size_t(position * double(mapped.size() - 1) + 0.5)];
  };
  // Both ends are included, which makes 17 stops for 16 cells. With two groups, cells 0 to 7 take
  // the first colour and 8 to 16 the second.
  for (std::size_t cell = 0; cell <= gradientCells; ++cell)
    gradient.stops.push_back(rowAt(double(cell) / gradientCells).colour);
  for (const double position : tickPositions)
    gradient.ticks.push_back({position, tickLabel(rowAt(position))});
  return gradient;
}

// A CSV field: quoted, with quotes doubled, when it holds a separator, a quote or a line break.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

Legend makeLegend(const grv::Graph& graph, const grv::DoubleProperty* metric,
                  const grv::ColorProperty* result, const LegendRequest& request,
                  const ValueLabels& labels) {
  Legend legend;
  legend.title = request.title;
  if (metric == nullptr || result == nullptr) return legend;
  if (request.nodes)
    addGroups(
        graph.getNodeVector(), Domain::Node, [&](grv::node n) { return metric->getNodeValue(n); },
        [&](grv::node n) { return result->getNodeValue(n); }, labels, legend.rows);
  if (request.edges)
    addGroups(
        graph.getEdgeVector(), Domain::Edge, [&](grv::edge e) { return metric->getEdgeValue(e); },
        [&](grv::edge e) { return result->getEdgeValue(e); }, labels, legend.rows);
  if (request.colourMap) legend.gradient = gradientOf(legend.rows);
  return legend;
}

bool writeLegendCsv(const Legend& legend, std::FILE* stream, std::string& error) {
  bool written = std::fputs("kind,value,color,count\n", stream) >= 0;
  for (const LegendRow& row : legend.rows) {
    // Stopping at the first failure keeps its errno for the message, since the flush below is then
    // skipped too.
    if (!written) break;
    written = std::fprintf(stream, "%s,%s,%s,%zu\n", row.kind == Domain::Node ? "node" : "edge",
                           csvField(row.label).c_str(), row.colour.toHex().c_str(), row.count) >= 0;
  }
  if (!written || std::fflush(stream) != 0) {
    error = std::string("cannot write the legend: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace grvhost
