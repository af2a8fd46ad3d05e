/*
 * Turns GraphML key declarations and data values into the document's attribute columns, then makes
 * number or colour properties of the columns whose keys and values allow it. readKeys comes first,
 * because the other methods reach keys and columns through the lists it fills. readValue stores
 * text, presence and numbers by element id, so an existing column must have been grown past that
 * id. makeProperties comes last, since it judges flags gathered from the values and releases the
 * pending numbers. Document columns and pending columns of one kind are parallel lists: an index
 * must mean the same column in both.
 */
#include "KeyColumns.h"

#include <climits>
#include <utility>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PropertyTypes.h>

#include "document/ColumnValues.h"
#include "xml/XmlText.h"

namespace grvhost {

// After counting, one pass checks and records the keys and a second gives them columns, still
// without elements. Both follow file order, so the first of several keys sharing a name creates
// the column and supplies its default.
void KeyColumns::readKeys(const pugi::xml_node& root, GraphDocument& document) {
  // Room for every key first: a document may declare a million.
  std::size_t declared = 0;
  for (const pugi::xml_node& element : root.children())
    if (isElement(element, "key")) ++declared;
  keys.reserve(declared);
  keyById.reserve(declared);
  document.graphml.keys.reserve(document.graphml.keys.size() + declared);
  for (const Domain domain : {Domain::Node, Domain::Edge}) {
    document.reserveColumns(domain, declared);
    (domain == Domain::Node ? pendingNodes : pendingEdges).reserve(declared);
  }
  for (const pugi::xml_node& element : root.children()) {
    if (!isElement(element, "key")) continue;
    GraphMLKey key;
    key.id = element.attribute("id").value();
    if (key.id.empty()) source.fail(element, "a <key> without an id");
    key.domain = element.attribute("for") ? element.attribute("for").value() : "all";
    for (const pugi::xml_attribute& attribute : element.attributes())
      key.attributes.emplace_back(attribute.name(), attribute.value());
    KeyUse use;
    use.keyIndex = document.graphml.keys.size();
    // A key with nothing but the id d0 thus becomes a string key named d0, for nodes, edges and
    // the graph.
    use.name = element.attribute("attr.name") ? element.attribute("attr.name").value() : key.id;
    use.type = element.attribute("attr.type") ? element.attribute("attr.type").value() : "string";
    use.element = element;
    if (!isNumericType(use.type) && use.type != "string" && use.type != "boolean")
      source.fail(element, "key \"" + key.id + "\" has the unknown attr.type \"" + use.type + "\"");
    // Another domain, such as port, sets none of these flags and gets no column here; readValue
    // adds one if a node or edge uses the key after all.
    use.forNode = key.domain == "node" || key.domain == "all";
    use.forEdge = key.domain == "edge" || key.domain == "all";
    use.forGraph = key.domain == "graph" || key.domain == "all";
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() == pugi::node_element && !isElement(child, "default"))
        key.otherMarkup += source.markupOf(child);
      // Of several defaults each is checked and the last one is kept.
      if (isElement(child, "default")) {
        std::string text;
        if (source.content(child, text))
          source.fail(child, "the default of key \"" + key.id + "\" is markup");
        // Parsed only as a check, since the key keeps the text: for an int key "+7" passes, while
        // "2.5" fails because parsing stops at the point, and so does a blank default.
        double number = 0;
        if (isNumericType(use.type) && !parseNumber(use.type, text, number))
          source.fail(child,
                      "the default \"" + text + "\" of key \"" + key.id + "\" is not " +
                          (use.type == "int" || use.type == "long" ? "an integer" : "a number"));
        key.defaultText = text;
      }
    }
    // The map holds views, so it takes the id from the parsed text and not from key.id, a string
    // that is moved away just below. The index is the place this key is about to take in keys.
    if (!keyById.emplace(element.attribute("id").value(), keys.size()).second)
      source.fail(element, "a second key with the id \"" + key.id + "\"");
    document.graphml.keys.push_back(std::move(key));
    keys.push_back(std::move(use));
  }
  for (KeyUse& use : keys) {
    if (use.forNode) addColumn(document, Domain::Node, use, 0);
    if (use.forEdge) addColumn(document, Domain::Edge, use, 0);
  }
}

// Joins the key to the column of its name or creates that column with count elements, and records
// the column's index in the key. A joining key's own default does not reach the column.
void KeyColumns::addColumn(GraphDocument& document, Domain domain, KeyUse& use, std::size_t count) {
  std::vector<AttributeColumn>& columns = document.columns(domain);
  std::vector<PendingColumn>& pendings = domain == Domain::Node ? pendingNodes : pendingEdges;
  const std::string& keyId = document.graphml.keys[use.keyIndex].id;
  int& columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
  const std::size_t index = document.columnPosition(domain, use.name);
  if (index != std::string::npos) {
    AttributeColumn& existing = columns[index];
    // Another key of the same name: its values go into the same column.
    if (existing.graphml.keyIds.size() > UCHAR_MAX)
      source.fail(use.element, "too many keys named \"" + use.name + "\"");
    // Choice 0 is the key that created the column, so elements already there stay under it.
    if (existing.graphml.keyChoice.empty()) existing.graphml.keyChoice.assign(count, 0);
    (domain == Domain::Node ? use.nodeChoice : use.edgeChoice) =
        static_cast<unsigned char>(existing.graphml.keyIds.size());
    existing.graphml.keyIds.push_back(keyId);
    PendingColumn& pending = pendings[index];
    // Two int keys leave the type int, but int with long or float widens it to double. A numeric
    // key beside a string or boolean one rules out a number property.
    if (isNumericType(use.type) && isNumericType(existing.graphml.declaredType)) {
      if (existing.graphml.declaredType != use.type) existing.graphml.declaredType = "double";
    } else {
      pending.numericKeys = false;
    }
    pending.stringKeys = pending.stringKeys && use.type == "string";
    // Needed even when the column will stay text, because readValue writes to numbers for every
    // value of a numeric key.
    if (isNumericType(use.type) && !pending.keepsNumbers) {
      pending.keepsNumbers = true;
      pending.numbers.assign(count, 0.0);
    }
    columnIndex = static_cast<int>(index);
    return;
  }
  AttributeColumn column;
  column.name = use.name;
  column.graphml.declaredType = use.type;
  column.graphml.keyIds.push_back(keyId);
  column.defaultText = document.graphml.keys[use.keyIndex].defaultText;
  column.text.resize(count);
  column.present.assign(count, false);
  columnIndex = static_cast<int>(columns.size());
  document.addColumn(domain, std::move(column));
  PendingColumn pending;
  pending.numericKeys = isNumericType(use.type);
  pending.stringKeys = use.type == "string";
  pending.keepsNumbers = pending.numericKeys;
  if (pending.keepsNumbers) pending.numbers.assign(count, 0.0);
  pendings.push_back(std::move(pending));
}

void KeyColumns::reserveColumns(GraphDocument& document, Domain domain, std::size_t count) {
  std::vector<AttributeColumn>& columns = document.columns(domain);
  std::vector<PendingColumn>& pendings = domain == Domain::Node ? pendingNodes : pendingEdges;
  for (std::size_t index = 0; index < columns.size(); ++index) {
    AttributeColumn& column = columns[index];
    column.text.reserve(count);
    column.present.reserve(count);
    if (column.graphml.keyIds.size() > 1) column.graphml.keyChoice.reserve(count);
    if (pendings[index].keepsNumbers) pendings[index].numbers.reserve(count);
  }
}

void KeyColumns::growColumns(GraphDocument& document, Domain domain, std::size_t count) {
  std::vector<AttributeColumn>& columns = document.columns(domain);
  std::vector<PendingColumn>& pendings = domain == Domain::Node ? pendingNodes : pendingEdges;
  for (std::size_t index = 0; index < columns.size(); ++index) {
    AttributeColumn& column = columns[index];
    // Keeps resize from shrinking a column that is already longer.
    if (column.text.size() >= count) continue;
    column.text.resize(count);
    column.present.resize(count, false);
    if (column.graphml.keyIds.size() > 1) column.graphml.keyChoice.resize(count, 0);
    if (pendings[index].keepsNumbers) pendings[index].numbers.resize(count, 0.0);
  }
}

void KeyColumns::readValue(const pugi::xml_node& element, std::size_t keyIndex, const Value* listed,
                           Domain domain, unsigned int id, GraphDocument& document) {
  const char* what = domain == Domain::Node ? "node" : "edge";
  const auto keyName = [&] { return std::string(element.attribute("key").value()); };
  KeyUse& use = keys[keyIndex];
  int columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
  // The key is used on a kind it was not declared for. Its column starts with id + 1 elements so
  // that this id can be indexed, and later values find the column, so the note is made once per
  // key and kind.
  if (columnIndex < 0) {
    source.note(otherKindKeys, source.absolute(element),
                "\"" + keyName() + "\" for " + document.graphml.keys[use.keyIndex].domain +
                    (domain == Domain::Node ? " on a node" : " on an edge"));
    addColumn(document, domain, use, id + 1);
    columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
  }
  // These references are taken only now because addColumn may have reallocated both lists.
  AttributeColumn& column = document.columns(domain)[columnIndex];
  PendingColumn& pending = (domain == Domain::Node ? pendingNodes : pendingEdges)[columnIndex];
  // Presence belongs to the column, not the key: if d0 and d1 are both named weight, one node
  // cannot have a value of each.
  if (column.present[id])
    source.fail(element, "a second value of key \"" + keyName() + "\" on one " + what);
  std::string& text = column.text[id];
  bool markup = false;
  if (listed != nullptr && listed->plain) {
    source.checkSize(element, listed->text.size());
    text.assign(listed->text);
  } else {
    markup = source.content(element, text);
  }
  column.present[id] = true;
  if (column.graphml.keyIds.size() > 1)
    column.graphml.keyChoice[id] = domain == Domain::Node ? use.nodeChoice : use.edgeChoice;
  pending.anyValue = true;
  if (markup) {
    if (isNumericType(use.type))
      source.fail(element, "the value of numeric key \"" + keyName() + "\" is markup");
    column.markup = true;
    pending.allColours = false;
  } else if (listed != nullptr && listed->numberRead) {
    pending.numbers[id] = listed->number;
  } else if (isNumericType(use.type)) {
    if (!parseNumber(use.type, text, pending.numbers[id]))
      source.fail(element,
                  "the value \"" + text + "\" of key \"" + keyName() + "\" (" + use.name +
                      ") is not " +
                      (use.type == "int" || use.type == "long" ? "an integer" : "a number"));
  } else if (pending.allColours) {
    // One value that is no colour settles the question, and later values of the column are no
    // longer parsed for it.
    grv::Color colour;
    pending.allColours = grv::Color::fromHex(text, colour);
  }
}

// Graph values go to a list of their own, without a column: the text is not checked against the
// key's type, and repeated keys each add an entry.
void KeyColumns::readGraphData(const pugi::xml_node& element, GraphDocument& document) {
  const pugi::xml_attribute keyName = element.attribute("key");
  const auto found = keyById.find(keyName.value());
  if (!keyName || found == keyById.end())
    source.fail(element,
                std::string("<data> names the undeclared key \"") + keyName.value() + "\"");
  if (!keys[found->second].forGraph)
    source.note(otherKindKeys, source.absolute(element),
                std::string("\"") + keyName.value() + "\" for " +
                    document.graphml.keys[keys[found->second].keyIndex].domain + " on the graph");
  GraphAttribute attribute;
  attribute.name = keys[found->second].name;
  attribute.graphml.keyId = keyName.value();
  attribute.markup = source.content(element, attribute.value);
  document.graphAttributes.push_back(std::move(attribute));
}

void KeyColumns::makeProperties(GraphDocument& document, Domain domain) {
  grv::Graph& graph = document.graph();
  std::vector<AttributeColumn>& columns = document.columns(domain);
  std::vector<PendingColumn>& pendings = domain == Domain::Node ? pendingNodes : pendingEdges;
  for (std::size_t index = 0; index < columns.size(); ++index) {
    AttributeColumn& column = columns[index];
    PendingColumn& pending = pendings[index];
    // Columns with a boolean key, or with numeric and string keys mixed, pass neither test and get
    // no property. allColours starts out true, so a string column also needs a value or a default
    // before it can count as colours.
    if (pending.numericKeys) {
      column.kind = AttributeKind::Number;
    } else if (pending.stringKeys && !column.markup && pending.allColours &&
               (pending.anyValue || column.defaultText)) {
      grv::Color colour;
      // A default must be a colour too, since it stands for the elements without a value.
      if (!column.defaultText || grv::Color::fromHex(*column.defaultText, colour))
        column.kind = AttributeKind::Colour;
    }
    // A name that already holds a property of the other kind keeps this column as text.
    if (column.kind == AttributeKind::Number) {
      auto* property = graph.getLocalProperty<grv::DoubleProperty>(column.name);
      if (property == nullptr) {
        column.kind = AttributeKind::Text;
        continue;
      }
      double fallback = 0.0;
      // Uses the column's type, which may have widened to double since the key was read. With
      // default 5 and a single value 9 on id 1, valueOf gives 5 for id 0 and 9 for id 1; without a
      // default, missing values become 0.
      if (column.defaultText)
        parseNumber(column.graphml.declaredType, *column.defaultText, fallback);
      if (domain == Domain::Node)
        property->setAllNodeValue(fallback);
      else
        property->setAllEdgeValue(fallback);
      // The graph's elements are its ids in order, as many as the column has.
      const auto valueOf = [&](std::size_t id) {
        return column.present[id] ? pending.numbers[id] : fallback;
      };
      if (domain == Domain::Node)
        property->setNodeValues(graph.getNodeVector(), valueOf);
      else
        property->setEdgeValues(graph.getEdgeVector(), valueOf);
    } else if (column.kind == AttributeKind::Colour) {
      if (!storeColourColumn(graph, domain, column, column.present.size())) {
        column.kind = AttributeKind::Text;
        continue;
      }
    }
    // Assigning a new vector gives the memory back, where clear would keep the capacity, so
    // finished columns do not hold their numbers twice while the rest are made.
    pending.numbers = std::vector<double>();
  }
}

}  // namespace grvhost
