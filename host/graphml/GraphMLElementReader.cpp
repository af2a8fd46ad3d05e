#include "GraphMLElementReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>

#include "xml/XmlText.h"

namespace grvhost {

namespace {

// The root is at depth 1, the graph at 2, its nodes and edges at 3.
constexpr std::size_t nestedDepth = 4;

}  // namespace

pugi::xml_node GraphMLElementReader::readRoot(const pugi::xml_document& xml,
                                              GraphDocument& document) {
  for (const pugi::xml_node& child : xml.children())
    if (child.type() == pugi::node_doctype &&
        std::string_view(child.value()).find("<!ENTITY") != std::string_view::npos)
      document.warnings.push_back(
          "line " + std::to_string(source.lineSource().lineOf(source.absolute(child))) +
          ": the DOCTYPE declares entities, which are not expanded: "
          "references to them stay text");
  const pugi::xml_node root = xml.document_element();
  if (!isElement(root, "graphml"))
    source.fail(root,
                std::string("not a GraphML document: the root element is <") + root.name() + ">");
  for (const pugi::xml_attribute& attribute : root.attributes())
    document.graphml.rootAttributes.emplace_back(attribute.name(), attribute.value());

  keys.readKeys(root, document);

  pugi::xml_node graphElement;
  for (const pugi::xml_node& child : root.children()) {
    if (isElement(child, "data")) {
      GraphMLDocumentFields::RootData rootData;
      rootData.keyId = child.attribute("key").value();
      rootData.markup = source.content(child, rootData.value);
      document.graphml.rootData.push_back(std::move(rootData));
    }
    if (!isElement(child, "graph")) continue;
    if (graphElement) source.fail(child, "a second <graph>: only one graph per file is supported");
    graphElement = child;
  }
  if (!graphElement) source.fail(root, "no <graph> element");
  document.graphId = graphElement.attribute("id").value();
  const std::string edgeDefault = graphElement.attribute("edgedefault").value();
  if (edgeDefault == "undirected")
    document.directed = false;
  else if (edgeDefault.empty() || edgeDefault == "directed")
    document.directed = true;
  else
    source.fail(graphElement, "edgedefault is \"" + edgeDefault + "\", not directed or undirected");
  return graphElement;
}

// The graphs nested in nodes and edges join the top graph: other tools read them that way.
void GraphMLElementReader::readChildren(const pugi::xml_node& parent, GraphDocument& document) {
  std::vector<NestedGraph> nested;
  // A few thousand children at a time, so that the list stays small beside the document.
  ListedChildren listed;
  for (pugi::xml_node next = parent.first_child(); next;) {
    listed.clear();
    next = listChildren(next, 4096, listed);
    readListed(listed, nested, document);
  }
  readNested(nested, document);
}

void GraphMLElementReader::readListed(const ListedChildren& listed,
                                      std::vector<NestedGraph>& nested, GraphDocument& document) {
  const std::vector<Child>& children = listed.children;
  // Children not in the index yet are added or looked up here, with no thread beside.
  std::unique_lock<std::shared_mutex> adding(indexInUse, std::defer_lock);
  if (!listed.indexed) adding.lock();
  // Room in the columns for all the listed elements at once.
  keys.growColumns(document, Domain::Node, document.nodeIds.size() + listed.nodes);
  keys.growColumns(document, Domain::Edge, edgeEnds.size() + listed.edges);
  // A batch of children at a time: the slots of their names fetched first, then for the ends of
  // edges the long names those slots hold, then each child read in turn.
  constexpr std::size_t batch = 32;
  const std::size_t count = children.size();
  for (std::size_t index = 0; index < count; ++index) {
    if (index % batch == 0 && !listed.indexed)
      fetchNames(children, index, std::min(index + batch, count));
    const Child& child = children[index];
    switch (child.kind) {
      case Child::Node:
      case Child::Edge:
        if (child.kind == Child::Node)
          readNode(child, &listed, document);
        else
          readEdge(child, &listed, document);
        if (child.nestsGraph)
          for (const pugi::xml_node& inner : child.element.children())
            if (isElement(inner, "graph"))
              nested.push_back({inner, nestedDepth, source.baseOffset()});
        break;
      case Child::Data:
        keys.readGraphData(child.element, document);
        break;
      case Child::Hyperedge:
        source.fail(child.element, "hyperedges are not supported");
      case Child::Other:
        document.graphml.graphOtherMarkup += source.markupOf(child.element);
        break;
    }
  }
}

void GraphMLElementReader::readNested(std::vector<NestedGraph>& nested, GraphDocument& document) {
  for (std::size_t next = 0; next < nested.size(); ++next) {
    const auto [graph, level, graphBase] = nested[next];
    source.setBase(graphBase);
    const std::size_t maxDepth = source.readLimits().maxDepth;
    if (maxDepth != 0 && level > maxDepth)
      source.fail(graph, "graphs nested " + std::to_string(level) +
                             " levels deep, more than the limit of " + std::to_string(maxDepth) +
                             " (--max-depth)");
    source.note(nestedGraphs, source.absolute(graph),
                "in " + std::string(localName(graph.parent().name())) + " \"" +
                    graph.parent().attribute("id").value() + "\"");
    for (const pugi::xml_node& element : graph.children()) {
      if (element.type() != pugi::node_element) continue;
      ListedChildren values;
      const Child child = listedChild(element, values.values);
      if (child.kind == Child::Node || child.kind == Child::Edge) {
        if (child.kind == Child::Node)
          readNode(child, &values, document);
        else
          readEdge(child, &values, document);
        if (child.nestsGraph)
          for (const pugi::xml_node& inner : element.children())
            if (isElement(inner, "graph")) nested.push_back({inner, level + 2, graphBase});
      } else if (child.kind == Child::Hyperedge) {
        source.fail(element, "hyperedges are not supported");
      }
    }
  }
  nested.clear();
}

void GraphMLElementReader::readNode(const Child& node, const ListedChildren* listed,
                                    GraphDocument& document) {
  const pugi::xml_node& element = node.element;
  if (node.names[0].data() == nullptr) source.fail(element, "a <node> without an id");
  if (document.nodeIds.size() >= UINT_MAX - 1) source.fail(element, "too many nodes");
  const unsigned int id = static_cast<unsigned int>(document.nodeIds.size());
  source.checkSize(element, node.names[0].size());
  document.nodeIds.emplace_back(node.names[0]);
  // The thread that added the node gave it the index the document gives it; were they to differ,
  // the text is read whole.
  const bool indexed = listed != nullptr && listed->indexed;
  if (indexed && node.ends[0] != id) throw BadCut{};
  if (indexed ? node.duplicate : !nodeById.insert(node.names[0], id, node.hashes[0]))
    source.fail(element, "a second node with the id \"" + document.nodeIds.back() + "\"");
  keys.growColumns(document, Domain::Node, id + 1);
  readData(node, listed, Domain::Node, id, document);
}

void GraphMLElementReader::readEdge(const Child& edge, const ListedChildren* listed,
                                    GraphDocument& document) {
  const pugi::xml_node& element = edge.element;
  if (edgeEnds.size() >= UINT_MAX - 1) source.fail(element, "too many edges");
  const unsigned int id = static_cast<unsigned int>(edgeEnds.size());
  unsigned int ends[2];
  for (int end = 0; end < 2; ++end) {
    if (edge.names[end].data() == nullptr)
      source.fail(element, std::string("an <edge> without a ") + (end == 0 ? "source" : "target"));
    ends[end] = listed != nullptr && listed->indexed
                    ? edge.ends[end]
                    : nodeById.find(edge.names[end], edge.hashes[end]);
    if (ends[end] == UINT_MAX) {
      source.checkSize(element, edge.names[end].size());
      laterEnds.push_back({id, end == 1, std::string(edge.names[end]), source.absolute(element)});
    }
  }
  edgeEnds.emplace_back(grv::node(ends[0]), grv::node(ends[1]));
  const char* edgeName = edge.edgeId;
  if (*edgeName != '\0') {
    // Names are stored from the first edge that has one: most files name none.
    document.edgeIds.resize(id + 1);
    document.edgeIds.back() = edgeName;
    source.checkSize(element, document.edgeIds.back().size());
  }
  if (edge.otherAttributes) keepEdgeAttributes(element, id, document);
  keys.growColumns(document, Domain::Edge, id + 1);
  readData(edge, listed, Domain::Edge, id, document);
}

// Attributes other tools give an edge (directed, sourceport, targetport) are written back as
// they were read; the graph itself keeps the graph's one direction.
void GraphMLElementReader::keepEdgeAttributes(const pugi::xml_node& element, unsigned int id,
                                              GraphDocument& document) {
  auto& kept = document.graphml.edgeAttributes;
  if (kept.size() <= id) kept.resize(id + 1);
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    const std::string_view role = attribute.name();
    if (role == "id" || role == "source" || role == "target") continue;
    const std::string_view value = attribute.value();
    if (role == "directed" && value != "true" && value != "false")
      source.fail(element, "directed is \"" + std::string(value) + "\", not true or false");
    kept[id].emplace_back(attribute.name(), attribute.value());
  }
}

void GraphMLElementReader::readData(const Child& owner, const ListedChildren* listed, Domain domain,
                                    unsigned int id, GraphDocument& document) {
  if (owner.valuesListed) {
    for (std::uint32_t index = 0; index < owner.valueCount; ++index) {
      const Value& value = listed->values[owner.firstValue + index];
      keys.readValue(value.element, value.key, &value, domain, id, document);
    }
    return;
  }
  for (const pugi::xml_node& element : owner.element.children()) {
    if (element.type() != pugi::node_element) continue;
    const std::string_view name = localName(element.name());
    if (name == "port") {
      if (domain != Domain::Node)
        source.fail(element, "a <port> belongs in a <node>, not an <edge>");
      auto& ports = document.graphml.nodePorts;
      if (ports.size() <= id) ports.resize(id + 1);
      ports[id] += source.markupOf(element);
      continue;
    }
    if (name != "data") continue;
    const pugi::xml_attribute keyName = element.attribute("key");
    if (!keyName) source.fail(element, "a <data> without a key");
    const std::size_t found = keys.find(keyName.value());
    if (found == std::string_view::npos)
      source.fail(element,
                  std::string("<data> names the undeclared key \"") + keyName.value() + "\"");
    keys.readValue(element, found, nullptr, domain, id, document);
  }
}

Child GraphMLElementReader::listedChild(const pugi::xml_node& element,
                                        std::vector<Value>& values) const {
  Child child;
  child.element = element;
  const std::string_view name = localName(element.name());
  const bool isNode = name == "node";
  if (!isNode && name != "edge") {
    child.kind = name == "data"        ? Child::Data
                 : name == "hyperedge" ? Child::Hyperedge
                                       : Child::Other;
    return child;
  }
  child.kind = isNode ? Child::Node : Child::Edge;
  // The first attribute of each name counts, as pugixml's lookup by name finds it.
  bool edgeIdSeen = false;
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    const std::string_view role = attribute.name();
    const int end = role == (isNode ? "id" : "source") ? 0 : !isNode && role == "target" ? 1 : -1;
    if (end >= 0 && child.names[end].data() == nullptr) {
      child.names[end] = attribute.value();
      child.hashes[end] = NameIndex::hashOf(child.names[end]);
    } else if (!isNode && role == "id" && !edgeIdSeen) {
      child.edgeId = attribute.value();
      edgeIdSeen = true;
    } else if (!isNode && end < 0 && role != "id") {
      child.otherAttributes = true;
    }
  }
  // Values whose key is not known, and ports, are left to be refused from the element.
  const std::size_t first = values.size();
  child.valuesListed = true;
  for (const pugi::xml_node& inner : element.children()) {
    if (inner.type() != pugi::node_element) continue;
    const std::string_view innerName = localName(inner.name());
    if (innerName == "graph") child.nestsGraph = true;
    if (innerName == "port") child.valuesListed = false;
    if (innerName != "data" || !child.valuesListed) continue;
    const std::size_t found = keys.find(inner.attribute("key").value());
    if (!inner.attribute("key") || found == std::string_view::npos) {
      child.valuesListed = false;
      continue;
    }
    Value value;
    value.element = inner;
    value.key = found;
    value.plain = !inner.first_child();
    if (value.plain) {
      value.text = inner.value();
      const std::string& type = keys.type(value.key);
      value.numberRead = isNumericType(type) && parseNumber(type, value.text, value.number);
    }
    values.push_back(value);
  }
  if (!child.valuesListed) values.resize(first);
  child.firstValue = static_cast<std::uint32_t>(first);
  child.valueCount = static_cast<std::uint32_t>(values.size() - first);
  return child;
}

pugi::xml_node GraphMLElementReader::listChildren(pugi::xml_node from, std::size_t count,
                                                  ListedChildren& listed) const {
  for (; from && count > 0; from = from.next_sibling()) {
    if (from.type() != pugi::node_element) continue;
    listed.children.push_back(listedChild(from, listed.values));
    listed.nodes += listed.children.back().kind == Child::Node;
    listed.edges += listed.children.back().kind == Child::Edge;
    --count;
  }
  return from;
}

void GraphMLElementReader::fetchNames(const std::vector<Child>& children, std::size_t first,
                                      std::size_t last) const {
  for (std::size_t at = first; at < last; ++at)
    for (int end = 0; end < (children[at].kind == Child::Edge ? 2 : 1); ++end)
      if (children[at].names[end].data() != nullptr)
        nodeById.fetchSlot(children[at].names[end], children[at].hashes[end]);
  for (std::size_t at = first; at < last; ++at)
    if (children[at].kind == Child::Edge)
      for (int end = 0; end < 2; ++end)
        if (children[at].names[end].data() != nullptr)
          nodeById.fetchName(children[at].names[end], children[at].hashes[end]);
}

// In its turn, one piece after the other in the order of the text, a piece takes the indexes of
// its nodes (as many as it lists, from where the pieces before it end) and lets the next piece in;
// then it adds its nodes to the index beside the other pieces, and once no piece is adding any,
// looks its edges' ends up. A duplicate name or a node without one fails the read, and the text
// is then read whole, so the indexes need not skip them. An end whose node is not there yet is
// looked up again once every node is read, as it is when the text is read in one go.
void GraphMLElementReader::indexListed(ListedChildren& listed,
                                       const std::function<void()>& letNextIn) {
  std::vector<Child>& children = listed.children;
  unsigned int node = indexedNodes;
  indexedNodes += static_cast<unsigned int>(listed.nodes);
  if (!nodeById.hasRoomFor(indexedNodes)) {
    const std::unique_lock<std::shared_mutex> growing(indexInUse);
    nodeById.reserve(indexedNodes);
  }
  // Counted among the pieces adding nodes until its own are in, however it leaves, so that no
  // piece waits for the ends of its edges for ever.
  struct Adding {
    GraphMLElementReader& reader;
    bool counted;
    Adding(GraphMLElementReader& reader, bool counted) : reader(reader), counted(counted) {
      if (!counted) return;
      const std::lock_guard<std::mutex> lock(reader.insertsMutex);
      ++reader.inserting;
    }
    void done() {
      if (!counted) return;
      counted = false;
      {
        const std::lock_guard<std::mutex> lock(reader.insertsMutex);
        --reader.inserting;
      }
      reader.insertsDone.notify_all();
    }
    ~Adding() { done(); }
  };
  Adding adding(*this, listed.nodes != 0);
  letNextIn();
  constexpr std::size_t batch = 32;
  const auto inBatches = [&](Child::Kind kind, const auto& take) {
    const std::shared_lock<std::shared_mutex> reading(indexInUse);
    for (std::size_t first = 0; first < children.size(); first += batch) {
      const std::size_t last = std::min(first + batch, children.size());
      fetchNames(children, first, last);
      for (std::size_t at = first; at < last; ++at)
        if (children[at].kind == kind) take(children[at]);
    }
  };
  if (listed.nodes != 0) {
    inBatches(Child::Node, [&](Child& child) {
      child.ends[0] = node++;
      child.duplicate =
          child.names[0].data() != nullptr &&
          !nodeById.insertConcurrently(child.names[0], child.ends[0], child.hashes[0]);
    });
    adding.done();
  }
  if (listed.edges != 0) {
    {
      std::unique_lock<std::mutex> lock(insertsMutex);
      insertsDone.wait(lock, [&] { return inserting == 0; });
    }
    inBatches(Child::Edge, [&](Child& child) {
      for (int end = 0; end < 2; ++end)
        if (child.names[end].data() != nullptr)
          child.ends[end] = nodeById.find(child.names[end], child.hashes[end]);
    });
  }
  listed.indexed = true;
}

void GraphMLElementReader::reserve(GraphDocument& document, std::size_t nodes, std::size_t edges) {
  nodeById.reserve(nodes);
  document.nodeIds.reserve(nodes);
  edgeEnds.reserve(edges);
  keys.reserveColumns(document, Domain::Node, nodes);
  keys.reserveColumns(document, Domain::Edge, edges);
}

// Once every element is read: the ends that named no node declared before them (a node of its
// own when none is declared at all), the graph's nodes and edges, and the properties.
void GraphMLElementReader::finish(GraphDocument& document) {
  for (const LaterEnd& later : laterEnds) {
    unsigned int found = nodeById.find(later.name);
    if (found == UINT_MAX) {
      if (document.nodeIds.size() >= UINT_MAX - 1) source.failAt(later.offset, "too many nodes");
      found = static_cast<unsigned int>(document.nodeIds.size());
      document.nodeIds.push_back(later.name);
      nodeById.insert(document.nodeIds.back(), found);
      source.note(undeclaredNodes, later.offset, "\"" + later.name + "\"");
    }
    (later.target ? edgeEnds[later.edge].second : edgeEnds[later.edge].first) = grv::node(found);
  }
  laterEnds = {};
  const std::size_t nodes = document.nodeIds.size();
  keys.growColumns(document, Domain::Node, nodes);
  keys.growColumns(document, Domain::Edge, edgeEnds.size());
  // Names for every edge, or none: edges after the last named one have empty names.
  if (!document.edgeIds.empty()) document.edgeIds.resize(edgeEnds.size());
  grv::Graph& graph = document.graph();
  graph.addNodes(static_cast<unsigned int>(nodes));
  graph.addEdges(edgeEnds);
  edgeEnds = {};
  keys.makeProperties(document, Domain::Node);
  keys.makeProperties(document, Domain::Edge);
  source.warn(document, undeclaredNodes,
              "edges name nodes that the file does not declare: they are added as nodes", "node");
  source.warn(document, keys.otherKinds(),
              "keys are used on another kind of element than they are declared for: accepted there",
              "key");
  source.warn(
      document, nestedGraphs,
      "nested graphs are flattened: their nodes and edges join the top graph, their own data "
      "are dropped",
      "graph");
}

}  // namespace grvhost
