/*
 * Turns a text or boolean attribute into numbers, so that it can serve as a numeric measure. A
 * name qualifies when textColumn accepts its node column or its edge column. makeCategories walks
 * the elements twice: first to collect the distinct texts in a sorted map, then, once the map's
 * entries are numbered, to write the numbers to the target. Both walks take their text from
 * categoryOf, so the second finds each text in the map.
 */
#include "measures/Categories.h"

#include <cctype>
#include <limits>
#include <map>
#include <optional>

namespace grvhost {

namespace {

const AttributeColumn* textColumn(const GraphDocument& document, Domain domain,
                                  const std::string& name) {
  const AttributeColumn* column = document.findColumn(domain, name);
  return column != nullptr && column->kind == AttributeKind::Text && !column->markup ? column
                                                                                     : nullptr;
}

bool isBoolean(const AttributeColumn& column) { return column.graphml.declaredType == "boolean"; }

// The category of element `id`: its own text, else the column's default, else none.
std::optional<std::string> categoryOf(const AttributeColumn& column, unsigned int id) {
  std::optional<std::string> text;
  // An id past the end of `present` counts as having no value and falls back to the default, just
  // like an id marked absent.
  if (id < column.present.size() && column.present[id])
    text = column.text[id];
  else if (column.defaultText)
    text = column.defaultText;
  if (text && isBoolean(column)) {
    // XML Schema booleans: true, false, 1 or 0, whatever spaces surround them.
    std::string word;
    for (const char c : *text)
      if (!std::isspace(static_cast<unsigned char>(c)))
        word += char(std::tolower(static_cast<unsigned char>(c)));
    // Other words leave the text as it was, spaces and case included: " TRUE " becomes "true", but
    // " Yes " stays " Yes ".
    if (word == "true" || word == "1") text = "true";
    if (word == "false" || word == "0") text = "false";
  }
  return text;
}

}  // namespace

bool hasCategories(const GraphDocument& document, const std::string& name) {
  return textColumn(document, Domain::Node, name) != nullptr ||
         textColumn(document, Domain::Edge, name) != nullptr;
}

void makeCategories(const GraphDocument& document, const std::string& name,
                    grv::DoubleProperty& target, ValueLabels& labels) {
  const grv::Graph& graph = document.graph();
  const AttributeColumn* nodes = textColumn(document, Domain::Node, name);
  const AttributeColumn* edges = textColumn(document, Domain::Edge, name);
  // std::string compares as unsigned bytes, the order of UTF-8 code points.
  std::map<std::string, double> ordinalOf;
  if (nodes != nullptr)
    for (const grv::node n : graph.getNodeVector())
      if (const auto text = categoryOf(*nodes, n.id)) ordinalOf.emplace(*text, 0.0);
  if (edges != nullptr)
    for (const grv::edge e : graph.getEdgeVector())
      if (const auto text = categoryOf(*edges, e.id)) ordinalOf.emplace(*text, 0.0);
  double next = 0.0;
  // The map runs in key order, so the placeholder zeros become ranks: "low", "high" and "mid" get
  // high 0, low 1, mid 2.
  for (auto& entry : ordinalOf) {
    entry.second = next++;
    // Both domains get the label, even when only one of them uses the text, because they share the
    // numbers.
    labels.set(Domain::Node, entry.second, entry.first);
    labels.set(Domain::Edge, entry.second, entry.first);
  }
  constexpr double missing = std::numeric_limits<double>::quiet_NaN();
  for (const grv::node n : graph.getNodeVector()) {
    const auto text = nodes != nullptr ? categoryOf(*nodes, n.id) : std::nullopt;
    target.setNodeValue(n, text ? ordinalOf.at(*text) : missing);
  }
  for (const grv::edge e : graph.getEdgeVector()) {
    const auto text = edges != nullptr ? categoryOf(*edges, e.id) : std::nullopt;
    target.setEdgeValue(e, text ? ordinalOf.at(*text) : missing);
  }
}

}  // namespace grvhost
