/*
 * Decides whether a column of texts holds numbers, colours or plain text, and copies typed values
 * into the graph's property of the column's name. Rows are looked at one after another, and
 * numbers are kept as they are parsed so that filling the property need not parse them again. The
 * kinds of separate pieces can be joined before the decision is made. Constructing a store settles
 * the kind and obtains the property; its second step fills that property from the column, which
 * keeps its texts.
 */
#include "ColumnTyping.h"

#include <type_traits>
#include <vector>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "document/NumberText.h"

namespace grvhost {

namespace {

// Digits, perhaps after a minus sign, and short enough for a long.
bool isWholeNumber(const std::string& text) {
  // A minus sign alone fails, as no digit follows it. Eighteen digits are the most that fit a
  // 64-bit long whatever they are, since its largest value has nineteen.
  const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && text.size() - start <= 18 &&
         text.find_first_not_of("0123456789", start) == std::string::npos;
}

// Gives the whole domain `none` first, then overwrites the rows that hold a value, so absent rows
// and those `valueOf` turns down keep `none`. The row number is the element's id.
template <typename PROPERTY, typename VALUE, typename VALUE_OF>
void fill(PROPERTY& property, Domain domain, const AttributeColumn& column, VALUE none,
          VALUE_OF valueOf) {
  if (domain == Domain::Node)
    property.setAllNodeValue(none);
  else
    property.setAllEdgeValue(none);
  VALUE value = none;
  for (unsigned int id = 0; id < column.text.size(); ++id) {
    if (!column.present[id] || !valueOf(id, value)) continue;
    if (domain == Domain::Node)
      property.setNodeValue(grv::node(id), value);
    else
      property.setEdgeValue(grv::edge(id), value);
  }
}

// The numbers read, none where a row holds no value, stored in one pass when the column has a
// row for each of the `elements` elements, whose ids are 0 to elements - 1 in order; `handles`
// gives them, or a vector of its own when none.
template <typename HANDLE>
void fillNumbers(grv::DoubleProperty& property, Domain domain, const AttributeColumn& column,
                 const std::vector<double>& values, std::size_t elements,
                 const std::vector<HANDLE>* handles) {
  // The one-pass way below reads a row for each element, so it needs exactly as many rows as
  // elements; otherwise the rows are set one by one. Both ways index `values` by row, so it must
  // be as long as the column's texts, which store() sees to.
  if (column.text.size() != elements)
    return fill(property, domain, column, 0.0, [&](unsigned int id, double& value) {
      value = values[id];
      return true;
    });
  std::vector<HANDLE> own;
  if (handles == nullptr) {
    own.reserve(elements);
    for (std::size_t id = 0; id < elements; ++id) own.emplace_back(static_cast<unsigned int>(id));
    handles = &own;
  }
  const auto valueOf = [&](std::size_t id) { return column.present[id] ? values[id] : 0.0; };
  if constexpr (std::is_same_v<HANDLE, grv::node>) {
    property.setAllNodeValue(0.0);
    property.setNodeValues(*handles, valueOf);
  } else {
    property.setAllEdgeValue(0.0);
    property.setEdgeValues(*handles, valueOf);
  }
}

}  // namespace

void ColumnKinds::look(const std::string& text, bool present) {
  // Only a present value can clear these flags, so `any` is already true here and the numbers were
  // already dropped: later rows can change nothing that matters.
  if (!numbers && !colours) return;
  double number = 0.0;
  if (present) {
    any = true;
    numbers = numbers && readNumberText(text, number);
    whole = whole && numbers && isWholeNumber(text);
    grv::Color colour;
    colours = colours && grv::Color::fromHex(text, colour);
  }
  // An absent row adds a 0 to keep the index equal to the row: "4", absent, "7" gives 4, 0, 7. The
  // first value that is no number frees the list, as it will not be used again.
  if (numbers)
    values.push_back(number);
  else
    std::vector<double>().swap(values);
}

void ColumnKinds::append(ColumnKinds&& later) {
  // A flag holds for the joined rows only if it holds for both parts, so a single word in one
  // piece makes the whole column text.
  any = any || later.any;
  numbers = numbers && later.numbers;
  colours = colours && later.colours;
  whole = whole && later.whole;
  if (!numbers) {
    std::vector<double>().swap(values);
  } else if (values.empty()) {
    // With no earlier rows the list is taken over instead of copied. Otherwise it goes behind the
    // earlier ones: after three rows, the later piece's row 1 becomes row 4.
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
  ColumnStore(document, domain, column, std::move(kinds)).store();
}

ColumnStore::ColumnStore(GraphDocument& document, Domain domain, AttributeColumn& column,
                         ColumnKinds&& kinds, std::optional<std::size_t> elements)
    : graph(&document.graph()),
      domain(domain),
      column(&column),
      kinds(std::move(kinds)),
      elements(elements) {
  column.kind = AttributeKind::Text;
  // The parameter of the same name hides the member and has been moved from, hence `this->`. A
  // column without any value would pass as numbers, since nothing cleared that flag, so it is left
  // as text here.
  if (!this->kinds.any) return;
  if (this->kinds.numbers) {
    numbers = graph->getLocalProperty<grv::DoubleProperty>(column.name);
    // Without the property the column stays text, and store() then finds both pointers null and
    // does nothing.
    if (numbers == nullptr) return;
    column.kind = AttributeKind::Number;
    // Whole numbers stay whole for the formats that type their keys.
    column.graphml.declaredType = this->kinds.whole ? "long" : "double";
  } else if (this->kinds.colours) {
    colours = graph->getLocalProperty<grv::ColorProperty>(column.name);
    if (colours != nullptr) column.kind = AttributeKind::Colour;
  }
}

void ColumnStore::store() {
  if (numbers != nullptr) {
    // Rows past those looked at hold no value.
    kinds.values.resize(column->text.size());
    // When `elements` is given, neither the graph's count nor its handles are asked for, because
    // the graph may be under construction on another thread.
    if (domain == Domain::Node)
      fillNumbers(*numbers, domain, *column, kinds.values,
                  elements ? *elements : graph->numberOfNodes(),
                  elements ? nullptr : &graph->getNodeVector());
    else
      fillNumbers(*numbers, domain, *column, kinds.values,
                  elements ? *elements : graph->numberOfEdges(),
                  elements ? nullptr : &graph->getEdgeVector());
  } else if (colours != nullptr) {
    // Colours are parsed again from the texts, as looking at them kept no values.
    fill(*colours, domain, *column, grv::Color(), [&](unsigned int id, grv::Color& value) {
      return grv::Color::fromHex(column->text[id], value);
    });
  }
}

}  // namespace grvhost
