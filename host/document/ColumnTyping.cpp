#include "ColumnTyping.h"

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "document/NumberText.h"

namespace grvhost {

namespace {

template <typename PROPERTY, typename VALUE, typename PARSE>
bool fill(grv::Graph& graph, Domain domain, const AttributeColumn& column, VALUE none,
          PARSE parse) {
  auto* property = graph.getLocalProperty<PROPERTY>(column.name);
  if (property == nullptr) return false;
  if (domain == Domain::Node)
    property->setAllNodeValue(none);
  else
    property->setAllEdgeValue(none);
  VALUE value = none;
  for (unsigned int id = 0; id < column.text.size(); ++id) {
    if (!column.present[id] || !parse(column.text[id], value)) continue;
    if (domain == Domain::Node)
      property->setNodeValue(grv::node(id), value);
    else
      property->setEdgeValue(grv::edge(id), value);
  }
  return true;
}

// Digits, perhaps after a minus sign, and short enough for a long.
bool isWholeNumber(const std::string& text) {
  const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && text.size() - start <= 18 &&
         text.find_first_not_of("0123456789", start) == std::string::npos;
}

}  // namespace

void typeColumn(GraphDocument& document, Domain domain, AttributeColumn& column) {
  bool numbers = true;
  bool colours = true;
  bool any = false;
  double number = 0.0;
  grv::Color colour;
  for (std::size_t id = 0; id < column.text.size() && (numbers || colours); ++id) {
    if (!column.present[id]) continue;
    any = true;
    numbers = numbers && readNumberText(column.text[id], number);
    colours = colours && grv::Color::fromHex(column.text[id], colour);
  }
  column.kind = AttributeKind::Text;
  if (!any) return;
  if (numbers && fill<grv::DoubleProperty>(document.graph(), domain, column, 0.0,
                                           [](const std::string& text, double& value) {
                                             return readNumberText(text, value);
                                           }))
    column.kind = AttributeKind::Number;
  else if (!numbers && colours &&
           fill<grv::ColorProperty>(document.graph(), domain, column, grv::Color(),
                                    [](const std::string& text, grv::Color& value) {
                                      return grv::Color::fromHex(text, value);
                                    }))
    column.kind = AttributeKind::Colour;
  if (column.kind != AttributeKind::Number) return;
  // Whole numbers stay whole for the formats that type their keys.
  bool whole = true;
  for (std::size_t id = 0; id < column.text.size() && whole; ++id)
    whole = !column.present[id] || isWholeNumber(column.text[id]);
  column.graphml.declaredType = whole ? "long" : "double";
}

}  // namespace grvhost
