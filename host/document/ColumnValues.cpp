/*
 * Moves column values between their text form and the graph's typed properties. One function fills
 * a colour property from a column's texts; the class goes the other way for writers, choosing its
 * property once when constructed and then giving text by element id. It compares the property's
 * value with what the original text reads as, and hands back that text when they agree.
 */
#include "ColumnValues.h"

#include <cmath>

#include <grivane/PropertyTypes.h>

#include "document/NumberText.h"

namespace grvhost {

bool storeColourColumn(grv::Graph& graph, Domain domain, const AttributeColumn& column,
                       std::size_t count) {
  auto* property = graph.getLocalProperty<grv::ColorProperty>(column.name);
  if (property == nullptr) return false;
  grv::Color colour = grv::ColorType::defaultValue();
  // The column's own default, when it has one, replaces the colour type's.
  if (column.defaultText) grv::Color::fromHex(*column.defaultText, colour);
  if (domain == Domain::Node)
    property->setAllNodeValue(colour);
  else
    property->setAllEdgeValue(colour);
  for (unsigned int id = 0; id < count; ++id) {
    if (!column.present[id]) continue;
    grv::Color::fromHex(column.text[id], colour);
    if (domain == Domain::Node)
      property->setNodeValue(grv::node(id), colour);
    else
      property->setEdgeValue(grv::edge(id), colour);
  }
  return true;
}

ColumnValues::ColumnValues(const GraphDocument& document, Domain domain,
                           const AttributeColumn& column)
    : domain(domain), column(column) {
  // The cast gives null for a missing property as well as for one of another type, and text() then
  // falls back on the column's own texts.
  grv::PropertyInterface* property = document.graph().findProperty(column.name);
  if (column.kind == AttributeKind::Number)
    numbers = dynamic_cast<const grv::DoubleProperty*>(property);
  else if (column.kind == AttributeKind::Colour)
    colours = dynamic_cast<const grv::ColorProperty*>(property);
}

std::string_view ColumnValues::text(unsigned int id, std::string& buffer) const {
  if (numbers != nullptr) {
    const double value = domain == Domain::Node ? numbers->getNodeValue(grv::node(id))
                                                : numbers->getEdgeValue(grv::edge(id));
    double read = 0.0;
    static const std::string computed;
    // The comparison is by value, not by spelling: "1.50" is kept while the property holds 1.5,
    // and a changed value is formatted anew. An id past the column's texts has no original and is
    // formatted too. NaN differs from itself, so it needs its own test.
    const std::string& original = id < column.text.size() ? column.text[id] : computed;
    // -0 and 0 compare equal: the property may keep either for the other.
    if (!original.empty() && readNumberText(original, read) &&
        (read == value || (std::isnan(read) && std::isnan(value))))
      return original;
    buffer = grv::DoubleType::toString(value);
    return buffer;
  }
  if (colours != nullptr) {
    const grv::Color value = domain == Domain::Node ? colours->getNodeValue(grv::node(id))
                                                    : colours->getEdgeValue(grv::edge(id));
    // A colour the run left as it was keeps the text it was read from.
    grv::Color read;
    // Without this, an untouched #rrggbb would come back with two more digits for its alpha.
    if (id < column.text.size() && !column.text[id].empty() &&
        grv::Color::fromHex(column.text[id], read) && read == value)
      return column.text[id];
    buffer = value.toHex();
    return buffer;
  }
  // No bound is checked here, so `id` must have a row in the column.
  return column.text[id];
}

std::optional<std::string> ColumnValues::defaultText() const { return column.defaultText; }

}  // namespace grvhost
