#include "ColumnTyping.h"

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "document/NumberText.h"

namespace grvhost {

namespace {

// Digits, perhaps after a minus sign, and short enough for a long.
bool isWholeNumber(const std::string& text) {
  const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && text.size() - start <= 18 &&
         text.find_first_not_of("0123456789", start) == std::string::npos;
}

template <typename PROPERTY, typename VALUE, typename VALUE_OF>
bool fill(grv::Graph& graph, Domain domain, const AttributeColumn& column, VALUE none,
          VALUE_OF valueOf) {
  auto* property = graph.getLocalProperty<PROPERTY>(column.name);
  if (property == nullptr) return false;
  if (domain == Domain::Node)
    property->setAllNodeValue(none);
  else
    property->setAllEdgeValue(none);
  VALUE value = none;
  for (unsigned int id = 0; id < column.text.size(); ++id) {
    if (!column.present[id] || !valueOf(id, value)) continue;
    if (domain == Domain::Node)
      property->setNodeValue(grv::node(id), value);
    else
      property->setEdgeValue(grv::edge(id), value);
  }
  return true;
}

// The numbers read, none where a row holds no value, stored in one pass when the column has a
// row for each of the graph's elements, which are their ids in order.
bool fillNumbers(grv::Graph& graph, Domain domain, const AttributeColumn& column,
                 const std::vector<double>& values) {
  const std::size_t elements =
      domain == Domain::Node ? graph.numberOfNodes() : graph.numberOfEdges();
  if (column.text.size() != elements)
    return fill<grv::DoubleProperty>(graph, domain, column, 0.0,
                                     [&](unsigned int id, double& value) {
                                       value = values[id];
                                       return true;
                                     });
  auto* property = graph.getLocalProperty<grv::DoubleProperty>(column.name);
  if (property == nullptr) return false;
  const auto valueOf = [&](std::size_t id) { return column.present[id] ? values[id] : 0.0; };
  if (domain == Domain::Node) {
    property->setAllNodeValue(0.0);
    property->setNodeValues(graph.getNodeVector(), valueOf);
  } else {
    property->setAllEdgeValue(0.0);
    property->setEdgeValues(graph.getEdgeVector(), valueOf);
  }
  return true;
}

}  // namespace

void ColumnKinds::look(const std::string& text, bool present) {
  if (!numbers && !colours) return;
  double number = 0.0;
  if (present) {
    any = true;
    numbers = numbers && readNumberText(text, number);
    whole = whole && numbers && isWholeNumber(text);
    grv::Color colour;
    colours = colours && grv::Color::fromHex(text, colour);
  }
  if (numbers)
    values.push_back(number);
  else
    std::vector<double>().swap(values);
}

void ColumnKinds::append(ColumnKinds&& later) {
  any = any || later.any;
  numbers = numbers && later.numbers;
  colours = colours && later.colours;
  whole = whole && later.whole;
  if (!numbers) {
    std::vector<double>().swap(values);
  } else if (values.empty()) {
    values = std::move(later.values);
  } else {
    values.insert(values.end(), later.values.begin(), later.values.end());
  }
}

void typeColumn(GraphDocument& document, Domain domain, AttributeColumn& column) {
  ColumnKinds kinds;
  for (std::size_t id = 0; id < column.text.size(); ++id)
    kinds.look(column.text[id], column.present[id]);
  typeColumn(document, domain, column, std::move(kinds));
}

void typeColumn(GraphDocument& document, Domain domain, AttributeColumn& column,
                ColumnKinds&& kinds) {
  column.kind = AttributeKind::Text;
  if (!kinds.any) return;
  // Rows past those looked at hold no value.
  if (kinds.numbers) kinds.values.resize(column.text.size());
  if (kinds.numbers && fillNumbers(document.graph(), domain, column, kinds.values))
    column.kind = AttributeKind::Number;
  else if (!kinds.numbers && kinds.colours &&
           fill<grv::ColorProperty>(document.graph(), domain, column, grv::Color(),
                                    [&](unsigned int id, grv::Color& value) {
                                      return grv::Color::fromHex(column.text[id], value);
                                    }))
    column.kind = AttributeKind::Colour;
  if (column.kind != AttributeKind::Number) return;
  // Whole numbers stay whole for the formats that type their keys.
  column.graphml.declaredType = kinds.whole ? "long" : "double";
}

}  // namespace grvhost
