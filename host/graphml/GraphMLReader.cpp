#include "GraphMLReader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <pugixml.hpp>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PropertyTypes.h>

#include "files/InputFile.h"
#include "files/Progress.h"
#include "graphml/XmlText.h"

namespace grvhost {

namespace {

struct ReadFailure {
  std::string message;
};

std::string_view localName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon == nullptr ? std::string_view(name) : std::string_view(colon + 1);
}

bool isElement(const pugi::xml_node& node, std::string_view name) {
  return node.type() == pugi::node_element && localName(node.name()) == name;
}

bool isNumericType(const std::string& type) {
  return type == "int" || type == "long" || type == "float" || type == "double";
}

bool parseInteger(std::string_view text, double& value) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  text = text.substr(first, last - first + 1);
  if (text.size() > 1 && text[0] == '+') text.remove_prefix(1);
  long long parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = static_cast<double>(parsed);
  return true;
}

bool parseNumber(const std::string& type, const std::string& text, double& value) {
  if (type == "int" || type == "long") return parseInteger(text, value);
  return grv::DoubleType::fromString(value, text);
}

// Node ids to node indexes: open addressing over one flat array holding each slot's hash and
// index, with the names themselves in `names`. A million lookups of random names cost one or two
// cache misses each instead of the three or four of a node-based map.
class NodeIndex {
 public:
  explicit NodeIndex(const std::vector<std::string>& names) : names(names) {}
  void reserve(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    slots.assign(capacity, 0);
    mask = capacity - 1;
  }
  // False when the name is already there.
  bool insert(std::string_view name, unsigned int index) {
    const std::uint64_t hash = hashOf(name);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) {
        slots[slot] = (hash & hashBits) | (std::uint64_t(index) + 1);
        return true;
      }
      if (matches(slots[slot], hash, name)) return false;
    }
  }
  // The index of the name, or UINT_MAX.
  unsigned int find(std::string_view name) const {
    const std::uint64_t hash = hashOf(name);
    for (std::size_t slot = hash & mask; slots[slot] != 0; slot = (slot + 1) & mask)
      if (matches(slots[slot], hash, name))
        return static_cast<unsigned int>((slots[slot] & indexBits) - 1);
    return UINT_MAX;
  }

 private:
  static constexpr std::uint64_t indexBits = 0xffffffffu;
  static constexpr std::uint64_t hashBits = ~indexBits;
  static std::uint64_t hashOf(std::string_view name) {
    const std::uint64_t hash = std::hash<std::string_view>()(name);
    // The slot comes from the low bits, the check from the high ones: mix so both vary.
    return hash ^ (hash << 32);
  }
  bool matches(std::uint64_t entry, std::uint64_t hash, std::string_view name) const {
    return (entry & hashBits) == (hash & hashBits) && names[(entry & indexBits) - 1] == name;
  }

  const std::vector<std::string>& names;
  std::vector<std::uint64_t> slots;
  std::size_t mask = 0;
};

// One key as the reader uses it: where its node, edge and graph values go.
struct KeyUse {
  std::size_t keyIndex;
  std::string name;
  std::string type;
  bool forNode = false;
  bool forEdge = false;
  bool forGraph = false;
  int nodeColumn = -1;
  int edgeColumn = -1;
  // Which of its column's keys this is.
  unsigned char nodeChoice = 0;
  unsigned char edgeChoice = 0;
  pugi::xml_node element;
};

// Numbers read for one column, by element id, until the property is made.
struct PendingColumn {
  std::vector<double> numbers;
  bool numericKeys = true;
  bool stringKeys = true;
  bool allColours = true;
  bool anyValue = false;
};

class GraphMLParser {
 public:
  GraphMLParser(const char* data, std::size_t size, const std::string& displayName,
                GraphDocument& document)
      : data(data), size(size), displayName(displayName), nodeById(document.nodeIds) {}

  void parse(GraphDocument& document);

 private:
  [[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) const {
    throw ReadFailure{displayName + ":" + std::to_string(lineOf(node.offset_debug())) + ": " +
                      what};
  }
  std::size_t lineOf(std::ptrdiff_t offset) const {
    if (offset < 0) offset = 0;
    const std::size_t end = std::min(static_cast<std::size_t>(offset), size);
    return 1 + static_cast<std::size_t>(std::count(data, data + end, '\n'));
  }
  void readKeys(const pugi::xml_node& root, GraphDocument& document);
  void addColumn(GraphDocument& document, Domain domain, KeyUse& use, std::size_t count);
  void readNodes(const std::vector<pugi::xml_node>& elements, GraphDocument& document);
  void readEdges(const std::vector<pugi::xml_node>& elements, GraphDocument& document);
  void readData(const pugi::xml_node& owner, Domain domain, unsigned int id,
                GraphDocument& document);
  void readGraphData(const std::vector<pugi::xml_node>& elements, GraphDocument& document);
  void makeProperties(GraphDocument& document, Domain domain);

  const char* data;
  std::size_t size;
  const std::string& displayName;
  std::vector<KeyUse> keys;
  std::unordered_map<std::string_view, std::size_t> keyById;
  std::vector<PendingColumn> pendingNodes;
  std::vector<PendingColumn> pendingEdges;
  NodeIndex nodeById;
};

void GraphMLParser::parse(GraphDocument& document) {
  pugi::xml_document xml;
  Progress::announceLarge("parsing " + displayName, size);
  const pugi::xml_parse_result parsed = xml.load_buffer(data, size);
  if (!parsed) {
    const std::size_t offset = std::min(static_cast<std::size_t>(parsed.offset), size);
    const std::size_t lineStart =
        std::string_view(data, offset).find_last_of('\n') == std::string_view::npos
            ? 0
            : std::string_view(data, offset).find_last_of('\n') + 1;
    throw ReadFailure{displayName + ":" + std::to_string(lineOf(parsed.offset)) + ":" +
                      std::to_string(offset - lineStart + 1) +
                      ": malformed XML: " + parsed.description()};
  }
  const pugi::xml_node root = xml.document_element();
  if (!isElement(root, "graphml"))
    fail(root, std::string("not a GraphML document: the root element is <") + root.name() + ">");
  for (const pugi::xml_attribute& attribute : root.attributes())
    document.graphml.rootAttributes.emplace_back(attribute.name(), attribute.value());

  readKeys(root, document);

  pugi::xml_node graphElement;
  for (const pugi::xml_node& child : root.children()) {
    if (isElement(child, "data")) {
      GraphMLDocumentFields::RootData rootData;
      rootData.keyId = child.attribute("key").value();
      rootData.markup = readXmlContent(child, rootData.value);
      document.graphml.rootData.push_back(std::move(rootData));
    }
    if (!isElement(child, "graph")) continue;
    if (graphElement) fail(child, "a second <graph>: only one graph per file is supported");
    graphElement = child;
  }
  if (!graphElement) fail(root, "no <graph> element");
  document.graphId = graphElement.attribute("id").value();
  const std::string edgeDefault = graphElement.attribute("edgedefault").value();
  if (edgeDefault == "undirected")
    document.directed = false;
  else if (edgeDefault.empty() || edgeDefault == "directed")
    document.directed = true;
  else
    fail(graphElement, "edgedefault is \"" + edgeDefault + "\", not directed or undirected");

  std::vector<pugi::xml_node> nodeElements;
  std::vector<pugi::xml_node> edgeElements;
  std::vector<pugi::xml_node> dataElements;
  for (const pugi::xml_node& child : graphElement.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = localName(child.name());
    if (name == "node")
      nodeElements.push_back(child);
    else if (name == "edge")
      edgeElements.push_back(child);
    else if (name == "data")
      dataElements.push_back(child);
    else if (name == "hyperedge")
      fail(child, "hyperedges are not supported");
    else
      document.graphml.graphOtherMarkup += printedElement(child);
  }
  readNodes(nodeElements, document);
  readEdges(edgeElements, document);
  readGraphData(dataElements, document);
  makeProperties(document, Domain::Node);
  makeProperties(document, Domain::Edge);
}

void GraphMLParser::readKeys(const pugi::xml_node& root, GraphDocument& document) {
  for (const pugi::xml_node& element : root.children()) {
    if (!isElement(element, "key")) continue;
    GraphMLKey key;
    key.id = element.attribute("id").value();
    if (key.id.empty()) fail(element, "a <key> without an id");
    key.domain = element.attribute("for") ? element.attribute("for").value() : "all";
    for (const pugi::xml_attribute& attribute : element.attributes())
      key.attributes.emplace_back(attribute.name(), attribute.value());
    KeyUse use;
    use.keyIndex = document.graphml.keys.size();
    use.name = element.attribute("attr.name") ? element.attribute("attr.name").value() : key.id;
    use.type = element.attribute("attr.type") ? element.attribute("attr.type").value() : "string";
    use.element = element;
    if (!isNumericType(use.type) && use.type != "string" && use.type != "boolean")
      fail(element, "key \"" + key.id + "\" has the unknown attr.type \"" + use.type + "\"");
    use.forNode = key.domain == "node" || key.domain == "all";
    use.forEdge = key.domain == "edge" || key.domain == "all";
    use.forGraph = key.domain == "graph" || key.domain == "all";
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() == pugi::node_element && !isElement(child, "default"))
        key.otherMarkup += printedElement(child);
      if (isElement(child, "default")) {
        std::string text;
        if (readXmlContent(child, text))
          fail(child, "the default of key \"" + key.id + "\" is markup");
        double number = 0;
        if (isNumericType(use.type) && !parseNumber(use.type, text, number))
          fail(child, "the default \"" + text + "\" of key \"" + key.id + "\" is not " +
                          (use.type == "int" || use.type == "long" ? "an integer" : "a number"));
        key.defaultText = text;
      }
    }
    if (!keyById.emplace(element.attribute("id").value(), keys.size()).second)
      fail(element, "a second key with the id \"" + key.id + "\"");
    document.graphml.keys.push_back(std::move(key));
    keys.push_back(std::move(use));
  }
}

void GraphMLParser::addColumn(GraphDocument& document, Domain domain, KeyUse& use,
                              std::size_t count) {
  std::vector<AttributeColumn>& columns = document.columns(domain);
  std::vector<PendingColumn>& pendings = domain == Domain::Node ? pendingNodes : pendingEdges;
  const std::string& keyId = document.graphml.keys[use.keyIndex].id;
  int& columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
  for (std::size_t index = 0; index < columns.size(); ++index) {
    AttributeColumn& existing = columns[index];
    if (existing.name != use.name) continue;
    // Another key of the same name: its values go into the same column.
    if (existing.graphml.keyIds.size() > UCHAR_MAX)
      fail(use.element, "too many keys named \"" + use.name + "\"");
    if (existing.graphml.keyChoice.empty()) existing.graphml.keyChoice.assign(count, 0);
    (domain == Domain::Node ? use.nodeChoice : use.edgeChoice) =
        static_cast<unsigned char>(existing.graphml.keyIds.size());
    existing.graphml.keyIds.push_back(keyId);
    PendingColumn& pending = pendings[index];
    if (isNumericType(use.type) && isNumericType(existing.graphml.declaredType)) {
      if (existing.graphml.declaredType != use.type) existing.graphml.declaredType = "double";
    } else {
      pending.numericKeys = false;
    }
    pending.stringKeys = pending.stringKeys && use.type == "string";
    if (isNumericType(use.type) && pending.numbers.empty()) pending.numbers.assign(count, 0.0);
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
  columns.push_back(std::move(column));
  PendingColumn pending;
  pending.numericKeys = isNumericType(use.type);
  pending.stringKeys = use.type == "string";
  if (pending.numericKeys) pending.numbers.assign(count, 0.0);
  pendings.push_back(std::move(pending));
}

void GraphMLParser::readNodes(const std::vector<pugi::xml_node>& elements,
                              GraphDocument& document) {
  const std::size_t count = elements.size();
  if (count >= UINT_MAX) fail(elements.back(), "too many nodes");
  for (KeyUse& use : keys)
    if (use.forNode) addColumn(document, Domain::Node, use, count);
  grv::Graph& graph = document.graph();
  graph.addNodes(static_cast<unsigned int>(count));
  document.nodeIds.reserve(count);
  nodeById.reserve(count);
  Progress progress("reading nodes", count);
  for (unsigned int id = 0; id < count; ++id) {
    const pugi::xml_node& element = elements[id];
    const pugi::xml_attribute name = element.attribute("id");
    if (!name) fail(element, "a <node> without an id");
    document.nodeIds.emplace_back(name.value());
    if (!nodeById.insert(document.nodeIds.back(), id))
      fail(element, std::string("a second node with the id \"") + name.value() + "\"");
    readData(element, Domain::Node, id, document);
    progress.advance(id + 1);
  }
}

void GraphMLParser::readEdges(const std::vector<pugi::xml_node>& elements,
                              GraphDocument& document) {
  const std::size_t count = elements.size();
  if (count >= UINT_MAX) fail(elements.back(), "too many edges");
  for (KeyUse& use : keys)
    if (use.forEdge) addColumn(document, Domain::Edge, use, count);
  grv::Graph& graph = document.graph();
  graph.reserveEdges(static_cast<unsigned int>(count));
  document.edgeIds.reserve(count);
  Progress progress("reading edges", count);
  for (unsigned int id = 0; id < count; ++id) {
    const pugi::xml_node& element = elements[id];
    grv::node ends[2];
    const char* roles[2] = {"source", "target"};
    for (int end = 0; end < 2; ++end) {
      const pugi::xml_attribute name = element.attribute(roles[end]);
      if (!name) fail(element, std::string("an <edge> without a ") + roles[end]);
      const unsigned int found = nodeById.find(name.value());
      if (found == UINT_MAX)
        fail(element, std::string("the edge's ") + roles[end] + " \"" + name.value() +
                          "\" is not a node of the graph");
      ends[end] = grv::node(found);
    }
    graph.addEdge(ends[0], ends[1]);
    document.edgeIds.emplace_back(element.attribute("id").value());
    readData(element, Domain::Edge, id, document);
    progress.advance(id + 1);
  }
}

void GraphMLParser::readData(const pugi::xml_node& owner, Domain domain, unsigned int id,
                             GraphDocument& document) {
  const char* what = domain == Domain::Node ? "node" : "edge";
  for (const pugi::xml_node& element : owner.children()) {
    if (element.type() != pugi::node_element) continue;
    const std::string_view name = localName(element.name());
    if (name == "graph") fail(element, "nested graphs are not supported");
    if (name == "port") fail(element, "ports are not supported");
    if (name != "data") continue;
    const pugi::xml_attribute keyName = element.attribute("key");
    if (!keyName) fail(element, "a <data> without a key");
    const auto found = keyById.find(keyName.value());
    if (found == keyById.end())
      fail(element, std::string("<data> names the undeclared key \"") + keyName.value() + "\"");
    const KeyUse& use = keys[found->second];
    const int columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
    if (columnIndex < 0)
      fail(element,
           std::string("key \"") + keyName.value() + "\" is not declared for " + what + "s");
    AttributeColumn& column = document.columns(domain)[columnIndex];
    PendingColumn& pending = (domain == Domain::Node ? pendingNodes : pendingEdges)[columnIndex];
    if (column.present[id])
      fail(element,
           std::string("a second value of key \"") + keyName.value() + "\" on one " + what);
    std::string& text = column.text[id];
    const bool markup = readXmlContent(element, text);
    column.present[id] = true;
    if (!column.graphml.keyChoice.empty())
      column.graphml.keyChoice[id] = domain == Domain::Node ? use.nodeChoice : use.edgeChoice;
    pending.anyValue = true;
    if (markup) {
      if (isNumericType(use.type))
        fail(element,
             "the value of numeric key \"" + std::string(keyName.value()) + "\" is markup");
      column.markup = true;
      pending.allColours = false;
    } else if (isNumericType(use.type)) {
      if (!parseNumber(use.type, text, pending.numbers[id]))
        fail(element, "the value \"" + text + "\" of key \"" + std::string(keyName.value()) +
                          "\" (" + use.name + ") is not " +
                          (use.type == "int" || use.type == "long" ? "an integer" : "a number"));
    } else if (pending.allColours) {
      grv::Color colour;
      pending.allColours = grv::Color::fromHex(text, colour);
    }
  }
}

void GraphMLParser::readGraphData(const std::vector<pugi::xml_node>& elements,
                                  GraphDocument& document) {
  for (const pugi::xml_node& element : elements) {
    const pugi::xml_attribute keyName = element.attribute("key");
    const auto found = keyById.find(keyName.value());
    if (!keyName || found == keyById.end())
      fail(element, std::string("<data> names the undeclared key \"") + keyName.value() + "\"");
    if (!keys[found->second].forGraph)
      fail(element, std::string("key \"") + keyName.value() + "\" is not declared for graphs");
    GraphAttribute attribute;
    attribute.name = keys[found->second].name;
    attribute.graphml.keyId = keyName.value();
    attribute.markup = readXmlContent(element, attribute.value);
    document.graphAttributes.push_back(std::move(attribute));
  }
}

void GraphMLParser::makeProperties(GraphDocument& document, Domain domain) {
  grv::Graph& graph = document.graph();
  std::vector<AttributeColumn>& columns = document.columns(domain);
  std::vector<PendingColumn>& pendings = domain == Domain::Node ? pendingNodes : pendingEdges;
  for (std::size_t index = 0; index < columns.size(); ++index) {
    AttributeColumn& column = columns[index];
    PendingColumn& pending = pendings[index];
    if (pending.numericKeys) {
      column.kind = AttributeKind::Number;
    } else if (pending.stringKeys && !column.markup && pending.allColours &&
               (pending.anyValue || column.defaultText)) {
      grv::Color colour;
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
      if (column.defaultText)
        parseNumber(column.graphml.declaredType, *column.defaultText, fallback);
      if (domain == Domain::Node)
        property->setAllNodeValue(fallback);
      else
        property->setAllEdgeValue(fallback);
      for (unsigned int id = 0; id < column.present.size(); ++id) {
        if (!column.present[id]) continue;
        if (domain == Domain::Node)
          property->setNodeValue(grv::node(id), pending.numbers[id]);
        else
          property->setEdgeValue(grv::edge(id), pending.numbers[id]);
      }
    } else if (column.kind == AttributeKind::Colour) {
      auto* property = graph.getLocalProperty<grv::ColorProperty>(column.name);
      if (property == nullptr) {
        column.kind = AttributeKind::Text;
        continue;
      }
      grv::Color colour = grv::ColorType::defaultValue();
      if (column.defaultText) grv::Color::fromHex(*column.defaultText, colour);
      if (domain == Domain::Node)
        property->setAllNodeValue(colour);
      else
        property->setAllEdgeValue(colour);
      for (unsigned int id = 0; id < column.present.size(); ++id) {
        if (!column.present[id]) continue;
        grv::Color::fromHex(column.text[id], colour);
        if (domain == Domain::Node)
          property->setNodeValue(grv::node(id), colour);
        else
          property->setEdgeValue(grv::edge(id), colour);
      }
    }
    pending.numbers = std::vector<double>();
  }
}

}  // namespace

bool readGraphMLBuffer(const char* data, std::size_t size, const std::string& displayName,
                       GraphDocument& document, std::string& error) {
  GraphDocument read;
  try {
    GraphMLParser(data, size, displayName, read).parse(read);
  } catch (const ReadFailure& failure) {
    error = failure.message;
    return false;
  }
  document = std::move(read);
  return true;
}

bool readGraphMLFile(const std::string& path, GraphDocument& document, std::string& error) {
  std::string contents;
  if (!readWholeFile(path, contents, error)) return false;
  return readGraphMLBuffer(contents.data(), contents.size(), path, document, error);
}

}  // namespace grvhost
