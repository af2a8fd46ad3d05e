/*
 * Reads a parsed GEXF document into a GraphDocument, walking the graph's children in file order
 * and filling the graph itself only in finish. Nodes and edges are numbered as they are met, and
 * those numbers index the ids, the edge ends and the column values. Node ids go into a name index
 * in which edges look up their ends; an end not found yet is set aside and settled in finish.
 * Elements without a place of their own are kept as markup, and what the graph cannot express is
 * noted for a warning at the end.
 */
#include "gexf/GexfElementReader.h"

#include <climits>

#include "gexf/GexfViz.h"
#include "xml/XmlText.h"

namespace grvhost {

namespace {

// On a node or an edge such an attribute leads to a note and is still stored. On an attvalue it
// turns the whole declared attribute into a column of markup.
bool isTimeAttribute(std::string_view name) {
  return name == "start" || name == "end" || name == "startopen" || name == "endopen" ||
         name == "timestamp";
}

}  // namespace

// The root's children are scanned to the end before the graph is read, so a file with two graphs
// is refused before its first node is taken.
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
    // The viz namespace is told by its ending, whatever prefix the file binds to it: xmlns:v with
    // a value ending in /viz gives "v", the part of the name from position 6 on.
    if (name.rfind("xmlns:", 0) == 0 && space.size() >= 4 &&
        space.compare(space.size() - 4, 4, "/viz") == 0)
      fields.vizPrefix = std::string(name.substr(6));
  }
  pugi::xml_node graph;
  for (const pugi::xml_node& child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    // The graph's siblings are kept as markup in two texts, parted by whether the graph has been
    // met yet, so that their side of it is not lost.
    if (isElement(child, "graph")) {
      if (graph) fail(child, "a second <graph>: only one graph per file is supported");
      graph = child;
    } else {
      (graph ? fields.afterGraph : fields.beforeGraph) += source.markupOf(child);
    }
  }
  if (!graph) fail(root, "no <graph> element");
  readGraph(graph, document);
  // Has to come last: it settles ends that named later nodes, and only then are the graph and its
  // properties filled.
  finish(document);
}

// File order matters here: an attributes block has to stand before the values that use it, because
// readAttvalues refuses an id not declared so far. Several nodes or edges elements add up.
void GexfElementReader::readGraph(const pugi::xml_node& graph, GraphDocument& document) {
  for (const pugi::xml_attribute& attribute : graph.attributes()) {
    document.gexf.graphAttributes.emplace_back(attribute.name(), attribute.value());
    const std::string_view name = attribute.name();
    if (name == "defaultedgetype") defaultEdgeType = attribute.value();
    if (name == "mode" && std::string_view(attribute.value()) == "dynamic")
      source.note(dynamicParts, source.absolute(graph), "the graph's mode=\"dynamic\"");
    if (name == "id") document.graphId = attribute.value();
  }
  // Tested after the loop, so that the value in force when the attribute is missing passes through
  // the same check.
  if (defaultEdgeType != "directed" && defaultEdgeType != "undirected" &&
      defaultEdgeType != "mutual")
    fail(graph,
         "defaultedgetype is \"" + defaultEdgeType + "\", not directed, undirected or mutual");
  // Mutual edges go both ways: read as undirected, as NetworkX reads them.
  document.directed = defaultEdgeType == "directed";
  for (const pugi::xml_node& child : graph.children()) {
    if (child.type() != pugi::node_element) continue;
    if (isElement(child, "attributes")) {
      columns.declare(child, document);
    } else if (isElement(child, "nodes")) {
      if (!readCut(child, true, document)) readNodes(child, document);
    } else if (isElement(child, "edges")) {
      if (!readCut(child, false, document)) readEdges(child, true, document);
    } else {
      document.gexf.graphOther += source.markupOf(child);
    }
  }
}

// An element listed in `cutChildren` has its children read by cut.read() instead of being walked
// here. It is begun first, with the count from the list, so that its attributes are kept and room
// is made before values arrive. False means the element is not listed and nothing was done.
bool GexfElementReader::readCut(const pugi::xml_node& element, bool nodes,
                                GraphDocument& document) {
  for (const CutChildren& cut : cutChildren) {
    if (cut.element != element) continue;
    if (nodes)
      beginNodes(element, cut.count, document);
    else
      beginEdges(element, true, cut.count, document);
    cut.read();
    return true;
  }
  return false;
}

void GexfElementReader::readNodes(const pugi::xml_node& nodes, GraphDocument& document) {
  // Comments and text between the elements are counted too, which does no harm as the count only
  // makes room. Nested nodes are not in it; the vectors grow for them.
  std::size_t count = 0;
  for (pugi::xml_node element = nodes.first_child(); element; element = element.next_sibling())
    ++count;
  beginNodes(nodes, count, document);
  readNodeRun(nodes.first_child(), document);
}

void GexfElementReader::beginNodes(const pugi::xml_node& nodes, std::size_t count,
                                   GraphDocument& document) {
  for (const pugi::xml_attribute& attribute : nodes.attributes())
    document.gexf.nodesAttributes.emplace_back(attribute.name(), attribute.value());
  // Counted on from the nodes read so far, as there may be more than one nodes element: 100 read
  // and 50 children give 150.
  const std::size_t expected = document.nodeIds.size() + count;
  nodeById.reserve(expected);
  document.nodeIds.reserve(expected);
  columns.expect(Domain::Node, expected, document);
}

void GexfElementReader::readNodeRun(pugi::xml_node next, GraphDocument& document) {
  // A batch of nodes at a time: the index's slots for their ids fetched first, then each node
  // read, so that the insertions wait on memory together.
  constexpr std::size_t batch = 32;
  pugi::xml_node elements[batch];
  pugi::xml_attribute names[batch];
  std::uint64_t hashes[batch];
  while (next) {
    std::size_t count = 0;
    // `next` moves past the whole batch before any of it is read. Each hash is worked out once and
    // used for both the fetch and the insertion. A run that ends in comments can leave the last
    // batch empty.
    for (; next && count < batch; next = next.next_sibling()) {
      if (next.type() != pugi::node_element) continue;
      elements[count] = next;
      names[count] = next.attribute("id");
      // A node without an id gives an empty text here and is refused by readNode in its turn, so
      // that the first fault in the file is the one reported.
      hashes[count] = NameIndex::hashOf(names[count].value());
      nodeById.fetchSlot(names[count].value(), hashes[count]);
      ++count;
    }
    // UINT_MAX stands for no parent, which makes readNode go on to the nested nodes itself.
    for (std::size_t at = 0; at < count; ++at)
      readNode(elements[at], names[at], hashes[at], UINT_MAX, document);
  }
}

// The nodes nested in a node, and theirs in turn, in the order of the text, each keeping its
// parent; without recursion, so that no depth of nesting exhausts the stack.
void GexfElementReader::readInnerNodes(unsigned int parent, GraphDocument& document) {
  // One nodes element being read: the sibling to take next, the node it lies in, and its depth,
  // counted from 1.
  struct Level {
    pugi::xml_node next;
    unsigned int parent;
    std::size_t depth;
  };
  std::vector<Level> levels;
  const auto enter = [&](unsigned int node, std::size_t depth) {
    // Pushed from last to first, so that the first one is on top and read first. The list is then
    // emptied for what the next readNode collects.
    for (auto inner = innerNodes.rbegin(); inner != innerNodes.rend(); ++inner) {
      if (inner->first_attribute())
        source.note(hierarchy, source.absolute(*inner),
                    "the attributes of the <nodes> in node \"" + document.nodeIds[node] + "\"");
      levels.push_back({inner->first_child(), node, depth});
    }
    innerNodes.clear();
  };
  // With b and c in node a, and d in b: the level of a reads b, a new level reads d with b as its
  // parent, runs out and is dropped, then c follows. The numbers go to a, b, d, c in that order.
  enter(parent, 1);
  const std::size_t limit = source.readLimits().maxDepth;
  while (!levels.empty()) {
    const pugi::xml_node element = levels.back().next;
    if (!element) {
      levels.pop_back();
      continue;
    }
    // Moved on before the element is read, because entering its nested nodes puts other levels on
    // top of this one.
    levels.back().next = element.next_sibling();
    if (element.type() != pugi::node_element) continue;
    // A copy, as enter may grow the vector and leave a reference to its last element dangling.
    const Level level = levels.back();
    // The outermost node does not count: with a limit of 2, a node three levels below it is
    // refused. A limit of 0 means none.
    if (limit != 0 && level.depth > limit)
      fail(element, "nodes nested " + std::to_string(level.depth) +
                        " levels deep, more than the limit of " + std::to_string(limit) +
                        " (--max-depth)");
    const pugi::xml_attribute name = element.attribute("id");
    // For a node with a parent, readNode only leaves the nested ones in `innerNodes`, and enter
    // takes them from there. Reading them inside readNode would bring the recursion back.
    enter(readNode(element, name, NameIndex::hashOf(name.value()), level.parent, document),
          level.depth + 1);
  }
}

// A nested node's parent goes into the column pid, where a flat file names it, unless the node
// names one itself.
void GexfElementReader::keepParent(const pugi::xml_node& element, unsigned int id,
                                   unsigned int parent, GraphDocument& document) {
  const std::string& parentId = document.nodeIds[parent];
  const pugi::xml_attribute own = element.attribute("pid");
  // readElement has stored the node's own pid by now, so it stands; it is noted only where it
  // differs from the node around it.
  if (own) {
    if (parentId != own.value())
      source.note(hierarchy, source.absolute(element),
                  "node \"" + document.nodeIds[id] + "\" in \"" + parentId + "\" with pid=\"" +
                      own.value() + "\"");
    return;
  }
  // The same place and name that readAttribute uses for a pid attribute, so nested and flat
  // parents share one column.
  const std::size_t column = columns.placedColumn(Domain::Node, GexfPlace::Xml, "pid", "pid",
                                                  AttributeKind::Text, document);
  columns.setValue(Domain::Node, column, id, parentId, element, document);
}

// Numbers a run of flat nodes ahead of their reading. The first pass only looks: at another
// element, a missing id, or nodes or edges inside a node it returns false with the index and
// `next` untouched, so that the run can still be read by readNodeRun.
bool GexfElementReader::indexNodes(pugi::xml_node first, unsigned int& next) {
  for (pugi::xml_node element = first; element; element = element.next_sibling()) {
    if (element.type() != pugi::node_element) continue;
    if (!isElement(element, "node") || !element.attribute("id")) return false;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      const std::string_view name = localName(child.name());
      if (child.type() == pugi::node_element && (name == "nodes" || name == "edges")) return false;
    }
  }
  // Numbers go on from `next`, which carries over from one run to the following one. Anything but
  // elements is skipped, just as readIndexedNodeRun does, so that both count alike.
  for (pugi::xml_node element = first; element; element = element.next_sibling()) {
    if (element.type() != pugi::node_element) continue;
    const std::string_view name = element.attribute("id").value();
    if (!nodeById.insert(name, next++))
      fail(element, "a second node with the id \"" + std::string(name) + "\"");
  }
  return true;
}

// readNode numbers a node by the ids the document holds so far, so the runs have to come in the
// order they were indexed, or the index would name other nodes. The hash is 0 because a node
// indexed already is not inserted again.
void GexfElementReader::readIndexedNodeRun(pugi::xml_node first, GraphDocument& document) {
  for (pugi::xml_node element = first; element; element = element.next_sibling())
    if (element.type() == pugi::node_element)
      readNode(element, element.attribute("id"), 0, UINT_MAX, document, true);
}

// A node's number is the count of ids before it. Its id enters the index and `nodeIds` before its
// attributes and children are read, so that an edge inside the node can name it and messages can
// quote it.
unsigned int GexfElementReader::readNode(const pugi::xml_node& element,
                                         const pugi::xml_attribute& name, std::uint64_t hash,
                                         unsigned int parent, GraphDocument& document,
                                         bool indexed) {
  if (!isElement(element, "node"))
    fail(element, std::string("<") + element.name() + "> in <nodes>");
  if (!name) fail(element, "a <node> without an id");
  // UINT_MAX means "not found" in a lookup and "no parent" in a call, so no node may get that
  // number.
  if (document.nodeIds.size() >= UINT_MAX - 1) fail(element, "too many nodes");
  const unsigned int id = static_cast<unsigned int>(document.nodeIds.size());
  const std::string_view text = name.value();
  source.checkSize(element, text.size());
  if (!indexed && !nodeById.insert(text, id, hash))
    fail(element, "a second node with the id \"" + std::string(text) + "\"");
  document.nodeIds.emplace_back(text);
  readElement(element, Domain::Node, id, document);
  if (parent != UINT_MAX) keepParent(element, id, parent, document);
  // Read once the node is: its nested nodes come after it, as in the text.
  if (parent == UINT_MAX && !innerNodes.empty()) readInnerNodes(id, document);
  return id;
}

void GexfElementReader::readEdges(const pugi::xml_node& edges, bool ofGraph,
                                  GraphDocument& document) {
  // As in readNodes, each child counts, elements or not; the number is used for room only.
  std::size_t count = 0;
  for (pugi::xml_node element = edges.first_child(); element; element = element.next_sibling())
    ++count;
  beginEdges(edges, ofGraph, count, document);
  readEdgeRun(edges.first_child(), document);
}

void GexfElementReader::beginEdges(const pugi::xml_node& edges, bool ofGraph, std::size_t count,
                                   GraphDocument& document) {
  // The document has one list for the attributes of edges elements, that of the graph's own. Those
  // of an edges element inside a node are only noted.
  if (ofGraph) {
    for (const pugi::xml_attribute& attribute : edges.attributes())
      document.gexf.edgesAttributes.emplace_back(attribute.name(), attribute.value());
  } else if (edges.first_attribute()) {
    source.note(hierarchy, source.absolute(edges), "the attributes of the <edges> in a node");
  }
  // Kept in `expectedEdges` as well, for readEdge to make room for edge ids once an edge turns out
  // to have one.
  const std::size_t expected = edgeEnds.size() + count;
  edgeEnds.reserve(expected);
  expectedEdges = expected;
  columns.expect(Domain::Edge, expected, document);
}

// Fills `tags` with up to `batch` edges, moves `next` past them and returns how many there were, 0
// when only comments or text were left. It looks nodes up without adding any: an end whose node is
// not indexed yet has UINT_MAX in `found`.
std::size_t GexfElementReader::lookUpEdges(pugi::xml_node& next, EdgeTags* tags,
                                           std::size_t batch) const {
  // The index's slots for the ends fetched first, then the long names those slots hold, then
  // each end looked up, so that the lookups wait on memory together.
  std::size_t count = 0;
  for (; next && count < batch; next = next.next_sibling()) {
    if (next.type() != pugi::node_element) continue;
    EdgeTags& edge = tags[count++];
    edge.element = next;
    edge.ends[0] = edge.ends[1] = edge.id = edge.type = pugi::xml_attribute();
    edge.others = 0;
    // One pass over the attributes; the first of a name counts, as pugixml's lookup takes it.
    for (pugi::xml_attribute attribute = next.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      const std::string_view name = attribute.name();
      pugi::xml_attribute* slot = name == "source"   ? &edge.ends[0]
                                  : name == "target" ? &edge.ends[1]
                                  : name == "id"     ? &edge.id
                                                     : nullptr;
      // These three are held apart from the columns, and a repeated one is dropped here rather
      // than treated as another attribute.
      if (slot != nullptr) {
        if (!*slot) *slot = attribute;
        continue;
      }
      // The type is remembered for the comparison with the graph's default and also goes into
      // `other`, so that it gets its column.
      if (name == "type" && !edge.type) edge.type = attribute;
      // `others` counts on when `other` is full. readEdge sees by that number that some are
      // missing and goes back to the element.
      if (edge.others < std::size(edge.other)) edge.other[edge.others] = {attribute, name};
      ++edge.others;
    }
    for (int end = 0; end < 2; ++end) {
      // A missing end gives an empty text. What that finds is not used, as readEdge checks for the
      // attribute itself first.
      edge.names[end] = edge.ends[end].value();
      edge.hashes[end] = NameIndex::hashOf(edge.names[end]);
      nodeById.fetchSlot(edge.names[end], edge.hashes[end]);
    }
  }
  for (std::size_t at = 0; at < count; ++at)
    for (int end = 0; end < 2; ++end) nodeById.fetchName(tags[at].names[end], tags[at].hashes[end]);
  for (std::size_t at = 0; at < count; ++at)
    for (int end = 0; end < 2; ++end)
      tags[at].found[end] = nodeById.find(tags[at].names[end], tags[at].hashes[end]);
  return count;
}

// The one array of tags is refilled for each batch, so the room it takes does not depend on the
// length of the run.
void GexfElementReader::readEdgeRun(pugi::xml_node next, GraphDocument& document) {
  constexpr std::size_t batch = 32;
  EdgeTags tags[batch];
  while (next) {
    const std::size_t count = lookUpEdges(next, tags, batch);
    for (std::size_t at = 0; at < count; ++at) readEdge(tags[at], document);
  }
}

// The lookup half of readEdgeRun for a whole run, leaving the document unchanged; readListedEdges
// does the other half. The entries are handles into the XML document, which has to stay loaded
// until then.
void GexfElementReader::listEdges(pugi::xml_node next, std::vector<EdgeTags>& listed) const {
  constexpr std::size_t batch = 32;
  listed.clear();
  while (next) {
    const std::size_t size = listed.size();
    // Grown by a full batch first, then cut to what was found: 40 edges take the size through 32,
    // 32, 64 and 40.
    listed.resize(size + batch);
    listed.resize(size + lookUpEdges(next, listed.data() + size, batch));
  }
}

void GexfElementReader::readListedEdges(const std::vector<EdgeTags>& listed,
                                        GraphDocument& document) {
  // Edges are numbered in the order of these calls, so several lists have to be given in the order
  // of the file to keep its numbering. Ends looked up before their node was indexed are put aside
  // by readEdge like others not found.
  for (const EdgeTags& edge : listed) readEdge(edge, document);
}

// Takes an edge whose ends are looked up already and gives it the next number, which is its
// position in `edgeEnds`. Ends, id and type are dealt with first, then the remaining attributes
// and the children go to the columns.
void GexfElementReader::readEdge(const EdgeTags& edge, GraphDocument& document) {
  const pugi::xml_node& element = edge.element;
  if (!isElement(element, "edge"))
    fail(element, std::string("<") + element.name() + "> in <edges>");
  if (edgeEnds.size() >= UINT_MAX - 1) fail(element, "too many edges");
  const unsigned int id = static_cast<unsigned int>(edgeEnds.size());
  unsigned int ends[2] = {UINT_MAX, UINT_MAX};
  for (int end = 0; end < 2; ++end) {
    if (!edge.ends[end])
      fail(element, std::string("an <edge> without a ") + (end == 0 ? "source" : "target"));
    ends[end] = edge.found[end];
    // The end stays UINT_MAX in `edgeEnds` for now; `laterEnds` holds the edge, the side and the
    // name by which finish fills it in. The offset is for a note, should the name never be
    // declared.
    if (ends[end] == UINT_MAX) {
      source.checkSize(element, edge.names[end].size());
      laterEnds.push_back({id, end == 1, std::string(edge.names[end]), source.absolute(element)});
    }
  }
  edgeEnds.emplace_back(grv::node(ends[0]), grv::node(ends[1]));
  if (edge.id) {
    // Names are stored from the first edge that has one.
    if (document.edgeIds.empty()) document.edgeIds.reserve(expectedEdges);
    // Positions in `edgeIds` are edge numbers. If edge 5 is the first with an id, the list grows
    // from 0 to 6 entries, five of them empty. An edge without one leaves a gap that the next
    // named edge, or finish, fills.
    if (document.edgeIds.size() == id) {
      document.edgeIds.emplace_back(edge.id.value());
    } else {
      document.edgeIds.resize(id + 1);
      document.edgeIds.back() = edge.id.value();
    }
    source.checkSize(element, document.edgeIds.back().size());
  }
  const std::string_view type = edge.type.value();
  // Naming the graph's own default does not make an edge a mixed one. The message counts edges
  // from 1, hence id + 1.
  if (!type.empty() && type != defaultEdgeType)
    source.note(mixedEdges, source.absolute(element),
                "edge " + std::to_string(id + 1) + " of type \"" + std::string(type) + "\"");
  // When the collected attributes fitted into `other`, the element is not walked a second time.
  // Otherwise readElement starts over from the element, and the columns come out the same.
  if (edge.others <= std::size(edge.other)) {
    for (std::size_t at = 0; at < edge.others; ++at)
      readAttribute(element, edge.other[at].first, edge.other[at].second, Domain::Edge, id,
                    document);
    readChildren(element, Domain::Edge, id, document);
  } else {
    readElement(element, Domain::Edge, id, document);
  }
}

void GexfElementReader::readElement(const pugi::xml_node& element, Domain domain, unsigned int id,
                                    GraphDocument& document) {
  const bool edge = domain == Domain::Edge;
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    const std::string_view name = attribute.name();
    // Held in `nodeIds`, `edgeIds` and `edgeEnds` already. On a node, source and target are
    // attributes like others and get columns.
    if (name == "id" || (edge && (name == "source" || name == "target"))) continue;
    readAttribute(element, attribute, name, domain, id, document);
  }
  readChildren(element, domain, id, document);
}

// An edge's weight is the one XML attribute read as a number, so a weight that is not a number
// ends the reading in setValue. Times are noted and still kept, as text.
void GexfElementReader::readAttribute(const pugi::xml_node& element,
                                      const pugi::xml_attribute& attribute, std::string_view name,
                                      Domain domain, unsigned int id, GraphDocument& document) {
  if (isTimeAttribute(name))
    source.note(dynamicParts, source.absolute(element), "the attribute " + std::string(name));
  const AttributeKind kind =
      domain == Domain::Edge && name == "weight" ? AttributeKind::Number : AttributeKind::Text;
  const std::size_t column =
      columns.placedColumn(domain, GexfPlace::Xml, name, name, kind, document);
  columns.setValue(domain, column, id, attribute.value(), element, document);
}

void GexfElementReader::readChildren(const pugi::xml_node& element, Domain domain, unsigned int id,
                                     GraphDocument& document) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    // A viz element is the prefix, a colon and the local name: with the prefix "viz", "viz:color"
    // has 3 + 1 + 5 = 9 characters. The other known elements are told by their local name,
    // whatever their prefix.
    const std::string_view full = child.name();
    const std::string_view name = localName(child.name());
    if (name == "attvalues") {
      readAttvalues(child, domain, id, document);
    } else if (full.size() == document.gexf.vizPrefix.size() + 1 + name.size() &&
               full.compare(0, document.gexf.vizPrefix.size(), document.gexf.vizPrefix) == 0) {
      readGexfViz(source, columns, child, name, domain, id, document);
    } else if (domain == Domain::Node && name == "nodes") {
      // Only collected here: readInnerNodes reads them when this node is done, which gives them
      // later numbers and keeps deep nesting off the call stack.
      innerNodes.push_back(child);
    } else if (domain == Domain::Node && name == "edges") {
      // Read while the node still is, so an end may name a node nested in this one that has no
      // number yet. It waits in `laterEnds` like an end that names a later node.
      readEdges(child, false, document);
    } else if (name == "nodes" || name == "edges") {
      fail(child, "<" + std::string(full) + "> inside an <edge>");
    } else {
      if (name == "spells") source.note(dynamicParts, source.absolute(child), "<spells>");
      // Named in full, prefix included. Several elements of that name in one node or edge are
      // appended to the same text.
      const std::size_t column = columns.placedColumn(domain, GexfPlace::Markup, full, full,
                                                      AttributeKind::Text, document);
      columns.appendMarkup(domain, column, id, source.markupOf(child), document);
    }
  }
}

// Puts each value into the column of its declared attribute: as plain text or a number while an
// element has one value without a time, as the attvalue's own markup otherwise.
void GexfElementReader::readAttvalues(const pugi::xml_node& attvalues, Domain domain,
                                      unsigned int id, GraphDocument& document) {
  for (pugi::xml_node value = attvalues.first_child(); value; value = value.next_sibling()) {
    if (value.type() != pugi::node_element) continue;
    if (!isElement(value, "attvalue"))
      fail(value, std::string("<") + value.name() + "> in <attvalues>");
    // One pass over the attributes; the first of a name counts, as pugixml's lookup takes it.
    // GEXF 1.1 names the attribute with `id`, later versions with `for`.
    pugi::xml_attribute named[2];
    pugi::xml_attribute text;
    bool timed = false;
    for (pugi::xml_attribute attribute = value.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      const std::string_view name = attribute.name();
      pugi::xml_attribute* slot = name == "for"     ? &named[0]
                                  : name == "id"    ? &named[1]
                                  : name == "value" ? &text
                                                    : nullptr;
      if (slot != nullptr) {
        if (!*slot) *slot = attribute;
      } else {
        timed = timed || isTimeAttribute(name);
      }
    }
    // Where both are given, for counts and id is passed over.
    const pugi::xml_attribute which = named[0] ? named[0] : named[1];
    if (!which) fail(value, "an <attvalue> without for");
    const std::string_view wanted = which.value();
    GexfColumns::Declared* found = columns.findDeclared(domain, wanted);
    if (found == nullptr)
      fail(value, "<attvalue> names the undeclared " +
                      std::string(domain == Domain::Node ? "node" : "edge") + " attribute \"" +
                      std::string(wanted) + "\"");
    GexfColumns::Declared& attribute = *found;
    if (!text) fail(value, "an <attvalue> without a value");
    const AttributeColumn& column = document.columns(domain)[attribute.column];
    // A value present already means that this element gives the attribute twice. The size is
    // tested first because a column may still be shorter than the element's number.
    const bool second = id < column.present.size() && column.present[id];
    // Of two values 1 and 2 for one attribute of a node, 1 is stored plainly. 2 finds it present,
    // so the whole column is rewritten as markup, and a line break and the second attvalue are
    // appended. This happens once per attribute, as `dynamic` is set from then on.
    if (!attribute.dynamic && (timed || second)) {
      source.note(dynamicParts, source.absolute(value),
                  "values in time of attribute \"" + attribute.id + "\"");
      columns.keepAsMarkup(domain, attribute, document);
    }
    // Not an else of the test above: the value that caused the change has to be appended as markup
    // as well.
    if (attribute.dynamic) {
      const AttributeColumn& kept = document.columns(domain)[attribute.column];
      // One value in time to a line, as they are written.
      if (id < kept.present.size() && kept.present[id])
        columns.appendMarkup(domain, attribute.column, id, "\n          ", document);
      columns.appendMarkup(domain, attribute.column, id, source.markupOf(value), document);
    } else
      columns.setValue(domain, attribute.column, id, text.value(), value, document);
  }
}

// Once every element is read: the ends that named no node declared before them (a node of its
// own when none is declared at all), the graph's nodes and edges, and the properties.
void GexfElementReader::finish(GraphDocument& document) {
  // The declared nodes are indexed by now, so an end that named a later one is found. A name still
  // missing becomes a node and is indexed at once, so that further ends of that name share this
  // node and its one note.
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
  // Empty when no edge has an id, otherwise one entry for each edge, with those after the last
  // named one left empty.
  if (!document.edgeIds.empty()) document.edgeIds.resize(edgeEnds.size());
  // The order counts: ends are settled before the edges are added, nodes are added before the
  // edges that join them, and the properties come after both, as they are filled from the graph's
  // node and edge vectors.
  grv::Graph& graph = document.graph();
  graph.addNodes(static_cast<unsigned int>(document.nodeIds.size()));
  graph.addEdges(edgeEnds);
  // The count includes the nodes added above, which have no values of their own and get the
  // defaults.
  columns.makeProperties(Domain::Node, document.nodeIds.size(), document);
  columns.makeProperties(Domain::Edge, edgeEnds.size(), document);
  // A mixed graph keeps each edge's type; the framework's graph has one direction for all.
  if (mixedEdges.count != 0 && !document.directed) document.directed = true;
  // Reported after the reading, when the counts are complete; `undeclaredNodes` gets its notes
  // only in the loop above.
  source.warn(document, undeclaredNodes,
              "edges name nodes that the file does not declare: they are added as nodes", "node");
  source.warn(document, mixedEdges,
              std::string("edges of another type than the graph's ") + defaultEdgeType +
                  " (a mixed graph): each keeps its type, and the graph is read as directed",
              "edge");
  source.warn(document, hierarchy,
              "nodes nested in nodes are read flat, each keeping its parent's id in the column "
              "pid, and written so: what else the nesting says is left out",
              "part");
  source.warn(document, dynamicParts,
              "the graph is dynamic: its times (spells, start and end, values in time) are kept "
              "as read, and the run sees the graph as a whole",
              "part");
}

}  // namespace grvhost
