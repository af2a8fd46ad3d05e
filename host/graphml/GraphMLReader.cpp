#include "GraphMLReader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <pugixml.hpp>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PropertyTypes.h>

#include "document/NumberText.h"
#include "document/Utf8Text.h"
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

bool parseNumber(const std::string& type, std::string_view text, double& value) {
  if (type == "int" || type == "long") return parseInteger(text, value);
  return readNumberText(text, value);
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
    if (capacity <= slots.size()) return;
    std::vector<std::uint64_t> old = std::move(slots);
    slots.assign(capacity, 0);
    mask = capacity - 1;
    for (const std::uint64_t entry : old)
      if (entry != 0) place(entry, hashOf(names[(entry & indexBits) - 1]));
  }
  // False when the name is already there.
  bool insert(std::string_view name, unsigned int index) {
    if (2 * (++entries) > slots.size()) reserve(entries);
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
  void place(std::uint64_t entry, std::uint64_t hash) {
    std::size_t slot = hash & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = entry;
  }
  bool matches(std::uint64_t entry, std::uint64_t hash, std::string_view name) const {
    return (entry & hashBits) == (hash & hashBits) && names[(entry & indexBits) - 1] == name;
  }

  const std::vector<std::string>& names;
  std::vector<std::uint64_t> slots;
  std::size_t mask = 0;
  std::size_t entries = 0;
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

// Where a message's line comes from: the text as it was before the parse changed it in place,
// in memory or, for a file, read again from the file (only when there is something to say).
struct LineSource {
  const char* original = nullptr;
  std::size_t size = 0;
  std::string path;

  std::size_t lineOf(std::size_t offset) const { return position(offset).first; }
  // The line and the column (in bytes) of an offset, both from 1.
  std::pair<std::size_t, std::size_t> position(std::size_t offset) const {
    std::size_t lines = 1;
    std::size_t lineStart = 0;
    const auto count = [&](const char* begin, std::size_t length, std::size_t at) {
      for (const char* c = begin;
           (c = static_cast<const char*>(
                std::memchr(c, '\n', static_cast<std::size_t>(begin + length - c)))) != nullptr;
           ++c) {
        ++lines;
        lineStart = at + static_cast<std::size_t>(c - begin) + 1;
      }
    };
    if (original != nullptr) {
      offset = std::min(offset, size);
      count(original, offset, 0);
      return {lines, offset - lineStart + 1};
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    char buffer[1 << 16];
    std::size_t done = 0;
    while (file && done < offset) {
      const std::size_t got =
          std::fread(buffer, 1, std::min(offset - done, sizeof buffer), file.get());
      if (got == 0) break;
      count(buffer, got, done);
      done += got;
    }
    return {lines, offset - lineStart + 1};
  }
};

// A leniency towards what other tools write: said once, at its first place, with how often.
struct Leniency {
  std::size_t count = 0;
  std::ptrdiff_t firstOffset = 0;
  std::string first;
};

class GraphMLParser {
 public:
  GraphMLParser(char* data, std::size_t size, const std::string& displayName,
                const LineSource& lines, const ReadLimits& limits, GraphDocument& document)
      : data(data),
        size(size),
        displayName(displayName),
        lines(lines),
        limits(limits),
        nodeById(document.nodeIds) {}

  void parse(GraphDocument& document);

 private:
  [[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) const {
    throw ReadFailure{displayName + ":" + std::to_string(lineOf(node.offset_debug())) + ": " +
                      what};
  }
  std::size_t lineOf(std::ptrdiff_t offset) const {
    return lines.lineOf(offset < 0 ? 0 : static_cast<std::size_t>(offset));
  }
  void note(Leniency& leniency, const pugi::xml_node& node, std::string first) {
    if (leniency.count++ == 0) {
      leniency.firstOffset = node.offset_debug();
      leniency.first = std::move(first);
    }
  }
  void warn(GraphDocument& document, const Leniency& leniency, const std::string& what,
            const char* unit) const {
    if (leniency.count == 0) return;
    document.warnings.push_back("line " + std::to_string(lineOf(leniency.firstOffset)) + ": " +
                                what + " (" + std::to_string(leniency.count) + " " + unit +
                                (leniency.count == 1 ? "" : "s") + ", first " + leniency.first +
                                ")");
  }
  // The content of a value, within the bounds on its size and on the depth of its markup.
  bool content(const pugi::xml_node& element, std::string& text) const;
  std::string markupOf(const pugi::xml_node& element) const;
  void checkDepth(const pugi::xml_node& element, std::size_t depth) const;
  void checkSize(const pugi::xml_node& element, std::size_t bytes) const;
  void collect(const pugi::xml_node& graphElement, std::size_t depth, bool top,
               GraphDocument& document);
  void readKeys(const pugi::xml_node& root, GraphDocument& document);
  void addColumn(GraphDocument& document, Domain domain, KeyUse& use, std::size_t count);
  void readNodeNames(GraphDocument& document);
  void resolveEdgeEnds(GraphDocument& document);
  void readNodes(GraphDocument& document);
  void readEdges(GraphDocument& document);
  void readData(const pugi::xml_node& owner, Domain domain, unsigned int id,
                GraphDocument& document);
  void readGraphData(GraphDocument& document);
  void makeProperties(GraphDocument& document, Domain domain);

  char* data;
  std::size_t size;
  const std::string& displayName;
  const LineSource& lines;
  const ReadLimits& limits;
  std::vector<KeyUse> keys;
  std::unordered_map<std::string_view, std::size_t> keyById;
  std::vector<PendingColumn> pendingNodes;
  std::vector<PendingColumn> pendingEdges;
  NodeIndex nodeById;
  std::vector<pugi::xml_node> nodeElements;
  std::vector<pugi::xml_node> edgeElements;
  std::vector<pugi::xml_node> dataElements;
  std::vector<std::pair<unsigned int, unsigned int>> edgeEnds;
  Leniency undeclaredNodes;
  Leniency otherKindKeys;
  Leniency nestedGraphs;
};

void GraphMLParser::checkSize(const pugi::xml_node& element, std::size_t bytes) const {
  if (limits.maxValueBytes != 0 && bytes > limits.maxValueBytes)
    fail(element, "a value of " + std::to_string(bytes) + " bytes, more than the limit of " +
                      std::to_string(limits.maxValueBytes) + " (--max-value-bytes)");
}

// Walks the element's subtree without recursion, so that no depth of markup can exhaust the
// stack, and refuses it past the bound.
void GraphMLParser::checkDepth(const pugi::xml_node& element, std::size_t depth) const {
  if (limits.maxDepth == 0) return;
  pugi::xml_node at = element.first_child();
  std::size_t level = depth + 1;
  while (at && at != element) {
    if (at.type() == pugi::node_element && level > limits.maxDepth)
      fail(at, "markup nested " + std::to_string(level) + " levels deep, more than the limit of " +
                   std::to_string(limits.maxDepth) + " (--max-depth)");
    if (at.first_child()) {
      at = at.first_child();
      ++level;
      continue;
    }
    while (at != element && !at.next_sibling()) {
      at = at.parent();
      --level;
    }
    if (at != element) at = at.next_sibling();
  }
}

bool GraphMLParser::content(const pugi::xml_node& element, std::string& text) const {
  // Plain text is kept in the element itself (pugixml's embedded character data).
  if (!element.first_child()) {
    const std::string_view value(element.value());
    checkSize(element, value.size());
    text.assign(value);
    return false;
  }
  checkDepth(element, 1);
  const bool markup = readXmlContent(element, text);
  checkSize(element, text.size());
  return markup;
}

std::string GraphMLParser::markupOf(const pugi::xml_node& element) const {
  checkDepth(element, 1);
  std::string markup = printedElement(element);
  checkSize(element, markup.size());
  return markup;
}

void GraphMLParser::parse(GraphDocument& document) {
  const std::size_t invalid = invalidTextOffset(std::string_view(data, size));
  const unsigned char invalidByte =
      invalid != std::string_view::npos ? static_cast<unsigned char>(data[invalid]) : 0;
  pugi::xml_document xml;
  Progress::announceLarge("parsing " + displayName, size);
  // In place: the file's buffer holds the document's text, read once and never copied.
  const pugi::xml_parse_result parsed = xml.load_buffer_inplace(
      data, size, pugi::parse_default | pugi::parse_embed_pcdata | pugi::parse_doctype);
  // pugixml converts other encodings a file declares; UTF-8 text it takes as it is.
  if (invalid != std::string_view::npos &&
      (parsed.encoding == pugi::encoding_utf8 || parsed.status != pugi::status_ok)) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%02x", invalidByte);
    throw ReadFailure{displayName + ":" + std::to_string(lines.lineOf(invalid)) + ": byte " +
                      std::to_string(invalid + 1) + " (" + shown +
                      ") is not UTF-8 text or is a character XML does not allow"};
  }
  if (!parsed) {
    const auto [line, column] =
        lines.position(std::min(static_cast<std::size_t>(parsed.offset), size));
    throw ReadFailure{displayName + ":" + std::to_string(line) + ":" + std::to_string(column) +
                      ": malformed XML: " + parsed.description()};
  }
  for (const pugi::xml_node& child : xml.children())
    if (child.type() == pugi::node_doctype &&
        std::string_view(child.value()).find("<!ENTITY") != std::string_view::npos)
      document.warnings.push_back("line " + std::to_string(lineOf(child.offset_debug())) +
                                  ": the DOCTYPE declares entities, which are not expanded: "
                                  "references to them stay text");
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
      rootData.markup = content(child, rootData.value);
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

  collect(graphElement, 2, true, document);
  readNodeNames(document);
  resolveEdgeEnds(document);
  readNodes(document);
  readEdges(document);
  readGraphData(document);
  makeProperties(document, Domain::Node);
  makeProperties(document, Domain::Edge);
  warn(document, undeclaredNodes,
       "edges name nodes that the file does not declare: they are added as nodes", "node");
  warn(document, otherKindKeys,
       "keys are used on another kind of element than they are declared for: accepted there",
       "key");
  warn(document, nestedGraphs,
       "nested graphs are flattened: their nodes and edges join the top graph, their own data "
       "are dropped",
       "graph");
}

// The nodes, edges and data of a graph, and of the graphs nested in its nodes and edges, which
// join it: other tools read a file with nested graphs that way.
void GraphMLParser::collect(const pugi::xml_node& graphElement, std::size_t depth, bool top,
                            GraphDocument& document) {
  std::vector<std::pair<pugi::xml_node, std::size_t>> pending{{graphElement, depth}};
  while (!pending.empty()) {
    const auto [graph, level] = pending.back();
    pending.pop_back();
    const bool outer = top && graph == graphElement;
    if (limits.maxDepth != 0 && level > limits.maxDepth)
      fail(graph, "graphs nested " + std::to_string(level) +
                      " levels deep, more than the limit of " + std::to_string(limits.maxDepth) +
                      " (--max-depth)");
    // Children in document order: nested graphs are pushed in reverse after this one's.
    std::vector<pugi::xml_node> nested;
    for (const pugi::xml_node& child : graph.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = localName(child.name());
      if (name == "node" || name == "edge") {
        (name == "node" ? nodeElements : edgeElements).push_back(child);
        for (const pugi::xml_node& inner : child.children())
          if (isElement(inner, "graph")) nested.push_back(inner);
      } else if (name == "data") {
        if (outer) dataElements.push_back(child);
      } else if (name == "hyperedge") {
        fail(child, "hyperedges are not supported");
      } else if (outer) {
        document.graphml.graphOtherMarkup += markupOf(child);
      }
    }
    for (auto inner = nested.rbegin(); inner != nested.rend(); ++inner) {
      note(nestedGraphs, *inner,
           "in " + std::string(localName(inner->parent().name())) + " \"" +
               inner->parent().attribute("id").value() + "\"");
      pending.emplace_back(*inner, level + 2);
    }
  }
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
        key.otherMarkup += markupOf(child);
      if (isElement(child, "default")) {
        std::string text;
        if (content(child, text)) fail(child, "the default of key \"" + key.id + "\" is markup");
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

void GraphMLParser::readNodeNames(GraphDocument& document) {
  const std::size_t count = nodeElements.size();
  if (count >= UINT_MAX) fail(nodeElements.back(), "too many nodes");
  document.nodeIds.reserve(count);
  nodeById.reserve(count);
  for (unsigned int id = 0; id < count; ++id) {
    const pugi::xml_node& element = nodeElements[id];
    const pugi::xml_attribute name = element.attribute("id");
    if (!name) fail(element, "a <node> without an id");
    document.nodeIds.emplace_back(name.value());
    checkSize(element, document.nodeIds.back().size());
    if (!nodeById.insert(document.nodeIds.back(), id))
      fail(element, std::string("a second node with the id \"") + name.value() + "\"");
  }
}

// Each edge's ends by node index. An end the file does not declare becomes a node of its own,
// after the declared ones, as other tools read such files.
void GraphMLParser::resolveEdgeEnds(GraphDocument& document) {
  const std::size_t count = edgeElements.size();
  if (count >= UINT_MAX) fail(edgeElements.back(), "too many edges");
  edgeEnds.resize(count);
  Progress progress("resolving edge ends", count);
  const char* const roles[2] = {"source", "target"};
  for (std::size_t id = 0; id < count; ++id) {
    const pugi::xml_node& element = edgeElements[id];
    unsigned int ends[2];
    for (int end = 0; end < 2; ++end) {
      const pugi::xml_attribute name = element.attribute(roles[end]);
      if (!name) fail(element, std::string("an <edge> without a ") + roles[end]);
      unsigned int found = nodeById.find(name.value());
      if (found == UINT_MAX) {
        if (document.nodeIds.size() >= UINT_MAX - 1) fail(element, "too many nodes");
        found = static_cast<unsigned int>(document.nodeIds.size());
        document.nodeIds.emplace_back(name.value());
        checkSize(element, document.nodeIds.back().size());
        nodeById.insert(document.nodeIds.back(), found);
        note(undeclaredNodes, element, std::string("\"") + name.value() + "\"");
      }
      ends[end] = found;
    }
    edgeEnds[id] = {ends[0], ends[1]};
    progress.advance(id + 1);
  }
}

void GraphMLParser::readNodes(GraphDocument& document) {
  const std::size_t count = document.nodeIds.size();
  for (KeyUse& use : keys)
    if (use.forNode) addColumn(document, Domain::Node, use, count);
  document.graph().addNodes(static_cast<unsigned int>(count));
  Progress progress("reading nodes", nodeElements.size());
  for (unsigned int id = 0; id < nodeElements.size(); ++id) {
    readData(nodeElements[id], Domain::Node, id, document);
    progress.advance(id + 1);
  }
}

void GraphMLParser::readEdges(GraphDocument& document) {
  const std::size_t count = edgeElements.size();
  for (KeyUse& use : keys)
    if (use.forEdge) addColumn(document, Domain::Edge, use, count);
  grv::Graph& graph = document.graph();
  graph.reserveEdges(static_cast<unsigned int>(count));
  document.edgeIds.reserve(count);
  Progress progress("reading edges", count);
  for (unsigned int id = 0; id < count; ++id) {
    const pugi::xml_node& element = edgeElements[id];
    graph.addEdge(grv::node(edgeEnds[id].first), grv::node(edgeEnds[id].second));
    document.edgeIds.emplace_back(element.attribute("id").value());
    checkSize(element, document.edgeIds.back().size());
    readData(element, Domain::Edge, id, document);
    progress.advance(id + 1);
  }
  edgeEnds = {};
}

void GraphMLParser::readData(const pugi::xml_node& owner, Domain domain, unsigned int id,
                             GraphDocument& document) {
  const char* what = domain == Domain::Node ? "node" : "edge";
  for (const pugi::xml_node& element : owner.children()) {
    if (element.type() != pugi::node_element) continue;
    const std::string_view name = localName(element.name());
    if (name == "port") fail(element, "ports are not supported");
    if (name != "data") continue;
    const pugi::xml_attribute keyName = element.attribute("key");
    if (!keyName) fail(element, "a <data> without a key");
    const auto found = keyById.find(keyName.value());
    if (found == keyById.end())
      fail(element, std::string("<data> names the undeclared key \"") + keyName.value() + "\"");
    KeyUse& use = keys[found->second];
    int columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
    if (columnIndex < 0) {
      note(otherKindKeys, element,
           std::string("\"") + keyName.value() + "\" for " +
               document.graphml.keys[use.keyIndex].domain +
               (domain == Domain::Node ? " on a node" : " on an edge"));
      addColumn(document, domain, use,
                domain == Domain::Node ? document.nodeIds.size() : edgeElements.size());
      columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
    }
    AttributeColumn& column = document.columns(domain)[columnIndex];
    PendingColumn& pending = (domain == Domain::Node ? pendingNodes : pendingEdges)[columnIndex];
    if (column.present[id])
      fail(element,
           std::string("a second value of key \"") + keyName.value() + "\" on one " + what);
    std::string& text = column.text[id];
    const bool markup = content(element, text);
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

void GraphMLParser::readGraphData(GraphDocument& document) {
  for (const pugi::xml_node& element : dataElements) {
    const pugi::xml_attribute keyName = element.attribute("key");
    const auto found = keyById.find(keyName.value());
    if (!keyName || found == keyById.end())
      fail(element, std::string("<data> names the undeclared key \"") + keyName.value() + "\"");
    if (!keys[found->second].forGraph)
      note(otherKindKeys, element,
           std::string("\"") + keyName.value() + "\" for " +
               document.graphml.keys[keys[found->second].keyIndex].domain + " on the graph");
    GraphAttribute attribute;
    attribute.name = keys[found->second].name;
    attribute.graphml.keyId = keyName.value();
    attribute.markup = content(element, attribute.value);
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
                       GraphDocument& document, std::string& error, const ReadLimits& limits) {
  std::string copy(data, size);
  LineSource lines;
  lines.original = data;
  lines.size = size;
  GraphDocument read;
  try {
    GraphMLParser(copy.data(), copy.size(), displayName, lines, limits, read).parse(read);
  } catch (const ReadFailure& failure) {
    error = failure.message;
    return false;
  }
  document = std::move(read);
  return true;
}

bool readGraphMLFile(const std::string& path, GraphDocument& document, std::string& error,
                     const ReadLimits& limits) {
  std::string contents;
  if (!readWholeFile(path, contents, error)) return false;
  LineSource lines;
  lines.path = path;
  GraphDocument read;
  try {
    GraphMLParser(contents.data(), contents.size(), path, lines, limits, read).parse(read);
  } catch (const ReadFailure& failure) {
    error = failure.message;
    return false;
  }
  document = std::move(read);
  return true;
}

}  // namespace grvhost
