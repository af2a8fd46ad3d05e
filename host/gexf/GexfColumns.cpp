/*
 * Turns the values of a GEXF file into columns of a GraphDocument and, at the end, the columns
 * into graph properties. Declarations make columns found by attribute id; XML attributes, viz
 * elements and kept markup make columns found by place and name. Values are stored as text under
 * the element's number, and those of number columns are parsed at once into a list beside them. A
 * declaration has to come before its values, and makeProperties last, when the number of elements
 * is final. Nodes and edges have separate sets of columns throughout.
 */
#include "gexf/GexfColumns.h"

#include <algorithm>
#include <utility>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PropertyTypes.h>

#include "document/ColumnValues.h"
#include "document/NumberText.h"
#include "xml/XmlText.h"

namespace grvhost {

namespace {

// The index of a domain in the two-element arrays `declared`, `nextDeclared`, `pending`,
// `expected` and `placed`.
int sideOf(Domain domain) { return domain == Domain::Node ? 0 : 1; }

// Matched exactly: "Integer" counts as text, and so does a type outside the list, such as boolean.
bool isNumericGexfType(std::string_view type) {
  for (const char* numeric :
       {"integer", "long", "double", "float", "short", "byte", "bigdecimal", "biginteger"})
    if (type == numeric) return true;
  return false;
}

// Read back from the declaration kept in the column; a missing type means string, the same choice
// declare makes.
std::string declaredType(const AttributeColumn& column) {
  for (const auto& [name, value] : column.gexf.declaration)
    if (name == "type") return value;
  return "string";
}

// A number as readNumberText reads it, whole numbers of up to 15 digits (exact in a double)
// without the general reading, as most values of a large file are.
bool readNumber(std::string_view text, double& value) {
  // An empty text or a lone "-" has no digits after `first` and is left to the general reading.
  // "-42" starts at 1, gathers 42 and gives -42.0.
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  if (text.size() > first && text.size() - first <= 15) {
    std::uint64_t whole = 0;
    std::size_t at = first;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      whole = whole * 10 + static_cast<std::uint64_t>(text[at] - '0');
    // Only digits were met. "12.5" stops at 2 of its 4 characters and falls through to
    // readNumberText.
    if (at == text.size()) {
      value = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
      return true;
    }
  }
  return readNumberText(text, value);
}

}  // namespace

void failAtGexfNode(const XmlSource& source, const pugi::xml_node& node, const std::string& what) {
  // pugixml gives an element's offset at its name: the column is that of its "<".
  std::size_t offset = source.absolute(node);
  // Other kinds of node have no "<" before their offset, so theirs is used as it is. The test for
  // 0 keeps the unsigned offset from wrapping.
  if (node.type() == pugi::node_element && offset > 0) --offset;
  const auto [line, column] = source.lineSource().position(offset);
  throw ReadFailure{source.name() + ":" + std::to_string(line) + ":" + std::to_string(column) +
                    ": " + what};
}

// Several blocks of one class add up: each call records a class of its own and appends its
// attributes to the columns of that side.
void GexfColumns::declare(const pugi::xml_node& declarations, GraphDocument& document) {
  GexfAttributeClass attributeClass;
  for (const pugi::xml_attribute& attribute : declarations.attributes())
    attributeClass.attributes.emplace_back(attribute.name(), attribute.value());
  const std::string_view kind = declarations.attribute("class").value();
  if (kind != "node" && kind != "edge")
    failAtGexfNode(source, declarations,
                   "<attributes> of class \"" + std::string(kind) + "\", not node or edge");
  attributeClass.forEdges = kind == "edge";
  const bool dynamic = std::string_view(declarations.attribute("mode").value()) == "dynamic";
  if (dynamic)
    source.note(dynamicParts, source.absolute(declarations), "<attributes mode=\"dynamic\">");
  const Domain domain = attributeClass.forEdges ? Domain::Edge : Domain::Node;
  const int side = sideOf(domain);
  // The new class's index, taken before the push. Columns name their class by it, as a reference
  // would not survive a later block growing the vector.
  const std::size_t classIndex = document.gexf.classes.size();
  document.gexf.classes.push_back(std::move(attributeClass));
  for (const pugi::xml_node& element : declarations.children()) {
    if (element.type() != pugi::node_element) continue;
    if (!isElement(element, "attribute")) {
      document.gexf.classes[classIndex].otherMarkup += source.markupOf(element);
      continue;
    }
    const std::string id = element.attribute("id").value();
    if (id.empty()) failAtGexfNode(source, element, "an <attribute> without an id");
    // Values find their column by id alone, so an id is unique over the blocks of one class. A
    // node attribute and an edge attribute may share one.
    for (const Declared& other : declared[side])
      if (other.id == id)
        failAtGexfNode(source, element,
                       "a second " + std::string(kind) + " attribute \"" + id + "\"");
    const std::string type =
        element.attribute("type") ? element.attribute("type").value() : "string";
    AttributeColumn column;
    column.name = element.attribute("title") ? element.attribute("title").value() : id;
    // Column names have to differ: with a column "weight" there already, an attribute of that
    // title with id 3 becomes "weight (3)".
    if (document.findColumn(domain, column.name) != nullptr) column.name += " (" + id + ")";
    // Values in time are not one number per element, so in a dynamic block even an attribute of a
    // numeric type is text holding markup.
    column.kind = isNumericGexfType(type) && !dynamic ? AttributeKind::Number : AttributeKind::Text;
    column.markup = dynamic;
    column.gexf.place = dynamic ? GexfPlace::Markup : GexfPlace::Attribute;
    column.gexf.declaredIn = classIndex;
    column.gexf.attributeId = id;
    for (const pugi::xml_attribute& attribute : element.attributes())
      column.gexf.declaration.emplace_back(attribute.name(), attribute.value());
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() != pugi::node_element) continue;
      if (!isElement(child, "default")) {
        column.gexf.declarationMarkup += source.markupOf(child);
        continue;
      }
      std::string text;
      if (source.content(child, text))
        failAtGexfNode(source, child, "the default of attribute \"" + id + "\" is markup");
      // The number itself is dropped. The test matters because makeProperties reads the default
      // again without looking at whether that worked.
      double number = 0;
      if (isNumericGexfType(type) && !readNumberText(text, number))
        failAtGexfNode(source, child,
                       "the default \"" + text + "\" of attribute \"" + id + "\" is not a number");
      column.defaultText = text;
    }
    const std::size_t index = addColumn(domain, std::move(column), document);
    declared[side].push_back({id, index, type, dynamic});
  }
}

// Starts after the attribute found last and wraps round. The pointer goes into a vector that
// declare grows, so it is not to be kept past the next declaration.
GexfColumns::Declared* GexfColumns::findDeclared(Domain domain, std::string_view id) {
  std::vector<Declared>& attributes = declared[sideOf(domain)];
  // Files give the values in the order of the declarations: look there first.
  std::size_t& next = nextDeclared[sideOf(domain)];
  for (std::size_t step = 0; step < attributes.size(); ++step) {
    const std::size_t at = (next + step) % attributes.size();
    if (attributes[at].id == id) {
      // May equal the size, which the remainder above brings back: after the last of three, 3 % 3
      // starts at 0. Without attributes the loop does not run, so nothing is divided by zero.
      next = at + 1;
      return &attributes[at];
    }
  }
  return nullptr;
}

// `pending` gets one entry for each column added, so that one index serves both vectors, and gets
// it before makeRoom reads it.
std::size_t GexfColumns::addColumn(Domain domain, AttributeColumn column, GraphDocument& document) {
  std::vector<AttributeColumn>& columns = document.columns(domain);
  pending[sideOf(domain)].emplace_back();
  columns.push_back(std::move(column));
  makeRoom(domain, columns.size() - 1, document);
  return columns.size() - 1;
}

void GexfColumns::expect(Domain domain, std::size_t count, GraphDocument& document) {
  // A smaller count from a later call takes no room back. Columns added afterwards get the same
  // room through addColumn.
  expected[sideOf(domain)] = std::max(expected[sideOf(domain)], count);
  for (std::size_t index = 0; index < document.columns(domain).size(); ++index)
    makeRoom(domain, index, document);
}

// Every value's place made at once, so that setting one seldom grows the column.
void GexfColumns::makeRoom(Domain domain, std::size_t index, GraphDocument& document) {
  const std::size_t count = expected[sideOf(domain)];
  AttributeColumn& column = document.columns(domain)[index];
  // `text` and `present` are resized together wherever they grow, so the size of one speaks for
  // both.
  if (column.text.size() < count) {
    column.text.resize(count);
    column.present.resize(count, false);
  }
  std::vector<double>& numbers = pending[sideOf(domain)][index].numbers;
  if (column.kind == AttributeKind::Number && numbers.size() < count) numbers.resize(count, 0.0);
  if (column.gexf.place == GexfPlace::VizColor && column.gexf.alpha.size() < count)
    column.gexf.alpha.resize(count);
}

std::size_t GexfColumns::placedColumn(Domain domain, GexfPlace place, std::string_view xmlName,
                                      std::string_view preferred, AttributeKind kind,
                                      GraphDocument& document) {
  std::vector<Placed>& known = placed[sideOf(domain)];
  // The place is part of the key: an XML attribute and a child element of the same name get a
  // column each.
  for (const Placed& candidate : known)
    if (candidate.place == place && candidate.xmlName == xmlName) return candidate.column;
  AttributeColumn column;
  column.name = std::string(preferred);
  // Another column of that name, a declared attribute say: this one is named as the file names it.
  if (document.findColumn(domain, column.name) != nullptr) {
    // With a declared attribute titled "weight", the XML attribute weight goes to "gexf:weight",
    // or to "gexf:weight_" when that is taken too.
    column.name = "gexf:" + std::string(xmlName);
    while (document.findColumn(domain, column.name) != nullptr) column.name += "_";
  }
  column.kind = kind;
  column.markup = place == GexfPlace::Markup;
  column.gexf.place = place;
  column.gexf.xmlName = std::string(xmlName);
  const std::size_t index = addColumn(domain, std::move(column), document);
  known.push_back({place, std::string(xmlName), index});
  return index;
}

// Keeps the text as read and, for a number column, the parsed value as well. A second call for the
// same element replaces the first value, and an element number beyond the expected room grows the
// column.
void GexfColumns::setValue(Domain domain, std::size_t index, unsigned int id, std::string_view text,
                           const pugi::xml_node& element, GraphDocument& document) {
  AttributeColumn& column = document.columns(domain)[index];
  if (column.text.size() <= id) {
    column.text.resize(id + 1);
    column.present.resize(id + 1, false);
  }
  // Without a limit `valueLimit` is SIZE_MAX and this test never holds.
  if (text.size() > valueLimit) source.checkSize(element, text.size());
  column.text[id].assign(text);
  column.present[id] = true;
  if (column.kind != AttributeKind::Number) return;
  Pending& values = pending[sideOf(domain)][index];
  if (values.numbers.size() <= id) values.numbers.resize(id + 1, 0.0);
  if (!readNumber(text, values.numbers[id]))
    failAtGexfNode(
        source, element,
        "the value \"" + std::string(text) + "\" of " + column.name + " is not a number");
}

// Adds to what the element has, where setValue replaces it, so repeated children of one name end
// up in one text.
void GexfColumns::appendMarkup(Domain domain, std::size_t index, unsigned int id,
                               std::string_view markup, GraphDocument& document) {
  AttributeColumn& column = document.columns(domain)[index];
  if (column.text.size() <= id) {
    column.text.resize(id + 1);
    column.present.resize(id + 1, false);
  }
  column.text[id] += markup;
  column.present[id] = true;
}

// Changes the column for every element, not just the one with two values, so that it holds one
// form throughout. With `dynamic` set, readAttvalues appends markup from now on.
void GexfColumns::keepAsMarkup(Domain domain, Declared& attribute, GraphDocument& document) {
  AttributeColumn& column = document.columns(domain)[attribute.column];
  attribute.dynamic = true;
  column.kind = AttributeKind::Text;
  column.markup = true;
  column.gexf.place = GexfPlace::Markup;
  // Only the numbers go: the entry stays, or the indexes of later columns would no longer match.
  pending[sideOf(domain)][attribute.column].numbers = {};
  // The values read so far, as the <attvalue> each came from.
  pugi::xml_document scratch;
  pugi::xml_node value = scratch.append_child("attvalue");
  value.append_attribute("for") = attribute.id.c_str();
  pugi::xml_attribute text = value.append_attribute("value");
  for (std::size_t id = 0; id < column.present.size(); ++id) {
    if (!column.present[id]) continue;
    // One scratch element serves for each value. A text 5 under the id "w" becomes an attvalue
    // with for "w" and value "5".
    text = column.text[id].c_str();
    column.text[id] = printedElement(value);
  }
}

// Called when the graph has its nodes and edges, since the values are set over the graph's own
// node and edge vectors.
void GexfColumns::makeProperties(Domain domain, std::size_t count, GraphDocument& document) {
  grv::Graph& graph = document.graph();
  std::vector<AttributeColumn>& columns = document.columns(domain);
  for (std::size_t index = 0; index < columns.size(); ++index) {
    AttributeColumn& column = columns[index];
    // The room made by expect can be too large, as it counts comments too, or too small for nodes
    // added at the end. Here it becomes exact.
    column.text.resize(count);
    column.present.resize(count, false);
    if (column.gexf.place == GexfPlace::VizColor) column.gexf.alpha.resize(count);
    std::vector<double>& numbers = pending[sideOf(domain)][index].numbers;
    if (column.kind == AttributeKind::Number) {
      auto* property = graph.getLocalProperty<grv::DoubleProperty>(column.name);
      // Without a number property of that name the column goes on as text, which still holds the
      // values as read.
      if (property == nullptr) {
        column.kind = AttributeKind::Text;
        continue;
      }
      // What an element without a value gets: the declared default, or 0 when there is none.
      double fallback = 0.0;
      if (column.defaultText) readNumberText(*column.defaultText, fallback);
      numbers.resize(count, 0.0);
      const auto valueOf = [&](std::size_t id) {
        return column.present[id] ? numbers[id] : fallback;
      };
      if (domain == Domain::Node)
        property->setNodeValues(graph.getNodeVector(), valueOf);
      else
        property->setEdgeValues(graph.getEdgeVector(), valueOf);
    }
    // A string attribute of colours only (as ours of the run's colours) is a colour, as GraphML's.
    if (column.kind == AttributeKind::Text && column.gexf.place == GexfPlace::Attribute &&
        !column.markup && declaredType(column) == "string") {
      grv::Color colour;
      // The default, if given, and each value present have to be colours; the first that is not
      // ends the loop. `any` keeps a column with neither values nor a default as text.
      bool colours = column.defaultText ? grv::Color::fromHex(*column.defaultText, colour) : true;
      bool any = column.defaultText.has_value();
      for (std::size_t id = 0; colours && id < count; ++id) {
        if (!column.present[id]) continue;
        any = true;
        colours = grv::Color::fromHex(column.text[id], colour);
      }
      if (colours && any) column.kind = AttributeKind::Colour;
    }
    if (column.kind == AttributeKind::Colour) {
      if (!storeColourColumn(graph, domain, column, count)) {
        column.kind = AttributeKind::Text;
        continue;
      }
    }
    numbers = {};
  }
}

}  // namespace grvhost
