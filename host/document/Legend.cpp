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

// A CSV field: quoted, with quotes doubled, when it holds a separator, a quote or a line break.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::vector<LegendRow> buildLegend(const grv::Graph& graph, const grv::DoubleProperty& metric,
                                   const grv::ColorProperty& result, bool nodes, bool edges,
                                   const ValueLabels& labels) {
  std::vector<LegendRow> rows;
  if (nodes)
    addGroups(
        graph.getNodeVector(), Domain::Node, [&](grv::node n) { return metric.getNodeValue(n); },
        [&](grv::node n) { return result.getNodeValue(n); }, labels, rows);
  if (edges)
    addGroups(
        graph.getEdgeVector(), Domain::Edge, [&](grv::edge e) { return metric.getEdgeValue(e); },
        [&](grv::edge e) { return result.getEdgeValue(e); }, labels, rows);
  return rows;
}

bool writeLegendCsv(const std::vector<LegendRow>& rows, std::FILE* stream, std::string& error) {
  bool written = std::fputs("kind,value,color,count\n", stream) >= 0;
  for (const LegendRow& row : rows) {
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
