/*
 * Collects the keys of GML elements by column and turns them into document columns once the number
 * of elements is known. add() sorts each entry into a scalar column, a list or a repeat, while
 * place() notes the order in which keys first appear. finish() then spreads the sparse ids over
 * dense vectors and tries to give each scalar column a graph property, as numbers first and
 * colours next. It moves the gathered state out, so an object serves one run of add() calls and
 * one finish().
 */
#include "gml/GmlElements.h"

#include <algorithm>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "document/NumberText.h"

namespace grvhost {

// Remembers the keys of one element only, so all entries of an element must arrive before those of
// the next; going back to an earlier id would forget its keys. The initial ~0u makes element 0
// count as new.
bool GmlElements::seenInElement(unsigned int id, const std::string& key) {
  if (id != currentElement) {
    currentElement = id;
    currentKeys.clear();
  }
  if (std::find(currentKeys.begin(), currentKeys.end(), key) != currentKeys.end()) return true;
  currentKeys.push_back(key);
  return false;
}

void GmlElements::place(const std::string& key) {
  if (ordered.insert(key).second) keyOrder.push_back(key);
}

void GmlElements::add(unsigned int id, GmlEntry&& entry) {
  if (seenInElement(id, entry.key)) {
    repeats.emplace_back(id, std::move(entry));
    return;
  }
  const bool list = entry.value.kind == GmlValue::Kind::List;
  place(entry.key);
  if (list) {
    // The proposed index is stored only when the key is new, so it always matches the slot that
    // push_back fills next.
    const auto [found, made] = listIndex.emplace(entry.key, lists.size());
    if (made) lists.push_back({entry.key, {}, {}});
    PendingList& target = lists[found->second];
    target.ids.push_back(id);
    target.values.push_back(std::move(entry.value));
    return;
  }
  const auto [found, made] = columnIndex.emplace(entry.key, columns.size());
  if (made) columns.push_back({entry.key, {}, {}, {}});
  Pending& target = columns[found->second];
  const bool number = entry.value.kind != GmlValue::Kind::String;
  target.ids.push_back(id);
  target.texts.push_back(std::move(entry.value.text));
  target.numeric.push_back(number);
  target.allNumbers = target.allNumbers && number;
  target.anyNumber = target.anyNumber || number;
}

namespace {

// The column's values, each read by `read`, as a property of its name; false, leaving the graph as
// it was, where a value does not read or that name holds a property of another kind.
template <typename PROPERTY, typename VALUE, typename READ>
bool fill(grv::Graph& graph, Domain domain, const AttributeColumn& column, READ read) {
  // All values are read before the property is asked for, so a text that does not read leaves no
  // half-filled or empty property behind.
  std::vector<VALUE> values(column.text.size());
  for (std::size_t id = 0; id < values.size(); ++id)
    if (column.present[id] && !read(column.text[id], values[id])) return false;
  auto* property = graph.getLocalProperty<PROPERTY>(column.name);
  if (property == nullptr) return false;
  for (unsigned int id = 0; id < values.size(); ++id) {
    if (!column.present[id]) continue;
    if (domain == Domain::Node)
      property->setNodeValue(grv::node(id), values[id]);
    else
      property->setEdgeValue(grv::edge(id), values[id]);
  }
  return true;
}

bool fillNumbers(grv::Graph& graph, Domain domain, const AttributeColumn& column) {
  return fill<grv::DoubleProperty, double>(graph, domain, column, readNumberText);
}

// Strings that are all #rrggbb or #rrggbbaa are colours, as the other readers type them, so that
// a file this command wrote can be coloured again.
bool fillColours(grv::Graph& graph, Domain domain, const AttributeColumn& column) {
  return fill<grv::ColorProperty, grv::Color>(graph, domain, column, grv::Color::fromHex);
}

}  // namespace

void GmlElements::finish(GraphDocument& document, Domain domain, std::size_t count,
                         GmlDomainFields& fields) {
  for (Pending& pending : columns) {
    AttributeColumn column;
    column.name = pending.name;
    column.text.resize(count);
    column.present.assign(count, false);
    // Only a mixed column needs flags per value: 3 in one element and "x" in another give numeric
    // {true, false}, which lets the writer leave 3 unquoted.
    if (pending.anyNumber && !pending.allNumbers) column.gml.numeric.assign(count, false);
    for (std::size_t k = 0; k < pending.ids.size(); ++k) {
      const unsigned int id = pending.ids[k];
      column.text[id] = std::move(pending.texts[k]);
      column.present[id] = true;
      if (!column.gml.numeric.empty()) column.gml.numeric[id] = pending.numeric[k];
    }
    if (pending.allNumbers && fillNumbers(document.graph(), domain, column)) {
      column.kind = AttributeKind::Number;
    } else if (pending.allNumbers) {
      // The texts are numbers but could not become a double property, for instance because the
      // name is already a property of another kind. Marking them numeric still gets them written
      // without quotes; absent elements are marked too, but `present` rules them out.
      column.gml.numeric.assign(count, true);
    } else if (!pending.anyNumber && fillColours(document.graph(), domain, column)) {
      column.kind = AttributeKind::Colour;
    }
    document.columns(domain).push_back(std::move(column));
  }
  for (PendingList& pending : lists) {
    GmlListColumn list;
    list.name = pending.name;
    list.values.resize(count);
    list.present.assign(count, false);
    for (std::size_t k = 0; k < pending.ids.size(); ++k) {
      list.values[pending.ids[k]] = std::move(pending.values[k]);
      list.present[pending.ids[k]] = true;
    }
    fields.lists.push_back(std::move(list));
  }
  fields.keyOrder = std::move(keyOrder);
  fields.repeats = std::move(repeats);
}

}  // namespace grvhost
