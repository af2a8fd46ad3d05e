#ifndef GRIVANE_HOST_COLUMNVALUES_H
#define GRIVANE_HOST_COLUMNVALUES_H

#include <string>
#include <string_view>

#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "document/GraphDocument.h"

namespace grvhost {

// Gives the colour property of a colour column's name the column's values on its first `count`
// elements, and its default elsewhere; false when the graph has a property of that name of
// another kind.
bool storeColourColumn(grv::Graph& graph, Domain domain, const AttributeColumn& column,
                       std::size_t count);

// Reads the values of one column as text for a writer: numbers and colours from the graph's
// property of the column's name, text as it was read. A number the run left unchanged keeps the
// text it was read from, and so does a colour; a new colour is written as #rrggbbaa.
class ColumnValues {
 public:
  ColumnValues(const GraphDocument& document, Domain domain, const AttributeColumn& column);

  bool has(unsigned int id) const { return column.present[id]; }
  std::string text(unsigned int id) const { return std::string(text(id, scratch)); }
  // The same without a copy: a view of the text read, or of `buffer` where it is made anew.
  std::string_view text(unsigned int id, std::string& buffer) const;
  // The default as text, when the column has one.
  std::optional<std::string> defaultText() const;
  // Whether the values come from a double property or a colour property of the column's name.
  bool fromNumbers() const { return numbers != nullptr; }
  bool fromColours() const { return colours != nullptr; }

 private:
  Domain domain;
  const AttributeColumn& column;
  const grv::DoubleProperty* numbers = nullptr;
  const grv::ColorProperty* colours = nullptr;
  mutable std::string scratch;
};

}  // namespace grvhost

#endif
