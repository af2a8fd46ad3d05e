#include "ColumnValues.h"

#include <cmath>

#include <grivane/PropertyTypes.h>

namespace grvhost {

ColumnValues::ColumnValues(const GraphDocument& document, Domain domain,
                           const AttributeColumn& column)
    : domain(domain), column(column) {
  grv::PropertyInterface* property = document.graph().findProperty(column.name);
  if (column.kind == AttributeKind::Number)
    numbers = dynamic_cast<const grv::DoubleProperty*>(property);
  else if (column.kind == AttributeKind::Colour)
    colours = dynamic_cast<const grv::ColorProperty*>(property);
}

std::string ColumnValues::text(unsigned int id) const {
  if (numbers != nullptr) {
    const double value = domain == Domain::Node ? numbers->getNodeValue(grv::node(id))
                                                : numbers->getEdgeValue(grv::edge(id));
    double read = 0.0;
    const std::string& original = column.text[id];
    if (!original.empty() && grv::DoubleType::fromString(read, original) &&
        (read == value || (std::isnan(read) && std::isnan(value))) &&
        std::signbit(read) == std::signbit(value))
      return original;
    return grv::DoubleType::toString(value);
  }
  if (colours != nullptr)
    return (domain == Domain::Node ? colours->getNodeValue(grv::node(id))
                                   : colours->getEdgeValue(grv::edge(id)))
        .toHex();
  return column.text[id];
}

std::optional<std::string> ColumnValues::defaultText() const {
  if (!column.defaultText) return std::nullopt;
  grv::Color colour;
  if (colours != nullptr && grv::Color::fromHex(*column.defaultText, colour)) return colour.toHex();
  return column.defaultText;
}

}  // namespace grvhost
