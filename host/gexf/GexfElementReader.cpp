#include "gexf/GexfElementReader.h"

#include <climits>
#include <cstdlib>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PropertyTypes.h>

#include "document/ColumnValues.h"
#include "document/NumberText.h"
#include "xml/XmlText.h"

namespace grvhost {

namespace {

constexpr int nodeSide = 0;
constexpr int edgeSide = 1;

int sideOf(Domain domain) { return domain == Domain::Node ? nodeSide : edgeSide; }

bool isNumericGexfType(std::string_view type) {
  for (const char* numeric :
       {"integer", "long", "double", "float", "short", "byte", "bigdecimal", "biginteger"})
    if (type == numeric) return true;
  return false;
}

std::string declaredType(const AttributeColumn& column) {
  for (const auto& [name, value] : column.gexf.declaration)
    if (name == "type") return value;
  return "string";
}

bool isTimeAttribute(std::string_view name) {
  return name == "start" || name == "end" || name == "startopen" || name == "endopen" ||
         name == "timestamp";
}

// A channel of viz:color, 0 to 255 as GEXF writes it.
bool readChannel(const char* text, unsigned char& channel) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 255) return false;
  channel = static_cast<unsigned char>(value);
  return true;
}

}  // namespace

void GexfElementReader::fail(const pugi::xml_node& node, const std::string& what) const {
  // pugixml gives an element's offset at its name: the column is that of its "<".
  std::size_t offset = source.absolute(node);
  if (node.type() == pugi::node_element && offset > 0) --offset;
  const auto [line, column] = source.lineSource().position(offset);
  throw ReadFailure{source.name() + ":" + std::to_string(line) + ":" + std::to_string(column) +
                    ": " + what};
}

void GexfElementReader::read(const pugi::xml_document& xml, GraphDocument& document) {
  const pugi::xml_node root = xml.document_element();
  if (!isElement(root, "gexf"))
    fail(root, std::string("not a GEXF document: the root element is <") + root.name() + ">");
  GexfDocumentFields& fields = document.gexf;
  fields.read = true;
  for (const pugi::xml_attribute& attribute : root.attributes()) {
    fields.rootAttributes.emplace_back(attribute.name(), attribute.value());
    const std::string_view name = attribute.name();
    const std::string_view space = attribute.value();
    if (name.rfind("xmlns:", 0) == 0 && space.size() >= 4 &&
        space.compare(space.size() - 4, 4, "/viz") == 0)
      fields.vizPrefix = std::string(name.substr(6));
  }
  pugi::xml_node graph;
  for (const pugi::xml_node& child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    if (isElement(child, "graph")) {
      if (graph) fail(child, "a second <graph>: only one graph per file is supported");
      graph = child;
    } else {
      (graph ? fields.afterGraph : fields.beforeGraph) += source.markupOf(child);
    }
  }
  if (!graph) fail(root, "no <graph> element");
  readGraph(graph, document);
  finish(document);
}

void GexfElementReader::readGraph(const pugi::xml_node& graph, GraphDocument& document) {
  for (const pugi::xml_attribute& attribute : graph.attributes()) {
    document.gexf.graphAttributes.emplace_back(attribute.name(), attribute.value());
    const std::string_view name = attribute.name();
    if (name == "defaultedgetype") defaultEdgeType = attribute.value();
    if (name == "mode" && std::string_view(attribute.value()) == "dynamic")
      source.note(dynamicParts, source.absolute(graph), "the graph's mode=\"dynamic\"");
    if (name == "id") document.graphId = attribute.value();
  }
  if (defaultEdgeType != "directed" && defaultEdgeType != "undirected" &&
      defaultEdgeType != "mutual")
    fail(graph,
         "defaultedgetype is \"" + defaultEdgeType + "\", not directed, undirected or mutual");
  // Mutual edges go both ways: read as undirected, as NetworkX reads them.
  document.directed = defaultEdgeType == "directed";
  for (const pugi::xml_node& child : graph.children()) {
    if (child.type() != pugi::node_element) continue;
    if (isElement(child, "attributes"))
      readClass(child, document);
    else if (isElement(child, "nodes"))
      readNodes(child, document);
    else if (isElement(child, "edges"))
      readEdges(child, document);
    else
      document.gexf.graphOther += source.markupOf(child);
  }
}

void GexfElementReader::readClass(const pugi::xml_node& declarations, GraphDocument& document) {
  GexfAttributeClass attributeClass;
  for (const pugi::xml_attribute& attribute : declarations.attributes())
    attributeClass.attributes.emplace_back(attribute.name(), attribute.value());
  const std::string_view kind = declarations.attribute("class").value();
  if (kind != "node" && kind != "edge")
    fail(declarations, "<attributes> of class \"" + std::string(kind) + "\", not node or edge");
  attributeClass.forEdges = kind == "edge";
  const bool dynamic = std::string_view(declarations.attribute("mode").value()) == "dynamic";
  if (dynamic)
    source.note(dynamicParts, source.absolute(declarations), "<attributes mode=\"dynamic\">");
  const Domain domain = attributeClass.forEdges ? Domain::Edge : Domain::Node;
  const int side = sideOf(domain);
  const std::size_t classIndex = document.gexf.classes.size();
  document.gexf.classes.push_back(std::move(attributeClass));
  for (const pugi::xml_node& element : declarations.children()) {
    if (element.type() != pugi::node_element) continue;
    if (!isElement(element, "attribute")) {
      document.gexf.classes[classIndex].otherMarkup += source.markupOf(element);
      continue;
    }
    const std::string id = element.attribute("id").value();
    if (id.empty()) fail(element, "an <attribute> without an id");
    for (const Declared& other : declared[side])
      if (other.id == id)
        fail(element, "a second " + std::string(kind) + " attribute \"" + id + "\"");
    const std::string type =
        element.attribute("type") ? element.attribute("type").value() : "string";
    AttributeColumn column;
    column.name = element.attribute("title") ? element.attribute("title").value() : id;
    if (document.findColumn(domain, column.name) != nullptr) column.name += " (" + id + ")";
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
        fail(child, "the default of attribute \"" + id + "\" is markup");
      double number = 0;
      if (isNumericGexfType(type) && !readNumberText(text, number))
        fail(child, "the default \"" + text + "\" of attribute \"" + id + "\" is not a number");
      column.defaultText = text;
    }
    const std::size_t index = addColumn(domain, std::move(column), document);
    declared[side].push_back({id, index, type, dynamic});
  }
}

std::size_t GexfElementReader::addColumn(Domain domain, AttributeColumn column,
                                         GraphDocument& document) {
  std::vector<AttributeColumn>& columns = document.columns(domain);
  const std::size_t count = expected[sideOf(domain)];
  column.text.reserve(count);
  column.present.reserve(count);
  pending[sideOf(domain)].emplace_back();
  if (column.kind == AttributeKind::Number) pending[sideOf(domain)].back().numbers.reserve(count);
  columns.push_back(std::move(column));
  return columns.size() - 1;
}

void GexfElementReader::reserveColumns(Domain domain, GraphDocument& document) {
  const std::size_t count = expected[sideOf(domain)];
  std::vector<AttributeColumn>& columns = document.columns(domain);
  for (std::size_t index = 0; index < columns.size(); ++index) {
    columns[index].text.reserve(count);
    columns[index].present.reserve(count);
    if (columns[index].kind == AttributeKind::Number)
      pending[sideOf(domain)][index].numbers.reserve(count);
  }
}

std::size_t GexfElementReader::placedColumn(Domain domain, GexfPlace place,
                                            std::string_view xmlName, const std::string& preferred,
                                            AttributeKind kind, GraphDocument& document) {
  std::vector<Placed>& known = placed[sideOf(domain)];
  for (const Placed& candidate : known)
    if (candidate.place == place && candidate.xmlName == xmlName) return candidate.column;
  AttributeColumn column;
  column.name = preferred;
  // Another column of that name, a declared attribute say: this one is named as the file names it.
  if (document.findColumn(domain, column.name) != nullptr) {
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

void GexfElementReader::setValue(Domain domain, std::size_t index, unsigned int id,
                                 std::string_view text, const pugi::xml_node& element,
                                 GraphDocument& document) {
  AttributeColumn& column = document.columns(domain)[index];
  if (column.text.size() <= id) {
    column.text.resize(id + 1);
    column.present.resize(id + 1, false);
  }
  source.checkSize(element, text.size());
  column.text[id].assign(text);
  column.present[id] = true;
  if (column.kind != AttributeKind::Number) return;
  Pending& values = pending[sideOf(domain)][index];
  if (values.numbers.size() <= id) values.numbers.resize(id + 1, 0.0);
  if (!readNumberText(text, values.numbers[id]))
    fail(element, "the value \"" + std::string(text) + "\" of " + column.name + " is not a number");
}

void GexfElementReader::appendMarkup(Domain domain, std::size_t index, unsigned int id,
                                     std::string_view markup, GraphDocument& document) {
  AttributeColumn& column = document.columns(domain)[index];
  if (column.text.size() <= id) {
    column.text.resize(id + 1);
    column.present.resize(id + 1, false);
  }
  column.text[id] += markup;
  column.present[id] = true;
}

void GexfElementReader::keepAsMarkup(Domain domain, Declared& attribute, GraphDocument& document) {
  AttributeColumn& column = document.columns(domain)[attribute.column];
  attribute.dynamic = true;
  column.kind = AttributeKind::Text;
  column.markup = true;
  column.gexf.place = GexfPlace::Markup;
  pending[sideOf(domain)][attribute.column].numbers = {};
  // The values read so far, as the <attvalue> each came from.
  pugi::xml_document scratch;
  pugi::xml_node value = scratch.append_child("attvalue");
  value.append_attribute("for") = attribute.id.c_str();
  pugi::xml_attribute text = value.append_attribute("value");
  for (std::size_t id = 0; id < column.present.size(); ++id) {
    if (!column.present[id]) continue;
    text = column.text[id].c_str();
    column.text[id] = printedElement(value);
  }
}

void GexfElementReader::readNodes(const pugi::xml_node& nodes, GraphDocument& document) {
  for (const pugi::xml_attribute& attribute : nodes.attributes())
    document.gexf.nodesAttributes.emplace_back(attribute.name(), attribute.value());
  std::size_t count = 0;
  for (pugi::xml_node element = nodes.first_child(); element; element = element.next_sibling())
    ++count;
  expected[nodeSide] = document.nodeIds.size() + count;
  nodeById.reserve(expected[nodeSide]);
  document.nodeIds.reserve(expected[nodeSide]);
  reserveColumns(Domain::Node, document);
  for (const pugi::xml_node& element : nodes.children()) {
    if (element.type() != pugi::node_element) continue;
    if (!isElement(element, "node"))
      fail(element, std::string("<") + element.name() + "> in <nodes>");
    const pugi::xml_attribute name = element.attribute("id");
    if (!name) fail(element, "a <node> without an id");
    if (document.nodeIds.size() >= UINT_MAX - 1) fail(element, "too many nodes");
    const unsigned int id = static_cast<unsigned int>(document.nodeIds.size());
    const std::string_view text = name.value();
    source.checkSize(element, text.size());
    if (!nodeById.insert(text, id))
      fail(element, "a second node with the id \"" + std::string(text) + "\"");
    document.nodeIds.emplace_back(text);
    readElement(element, Domain::Node, id, document);
  }
}

void GexfElementReader::readEdges(const pugi::xml_node& edges, GraphDocument& document) {
  for (const pugi::xml_attribute& attribute : edges.attributes())
    document.gexf.edgesAttributes.emplace_back(attribute.name(), attribute.value());
  // A batch of edges at a time: the index's slots for their ends fetched first, then the long
  // names those slots hold, then each edge read, so that the lookups wait on memory together.
  std::size_t all = 0;
  for (pugi::xml_node element = edges.first_child(); element; element = element.next_sibling())
    ++all;
  expected[edgeSide] = edgeEnds.size() + all;
  edgeEnds.reserve(expected[edgeSide]);
  reserveColumns(Domain::Edge, document);
  constexpr std::size_t batch = 32;
  pugi::xml_node elements[batch];
  std::string_view names[batch][2];
  std::uint64_t hashes[batch][2];
  pugi::xml_node next = edges.first_child();
  while (next) {
    std::size_t count = 0;
    for (; next && count < batch; next = next.next_sibling()) {
      if (next.type() != pugi::node_element) continue;
      elements[count] = next;
      for (int end = 0; end < 2; ++end) {
        names[count][end] = next.attribute(end == 0 ? "source" : "target").value();
        hashes[count][end] = NameIndex::hashOf(names[count][end]);
        nodeById.fetchSlot(names[count][end], hashes[count][end]);
      }
      ++count;
    }
    for (std::size_t at = 0; at < count; ++at)
      for (int end = 0; end < 2; ++end) nodeById.fetchName(names[at][end], hashes[at][end]);
    for (std::size_t at = 0; at < count; ++at)
      readEdge(elements[at], names[at], hashes[at], document);
  }
}

void GexfElementReader::readEdge(const pugi::xml_node& element, const std::string_view* names,
                                 const std::uint64_t* hashes, GraphDocument& document) {
  if (!isElement(element, "edge"))
    fail(element, std::string("<") + element.name() + "> in <edges>");
  if (edgeEnds.size() >= UINT_MAX - 1) fail(element, "too many edges");
  const unsigned int id = static_cast<unsigned int>(edgeEnds.size());
  unsigned int ends[2] = {UINT_MAX, UINT_MAX};
  for (int end = 0; end < 2; ++end) {
    if (!element.attribute(end == 0 ? "source" : "target"))
      fail(element, std::string("an <edge> without a ") + (end == 0 ? "source" : "target"));
    ends[end] = nodeById.find(names[end], hashes[end]);
    if (ends[end] == UINT_MAX) {
      source.checkSize(element, names[end].size());
      laterEnds.push_back({id, end == 1, std::string(names[end]), source.absolute(element)});
    }
  }
  edgeEnds.emplace_back(grv::node(ends[0]), grv::node(ends[1]));
  const pugi::xml_attribute name = element.attribute("id");
  if (name) {
    // Names are stored from the first edge that has one.
    document.edgeIds.resize(id + 1);
    document.edgeIds.back() = name.value();
    source.checkSize(element, document.edgeIds.back().size());
  }
  const std::string_view type = element.attribute("type").value();
  if (!type.empty() && type != defaultEdgeType)
    source.note(mixedEdges, source.absolute(element),
                "edge " + std::to_string(id + 1) + " of type \"" + std::string(type) + "\"");
  readElement(element, Domain::Edge, id, document);
}

void GexfElementReader::readElement(const pugi::xml_node& element, Domain domain, unsigned int id,
                                    GraphDocument& document) {
  const bool edge = domain == Domain::Edge;
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    const std::string_view name = attribute.name();
    if (name == "id" || (edge && (name == "source" || name == "target"))) continue;
    if (isTimeAttribute(name))
      source.note(dynamicParts, source.absolute(element), "the attribute " + std::string(name));
    const AttributeKind kind =
        edge && name == "weight" ? AttributeKind::Number : AttributeKind::Text;
    const std::size_t column =
        placedColumn(domain, GexfPlace::Xml, name, std::string(name), kind, document);
    setValue(domain, column, id, attribute.value(), element, document);
  }
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view full = child.name();
    const std::string_view name = localName(child.name());
    if (name == "attvalues") {
      readAttvalues(child, domain, id, document);
    } else if (full.size() == document.gexf.vizPrefix.size() + 1 + name.size() &&
               full.compare(0, document.gexf.vizPrefix.size(), document.gexf.vizPrefix) == 0) {
      readViz(child, name, domain, id, document);
    } else if (name == "nodes" || name == "edges") {
      fail(child, "nodes inside a node (a hierarchical graph) are not supported");
    } else {
      if (name == "spells") source.note(dynamicParts, source.absolute(child), "<spells>");
      const std::size_t column = placedColumn(domain, GexfPlace::Markup, full, std::string(full),
                                              AttributeKind::Text, document);
      appendMarkup(domain, column, id, source.markupOf(child), document);
    }
  }
}

void GexfElementReader::readAttvalues(const pugi::xml_node& attvalues, Domain domain,
                                      unsigned int id, GraphDocument& document) {
  const int side = sideOf(domain);
  std::vector<Declared>& attributes = declared[side];
  for (const pugi::xml_node& value : attvalues.children()) {
    if (value.type() != pugi::node_element) continue;
    if (!isElement(value, "attvalue"))
      fail(value, std::string("<") + value.name() + "> in <attvalues>");
    // GEXF 1.1 names the attribute with `id`, later versions with `for`.
    pugi::xml_attribute which = value.attribute("for");
    if (!which) which = value.attribute("id");
    if (!which) fail(value, "an <attvalue> without for");
    const std::string_view wanted = which.value();
    // Files give the values in the order of the declarations: look there first.
    std::size_t& next = nextDeclared[side];
    std::size_t found = attributes.size();
    for (std::size_t step = 0; step < attributes.size(); ++step) {
      const std::size_t at = (next + step) % attributes.size();
      if (attributes[at].id == wanted) {
        found = at;
        break;
      }
    }
    if (found == attributes.size())
      fail(value, "<attvalue> names the undeclared " +
                      std::string(side == nodeSide ? "node" : "edge") + " attribute \"" +
                      std::string(wanted) + "\"");
    next = found + 1;
    Declared& attribute = attributes[found];
    const pugi::xml_attribute text = value.attribute("value");
    if (!text) fail(value, "an <attvalue> without a value");
    bool timed = false;
    for (const pugi::xml_attribute& other : value.attributes())
      timed = timed || isTimeAttribute(other.name());
    const AttributeColumn& column = document.columns(domain)[attribute.column];
    const bool second = id < column.present.size() && column.present[id];
    if (!attribute.dynamic && (timed || second)) {
      source.note(dynamicParts, source.absolute(value),
                  "values in time of attribute \"" + attribute.id + "\"");
      keepAsMarkup(domain, attribute, document);
    }
    if (attribute.dynamic) {
      const AttributeColumn& kept = document.columns(domain)[attribute.column];
      // One value in time to a line, as they are written.
      if (id < kept.present.size() && kept.present[id])
        appendMarkup(domain, attribute.column, id, "\n          ", document);
      appendMarkup(domain, attribute.column, id, source.markupOf(value), document);
    } else
      setValue(domain, attribute.column, id, text.value(), value, document);
  }
}

void GexfElementReader::readViz(const pugi::xml_node& viz, std::string_view name, Domain domain,
                                unsigned int id, GraphDocument& document) {
  if (name == "color") {
    readColour(viz, domain, id, document);
    return;
  }
  if (name == "position") {
    const GexfPlace places[] = {GexfPlace::VizX, GexfPlace::VizY, GexfPlace::VizZ};
    const char* axes[] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
      const pugi::xml_attribute value = viz.attribute(axes[axis]);
      if (!value) continue;
      setValue(domain,
               placedColumn(domain, places[axis], axes[axis], axes[axis], AttributeKind::Number,
                            document),
               id, value.value(), viz, document);
    }
    return;
  }
  if ((name == "size" || name == "thickness") && viz.attribute("value") &&
      std::next(viz.attributes_begin()) == viz.attributes_end()) {
    const GexfPlace place = name == "size" ? GexfPlace::VizSize : GexfPlace::VizThickness;
    setValue(domain,
             placedColumn(domain, place, name, std::string(name), AttributeKind::Number, document),
             id, viz.attribute("value").value(), viz, document);
    return;
  }
  // A shape, or what another namespace adds: kept as it was written.
  const std::string full = viz.name();
  const std::size_t column =
      placedColumn(domain, GexfPlace::Markup, full, full, AttributeKind::Text, document);
  appendMarkup(domain, column, id, source.markupOf(viz), document);
}

void GexfElementReader::readColour(const pugi::xml_node& viz, Domain domain, unsigned int id,
                                   GraphDocument& document) {
  grv::Color colour(0, 0, 0, 255);
  const pugi::xml_attribute hex = viz.attribute("hex");
  if (hex) {
    std::string text = hex.value();
    if (text.size() == 6 || text.size() == 8) text.insert(0, "#");
    if (!grv::Color::fromHex(text, colour))
      fail(viz, "viz:color hex=\"" + std::string(hex.value()) + "\" is not #rrggbb");
  } else {
    const char* channels[] = {"r", "g", "b"};
    unsigned char values[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
      if (!readChannel(viz.attribute(channels[k]).value(), values[k]))
        fail(viz, std::string("viz:color ") + channels[k] + "=\"" +
                      viz.attribute(channels[k]).value() +
                      "\" is not a whole number from 0 to 255");
    colour = grv::Color(values[0], values[1], values[2], 255);
  }
  const pugi::xml_attribute alpha = viz.attribute("a");
  if (alpha) {
    double value = 0;
    if (!readNumberText(alpha.value(), value) || !(value >= 0 && value <= 1))
      fail(viz, "viz:color a=\"" + std::string(alpha.value()) + "\" is not a number from 0 to 1");
    colour[3] = static_cast<unsigned char>(value * 255 + 0.5);
  }
  const std::size_t index =
      placedColumn(domain, GexfPlace::VizColor, "color", "color", AttributeKind::Colour, document);
  setValue(domain, index, id, colour.toHex(), viz, document);
  AttributeColumn& column = document.columns(domain)[index];
  if (column.gexf.alpha.size() <= id) column.gexf.alpha.resize(id + 1);
  column.gexf.alpha[id] = alpha ? alpha.value() : "";
}

// Once every element is read: the ends that named no node declared before them (a node of its
// own when none is declared at all), the graph's nodes and edges, and the properties.
void GexfElementReader::finish(GraphDocument& document) {
  for (const LaterEnd& later : laterEnds) {
    unsigned int node = nodeById.find(later.name);
    if (node == UINT_MAX) {
      if (document.nodeIds.size() >= UINT_MAX - 1)
        throw ReadFailure{source.name() + ": too many nodes"};
      node = static_cast<unsigned int>(document.nodeIds.size());
      document.nodeIds.push_back(later.name);
      nodeById.insert(later.name, node);
      source.note(undeclaredNodes, later.offset, "\"" + later.name + "\"");
    }
    (later.target ? edgeEnds[later.edge].second : edgeEnds[later.edge].first) = grv::node(node);
  }
  if (!document.edgeIds.empty()) document.edgeIds.resize(edgeEnds.size());
  grv::Graph& graph = document.graph();
  graph.addNodes(static_cast<unsigned int>(document.nodeIds.size()));
  graph.addEdges(edgeEnds);
  makeProperties(Domain::Node, document);
  makeProperties(Domain::Edge, document);
  // A mixed graph keeps each edge's type; the framework's graph has one direction for all.
  if (mixedEdges.count != 0 && !document.directed) document.directed = true;
  source.warn(document, undeclaredNodes,
              "edges name nodes that the file does not declare: they are added as nodes", "node");
  source.warn(document, mixedEdges,
              std::string("edges of another type than the graph's ") + defaultEdgeType +
                  " (a mixed graph): each keeps its type, and the graph is read as directed",
              "edge");
  source.warn(document, dynamicParts,
              "the graph is dynamic: its times (spells, start and end, values in time) are kept "
              "as read, and the run sees the graph as a whole",
              "part");
}

void GexfElementReader::makeProperties(Domain domain, GraphDocument& document) {
  grv::Graph& graph = document.graph();
  const std::size_t count = domain == Domain::Node ? document.nodeIds.size() : edgeEnds.size();
  std::vector<AttributeColumn>& columns = document.columns(domain);
  for (std::size_t index = 0; index < columns.size(); ++index) {
    AttributeColumn& column = columns[index];
    column.text.resize(count);
    column.present.resize(count, false);
    if (column.gexf.place == GexfPlace::VizColor) column.gexf.alpha.resize(count);
    std::vector<double>& numbers = pending[sideOf(domain)][index].numbers;
    if (column.kind == AttributeKind::Number) {
      auto* property = graph.getLocalProperty<grv::DoubleProperty>(column.name);
      if (property == nullptr) {
        column.kind = AttributeKind::Text;
        continue;
      }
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
