#include "GraphMLReader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PropertyTypes.h>

#include "document/NumberText.h"
#include "document/Utf8Text.h"
#include "files/InputFile.h"
#include "files/MappedFile.h"
#include "files/Progress.h"
#include "xml/ChildTags.h"
#include "xml/LineSource.h"
#include "xml/NameIndex.h"
#include "xml/PieceQueue.h"
#include "xml/XmlSource.h"
#include "xml/XmlText.h"

namespace grvhost {

namespace {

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
  // Whether `numbers` grows with the elements: some key of the column is numeric.
  bool keepsNumbers = false;
  bool numericKeys = true;
  bool stringKeys = true;
  bool allColours = true;
  bool anyValue = false;
};

// An edge end that named no node declared before it, resolved once every node is known.
struct LaterEnd {
  unsigned int edge;
  bool target;
  std::string name;
  std::size_t offset;
};

// Below this size a file is parsed whole; above it, a piece at a time.
constexpr std::size_t wholeBelow = std::size_t(8) << 20;
constexpr std::size_t pieceBytes = std::size_t(512) << 10;

// An element child of a graph as the reader takes it: what it is and, for a node or an edge, its
// names (the node's id, or the edge's source and target) with their hashes, listed ahead of the
// reading, by the thread that parsed the piece it is in.
struct Child {
  enum Kind : unsigned char { Node, Edge, Data, Hyperedge, Other };
  pugi::xml_node element;
  Kind kind = Other;
  // Whether a graph is nested in the node or edge.
  bool nestsGraph = false;
  // Whether its values are listed (Value); if not, they are read from the element.
  bool valuesListed = false;
  // A missing name has no data; it is refused when the element is read, in the order of the file.
  std::string_view names[2];
  std::uint64_t hashes[2] = {0, 0};
  const char* edgeId = "";
  std::uint32_t firstValue = 0;
  std::uint32_t valueCount = 0;
  // In a piece whose names the listing thread took to the index (Listed::indexed), what it found
  // there: for an edge its ends (UINT_MAX: not there yet), for a node the index it was added
  // with, or that its name was there already.
  bool duplicate = false;
  unsigned int ends[2] = {UINT_MAX, UINT_MAX};
};

// A <data> of a node or an edge, listed with its key and, for plain text, the text and the
// number it holds when its key is numeric.
struct Value {
  pugi::xml_node element;
  std::size_t key = 0;
  std::string_view text;
  bool plain = false;
  bool numberRead = false;
  double number = 0;
};

struct Listed {
  std::vector<Child> children;
  std::vector<Value> values;
  std::size_t nodes = 0;
  std::size_t edges = 0;
  // The children's names are in the index, or looked up there (Child).
  bool indexed = false;
  void clear() {
    children.clear();
    values.clear();
    nodes = 0;
    edges = 0;
    indexed = false;
  }
};

using Piece = PieceQueue<Listed>::Piece;

// The children of a graph that a large file is cut before.
struct GraphChildren {
  static constexpr std::string_view names[] = {"node", "edge"};
};

// Refused input: the parse starts again on the whole file.
struct BadCut {};

class GraphMLParser {
 public:
  GraphMLParser(const char* data, std::size_t size, const std::string& displayName,
                const LineSource& lines, const ReadLimits& limits)
      : data(data),
        size(size),
        displayName(displayName),
        lines(lines),
        limits(limits),
        source(data, size, displayName, lines, limits) {}

  // Reads the file a piece at a time when it is large and the cuts hold; false when they do
  // not. Each piece is copied into one buffer, used again for the next, and parsed there in
  // place: the text itself is left as it was, and is handed to `release` a piece at a time once
  // read, so that a mapped file need not stay in memory.
  bool parseInPieces(GraphDocument& document,
                     const std::function<void(std::size_t, std::size_t)>& release);
  // `text` is the parser's text, parsed in place.
  void parseWhole(char* text, GraphDocument& document);

 private:
  // The root's attributes, keys and data, and the graph's own attributes; returns the graph.
  pugi::xml_node readRoot(const pugi::xml_document& xml, GraphDocument& document);
  void readKeys(const pugi::xml_node& root, GraphDocument& document);
  // A graph nested in a node or an edge, read once every child of the top graph is, with the
  // offset of the text its document was parsed from.
  struct NestedGraph {
    pugi::xml_node graph;
    std::size_t depth;
    std::size_t base;
  };
  // The children of the top graph, with the graphs nested in its nodes and edges.
  void readChildren(const pugi::xml_node& parent, GraphDocument& document);
  // Children of the top graph, of the whole document or of one piece of it; the graphs nested in
  // them are added to `nested`.
  void readListed(const Listed& listed, std::vector<NestedGraph>& nested, GraphDocument& document);
  // What the reading takes from an element child of a graph, found on any thread; the values of
  // a node or an edge are added to `values`.
  Child listedChild(const pugi::xml_node& element, std::vector<Value>& values) const;
  // Lists `count` element children at most, from `from` on; returns the child after the last.
  pugi::xml_node listChildren(pugi::xml_node from, std::size_t count, Listed& listed) const;
  // Depth first without recursion: a graph's nested graphs after its own children.
  void readNested(std::vector<NestedGraph>& nested, GraphDocument& document);
  // Parses a piece of the graph's children and lists them: on any thread, changing nothing but
  // the piece (the keys its values are looked up in are not changed once read).
  void parsePiece(Piece& piece) const;
  // Names of the children from `first` to `last` in the index, fetched ahead of their lookups.
  void fetchNames(const std::vector<Child>& children, std::size_t first, std::size_t last) const;
  // The listed children's names added to the index or looked up there, on the thread that
  // listed them, in its turn.
  void indexPiece(Listed& listed, const std::function<void()>& letNextIn);
  void readNode(const Child& node, const Listed* listed, GraphDocument& document);
  void readEdge(const Child& edge, const Listed* listed, GraphDocument& document);
  void readGraphData(const pugi::xml_node& element, GraphDocument& document);
  void addColumn(GraphDocument& document, Domain domain, KeyUse& use, std::size_t count);
  // Every column of the kind holds at least `count` elements.
  void growColumns(GraphDocument& document, Domain domain, std::size_t count);
  // Room for `count` elements in every column of the kind, none of them made yet.
  void reserveColumns(GraphDocument& document, Domain domain, std::size_t count);
  // The values of a node or an edge, listed or from the element.
  void readData(const Child& owner, const Listed* listed, Domain domain, unsigned int id,
                GraphDocument& document);
  void readValue(const pugi::xml_node& element, std::size_t keyIndex, const Value* listed,
                 Domain domain, unsigned int id, GraphDocument& document);
  void finish(GraphDocument& document);
  void makeProperties(GraphDocument& document, Domain domain);

  const char* data;
  std::size_t size;
  const std::string& displayName;
  const LineSource& lines;
  const ReadLimits& limits;
  XmlSource source;
  // The text of the document the keys are read from; key ids point into it.
  std::string skeleton;
  std::vector<KeyUse> keys;
  std::unordered_map<std::string_view, std::size_t> keyById;
  std::vector<PendingColumn> pendingNodes;
  std::vector<PendingColumn> pendingEdges;
  NameIndex nodeById;
  // Held alone while nodes are added, shared by threads looking edge ends up.
  std::shared_mutex indexInUse;
  // The nodes the threads have added to the index, in the order of the text.
  unsigned int indexedNodes = 0;
  std::vector<std::pair<grv::node, grv::node>> edgeEnds;
  std::vector<LaterEnd> laterEnds;
  Leniency undeclaredNodes;
  Leniency otherKindKeys;
  Leniency nestedGraphs;
};

bool GraphMLParser::parseInPieces(GraphDocument& document,
                                  const std::function<void(std::size_t, std::size_t)>& release) {
  if (size < wholeBelow) return false;
  const std::size_t tail = lastEndTag(std::string_view(data, size), "graph");
  if (tail == std::string_view::npos) return false;
  const ChildTags<GraphChildren> tags(std::string_view(data, size));
  const std::size_t head = tags.next(0, tail);
  if (head == std::string_view::npos) return false;
  // The document without the graph's children: prologue, keys, the graph's tags, root data.
  skeleton.assign(data, head);
  skeleton.append(data + tail, size - tail);
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed =
      xml.load_buffer_inplace(skeleton.data(), skeleton.size(), XmlSource::parseOptions);
  if (!parsed || parsed.encoding != pugi::encoding_utf8) return false;
  const auto checkText = [&](std::size_t from, std::size_t to) {
    const std::size_t invalid = invalidTextOffset(std::string_view(data + from, to - from));
    if (invalid != std::string_view::npos)
      source.checkEncoding(parsed, from + invalid,
                           static_cast<unsigned char>(data[from + invalid]));
  };
  checkText(0, head);
  checkText(tail, size);
  source.splitAt(head, tail);
  const pugi::xml_node graph = readRoot(xml, document);
  Listed before;
  listChildren(graph.first_child(), SIZE_MAX, before);
  // A node or an edge that starts no cut (after text, say): read whole, so that the graphs
  // nested in it are read where the whole parse reads them.
  for (const Child& child : before.children)
    if (child.kind == Child::Node || child.kind == Child::Edge) return false;
  std::vector<NestedGraph> nested;
  readListed(before, nested, document);
  source.unsplit();

  std::vector<std::pair<std::size_t, std::size_t>> bounds;
  for (std::size_t start = head; start < tail;) {
    std::size_t end =
        start + pieceBytes < tail ? tags.next(start + pieceBytes, tail) : std::string_view::npos;
    if (end == std::string_view::npos) end = tail;
    bounds.emplace_back(start, end);
    start = end;
  }
  // Parsing a piece takes several times as long as reading it, and the threads add its nodes to
  // the index and look its edges' ends up: eight threads keep ahead of the reader (six and ten
  // were slower at a million nodes, twelve more so), with at least six pieces ahead of it, each
  // thread's pieces in places of their own. One piece is parsed by the reader alone.
  const unsigned int threads =
      bounds.size() < 2 ? 0 : std::min(std::max(std::thread::hardware_concurrency(), 2u) - 1, 8u);
  PieceQueue<Listed> queue(
      std::move(bounds), [this](Piece& piece) { parsePiece(piece); },
      [this](Piece& piece, const std::function<void()>& letNextIn) {
        indexPiece(piece.listed, letNextIn);
      },
      threads, std::max(threads, 1u) * std::max(1u, 6u / std::max(threads, 1u)));
  // Counted while the first pieces are parsed, on the cores the parsing leaves, and made room
  // for before any piece is indexed or read.
  const unsigned int cores = std::max(std::thread::hardware_concurrency(), 1u);
  const ChildTags<GraphChildren>::Counts expected =
      tags.count(head, tail, cores > threads ? cores - threads : 1);
  const std::size_t nodes = expected[0];
  const std::size_t edges = expected[1];
  release(head, tail);
  nodeById.reserve(nodes);
  document.nodeIds.reserve(nodes);
  edgeEnds.reserve(edges);
  reserveColumns(document, Domain::Node, nodes);
  reserveColumns(document, Domain::Edge, edges);
  queue.openTurns();
  // The pieces that hold nested graphs, kept until those are read.
  std::vector<std::pair<std::string, std::unique_ptr<pugi::xml_document>>> kept;
  Progress progress("reading " + displayName, size);
  for (std::size_t index = 0; index < queue.size(); ++index) {
    Piece& piece = queue.next();
    source.setBase(piece.start);
    const std::size_t nestedBefore = nested.size();
    readListed(piece.listed, nested, document);
    release(piece.start, piece.end);
    progress.advance(piece.end);
    if (nested.size() != nestedBefore) {
      kept.emplace_back(std::move(piece.text), std::move(piece.xml));
      piece.xml = std::make_unique<pugi::xml_document>();
    } else {
      piece.xml->reset();
    }
    queue.done();
  }
  readNested(nested, document);
  source.setBase(0);
  finish(document);
  return true;
}

void GraphMLParser::parsePiece(Piece& piece) const {
  // Text that is not UTF-8 fails the pieces; the whole parse then says where.
  if (invalidTextOffset(std::string_view(data + piece.start, piece.end - piece.start)) !=
      std::string_view::npos)
    throw BadCut{};
  piece.text.assign(data + piece.start, piece.end - piece.start);
  const pugi::xml_parse_result result = piece.xml->load_buffer_inplace(
      piece.text.data(), piece.text.size(), XmlSource::parseOptions | pugi::parse_fragment,
      pugi::encoding_utf8);
  if (!result) throw BadCut{};
  piece.listed.clear();
  listChildren(piece.xml->first_child(), SIZE_MAX, piece.listed);
}

void GraphMLParser::fetchNames(const std::vector<Child>& children, std::size_t first,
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

// A piece's nodes are added in the order of the text, one piece after the other, each with the
// index the reader gives it; a piece of edges alone lets the next piece in first and looks its
// ends up beside the others, while no node is added. An end whose node comes later in the text
// is looked up again once every node is read, as it is when the text is read in one go.
void GraphMLParser::indexPiece(Listed& listed, const std::function<void()>& letNextIn) {
  std::vector<Child>& children = listed.children;
  std::unique_lock<std::shared_mutex> adding(indexInUse, std::defer_lock);
  std::shared_lock<std::shared_mutex> reading(indexInUse, std::defer_lock);
  if (listed.nodes != 0) {
    adding.lock();
  } else {
    letNextIn();
    reading.lock();
  }
  constexpr std::size_t batch = 32;
  for (std::size_t first = 0; first < children.size(); first += batch) {
    const std::size_t last = std::min(first + batch, children.size());
    fetchNames(children, first, last);
    for (std::size_t at = first; at < last; ++at) {
      Child& child = children[at];
      if (child.kind == Child::Node && child.names[0].data() != nullptr) {
        child.ends[0] = indexedNodes;
        child.duplicate = !nodeById.insert(child.names[0], indexedNodes, child.hashes[0]);
        if (!child.duplicate) ++indexedNodes;
      } else if (child.kind == Child::Edge) {
        for (int end = 0; end < 2; ++end)
          if (child.names[end].data() != nullptr)
            child.ends[end] = nodeById.find(child.names[end], child.hashes[end]);
      }
    }
  }
  listed.indexed = true;
}

void GraphMLParser::parseWhole(char* text, GraphDocument& document) {
  pugi::xml_document xml;
  Progress::announceLarge("parsing " + displayName, size);
  // Checked before the parse changes the text in place; said only if pugixml took it as UTF-8.
  const std::size_t invalid = invalidTextOffset(std::string_view(data, size));
  const unsigned char invalidByte = invalid < size ? static_cast<unsigned char>(data[invalid]) : 0;
  // In place: the file's buffer holds the document's text, read once and never copied.
  const pugi::xml_parse_result parsed =
      xml.load_buffer_inplace(text, size, XmlSource::parseOptions);
  source.checkEncoding(parsed, invalid, invalidByte);
  source.checkParsed(parsed);
  readChildren(readRoot(xml, document), document);
  finish(document);
}

pugi::xml_node GraphMLParser::readRoot(const pugi::xml_document& xml, GraphDocument& document) {
  for (const pugi::xml_node& child : xml.children())
    if (child.type() == pugi::node_doctype &&
        std::string_view(child.value()).find("<!ENTITY") != std::string_view::npos)
      document.warnings.push_back("line " + std::to_string(lines.lineOf(source.absolute(child))) +
                                  ": the DOCTYPE declares entities, which are not expanded: "
                                  "references to them stay text");
  const pugi::xml_node root = xml.document_element();
  if (!isElement(root, "graphml"))
    source.fail(root,
                std::string("not a GraphML document: the root element is <") + root.name() + ">");
  for (const pugi::xml_attribute& attribute : root.attributes())
    document.graphml.rootAttributes.emplace_back(attribute.name(), attribute.value());

  readKeys(root, document);
  for (KeyUse& use : keys) {
    if (use.forNode) addColumn(document, Domain::Node, use, 0);
    if (use.forEdge) addColumn(document, Domain::Edge, use, 0);
  }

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
void GraphMLParser::readChildren(const pugi::xml_node& parent, GraphDocument& document) {
  std::vector<NestedGraph> nested;
  // A few thousand children at a time, so that the list stays small beside the document.
  Listed listed;
  for (pugi::xml_node next = parent.first_child(); next;) {
    listed.clear();
    next = listChildren(next, 4096, listed);
    readListed(listed, nested, document);
  }
  readNested(nested, document);
}

// The root is at depth 1, the graph at 2, its nodes and edges at 3.
constexpr std::size_t nestedDepth = 4;

void GraphMLParser::readListed(const Listed& listed, std::vector<NestedGraph>& nested,
                               GraphDocument& document) {
  const std::vector<Child>& children = listed.children;
  // Children not in the index yet are added or looked up here, with no thread beside.
  std::unique_lock<std::shared_mutex> adding(indexInUse, std::defer_lock);
  if (!listed.indexed) adding.lock();
  // Room in the columns for all the listed elements at once.
  growColumns(document, Domain::Node, document.nodeIds.size() + listed.nodes);
  growColumns(document, Domain::Edge, edgeEnds.size() + listed.edges);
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
        readGraphData(child.element, document);
        break;
      case Child::Hyperedge:
        source.fail(child.element, "hyperedges are not supported");
      case Child::Other:
        document.graphml.graphOtherMarkup += source.markupOf(child.element);
        break;
    }
  }
}

void GraphMLParser::readNested(std::vector<NestedGraph>& nested, GraphDocument& document) {
  for (std::size_t next = 0; next < nested.size(); ++next) {
    const auto [graph, level, graphBase] = nested[next];
    source.setBase(graphBase);
    if (limits.maxDepth != 0 && level > limits.maxDepth)
      source.fail(graph, "graphs nested " + std::to_string(level) +
                             " levels deep, more than the limit of " +
                             std::to_string(limits.maxDepth) + " (--max-depth)");
    source.note(nestedGraphs, source.absolute(graph),
                "in " + std::string(localName(graph.parent().name())) + " \"" +
                    graph.parent().attribute("id").value() + "\"");
    for (const pugi::xml_node& element : graph.children()) {
      if (element.type() != pugi::node_element) continue;
      Listed values;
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

void GraphMLParser::readNode(const Child& node, const Listed* listed, GraphDocument& document) {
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
  growColumns(document, Domain::Node, id + 1);
  readData(node, listed, Domain::Node, id, document);
}

void GraphMLParser::readEdge(const Child& edge, const Listed* listed, GraphDocument& document) {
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
  growColumns(document, Domain::Edge, id + 1);
  readData(edge, listed, Domain::Edge, id, document);
}

void GraphMLParser::readGraphData(const pugi::xml_node& element, GraphDocument& document) {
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

void GraphMLParser::readKeys(const pugi::xml_node& root, GraphDocument& document) {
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
    use.name = element.attribute("attr.name") ? element.attribute("attr.name").value() : key.id;
    use.type = element.attribute("attr.type") ? element.attribute("attr.type").value() : "string";
    use.element = element;
    if (!isNumericType(use.type) && use.type != "string" && use.type != "boolean")
      source.fail(element, "key \"" + key.id + "\" has the unknown attr.type \"" + use.type + "\"");
    use.forNode = key.domain == "node" || key.domain == "all";
    use.forEdge = key.domain == "edge" || key.domain == "all";
    use.forGraph = key.domain == "graph" || key.domain == "all";
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() == pugi::node_element && !isElement(child, "default"))
        key.otherMarkup += source.markupOf(child);
      if (isElement(child, "default")) {
        std::string text;
        if (source.content(child, text))
          source.fail(child, "the default of key \"" + key.id + "\" is markup");
        double number = 0;
        if (isNumericType(use.type) && !parseNumber(use.type, text, number))
          source.fail(child,
                      "the default \"" + text + "\" of key \"" + key.id + "\" is not " +
                          (use.type == "int" || use.type == "long" ? "an integer" : "a number"));
        key.defaultText = text;
      }
    }
    if (!keyById.emplace(element.attribute("id").value(), keys.size()).second)
      source.fail(element, "a second key with the id \"" + key.id + "\"");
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
      source.fail(use.element, "too many keys named \"" + use.name + "\"");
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
  columns.push_back(std::move(column));
  PendingColumn pending;
  pending.numericKeys = isNumericType(use.type);
  pending.stringKeys = use.type == "string";
  pending.keepsNumbers = pending.numericKeys;
  if (pending.keepsNumbers) pending.numbers.assign(count, 0.0);
  pendings.push_back(std::move(pending));
}

void GraphMLParser::reserveColumns(GraphDocument& document, Domain domain, std::size_t count) {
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

void GraphMLParser::growColumns(GraphDocument& document, Domain domain, std::size_t count) {
  std::vector<AttributeColumn>& columns = document.columns(domain);
  std::vector<PendingColumn>& pendings = domain == Domain::Node ? pendingNodes : pendingEdges;
  for (std::size_t index = 0; index < columns.size(); ++index) {
    AttributeColumn& column = columns[index];
    if (column.text.size() >= count) continue;
    column.text.resize(count);
    column.present.resize(count, false);
    if (column.graphml.keyIds.size() > 1) column.graphml.keyChoice.resize(count, 0);
    if (pendings[index].keepsNumbers) pendings[index].numbers.resize(count, 0.0);
  }
}

void GraphMLParser::readData(const Child& owner, const Listed* listed, Domain domain,
                             unsigned int id, GraphDocument& document) {
  if (owner.valuesListed) {
    for (std::uint32_t index = 0; index < owner.valueCount; ++index) {
      const Value& value = listed->values[owner.firstValue + index];
      readValue(value.element, value.key, &value, domain, id, document);
    }
    return;
  }
  for (const pugi::xml_node& element : owner.element.children()) {
    if (element.type() != pugi::node_element) continue;
    const std::string_view name = localName(element.name());
    if (name == "port") source.fail(element, "ports are not supported");
    if (name != "data") continue;
    const pugi::xml_attribute keyName = element.attribute("key");
    if (!keyName) source.fail(element, "a <data> without a key");
    const auto found = keyById.find(keyName.value());
    if (found == keyById.end())
      source.fail(element,
                  std::string("<data> names the undeclared key \"") + keyName.value() + "\"");
    readValue(element, found->second, nullptr, domain, id, document);
  }
}

void GraphMLParser::readValue(const pugi::xml_node& element, std::size_t keyIndex,
                              const Value* listed, Domain domain, unsigned int id,
                              GraphDocument& document) {
  const char* what = domain == Domain::Node ? "node" : "edge";
  const auto keyName = [&] { return std::string(element.attribute("key").value()); };
  KeyUse& use = keys[keyIndex];
  int columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
  if (columnIndex < 0) {
    source.note(otherKindKeys, source.absolute(element),
                "\"" + keyName() + "\" for " + document.graphml.keys[use.keyIndex].domain +
                    (domain == Domain::Node ? " on a node" : " on an edge"));
    addColumn(document, domain, use, id + 1);
    columnIndex = domain == Domain::Node ? use.nodeColumn : use.edgeColumn;
  }
  AttributeColumn& column = document.columns(domain)[columnIndex];
  PendingColumn& pending = (domain == Domain::Node ? pendingNodes : pendingEdges)[columnIndex];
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
    grv::Color colour;
    pending.allColours = grv::Color::fromHex(text, colour);
  }
}

Child GraphMLParser::listedChild(const pugi::xml_node& element, std::vector<Value>& values) const {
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
    const auto found = keyById.find(inner.attribute("key").value());
    if (!inner.attribute("key") || found == keyById.end()) {
      child.valuesListed = false;
      continue;
    }
    Value value;
    value.element = inner;
    value.key = found->second;
    value.plain = !inner.first_child();
    if (value.plain) {
      value.text = inner.value();
      const std::string& type = keys[value.key].type;
      value.numberRead = isNumericType(type) && parseNumber(type, value.text, value.number);
    }
    values.push_back(value);
  }
  if (!child.valuesListed) values.resize(first);
  child.firstValue = static_cast<std::uint32_t>(first);
  child.valueCount = static_cast<std::uint32_t>(values.size() - first);
  return child;
}

pugi::xml_node GraphMLParser::listChildren(pugi::xml_node from, std::size_t count,
                                           Listed& listed) const {
  for (; from && count > 0; from = from.next_sibling()) {
    if (from.type() != pugi::node_element) continue;
    listed.children.push_back(listedChild(from, listed.values));
    listed.nodes += listed.children.back().kind == Child::Node;
    listed.edges += listed.children.back().kind == Child::Edge;
    --count;
  }
  return from;
}

// Once every element is read: the ends that named no node declared before them (a node of its
// own when none is declared at all), the graph's nodes and edges, and the properties.
void GraphMLParser::finish(GraphDocument& document) {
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
  growColumns(document, Domain::Node, nodes);
  growColumns(document, Domain::Edge, edgeEnds.size());
  // Names for every edge, or none: edges after the last named one have empty names.
  if (!document.edgeIds.empty()) document.edgeIds.resize(edgeEnds.size());
  grv::Graph& graph = document.graph();
  graph.addNodes(static_cast<unsigned int>(nodes));
  graph.addEdges(edgeEnds);
  edgeEnds = {};
  makeProperties(document, Domain::Node);
  makeProperties(document, Domain::Edge);
  source.warn(document, undeclaredNodes,
              "edges name nodes that the file does not declare: they are added as nodes", "node");
  source.warn(document, otherKindKeys,
              "keys are used on another kind of element than they are declared for: accepted there",
              "key");
  source.warn(
      document, nestedGraphs,
      "nested graphs are flattened: their nodes and edges join the top graph, their own data "
      "are dropped",
      "graph");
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
      // The graph's elements are its ids in order, as many as the column has.
      const auto valueOf = [&](std::size_t id) {
        return column.present[id] ? pending.numbers[id] : fallback;
      };
      if (domain == Domain::Node)
        property->setNodeValues(graph.getNodeVector(), valueOf);
      else
        property->setEdgeValues(graph.getEdgeVector(), valueOf);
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

namespace {

bool readWhole(std::string& text, const std::string& displayName, const LineSource& lines,
               const ReadLimits& limits, GraphDocument& document, std::string& error) {
  GraphDocument read;
  try {
    GraphMLParser(text.data(), text.size(), displayName, lines, limits)
        .parseWhole(text.data(), read);
  } catch (const ReadFailure& failure) {
    error = failure.message;
    return false;
  }
  document = std::move(read);
  return true;
}

// Reads a large text in pieces; false when it is small or a cut does not hold. A failure in
// pieces is said as the whole parse finds it, so that no cut shows.
bool readInPieces(const char* data, std::size_t size, const std::string& displayName,
                  const LineSource& lines, const ReadLimits& limits, GraphDocument& document,
                  const std::function<void(std::size_t, std::size_t)>& release) {
  GraphDocument read;
  try {
    if (!GraphMLParser(data, size, displayName, lines, limits).parseInPieces(read, release))
      return false;
  } catch (const ReadFailure&) {
    return false;
  } catch (const BadCut&) {
    return false;
  }
  document = std::move(read);
  return true;
}

}  // namespace

bool readGraphMLBuffer(const char* data, std::size_t size, const std::string& displayName,
                       GraphDocument& document, std::string& error, const ReadLimits& limits) {
  LineSource lines;
  lines.original = data;
  lines.size = size;
  if (readInPieces(data, size, displayName, lines, limits, document,
                   [](std::size_t, std::size_t) {}))
    return true;
  std::string copy(data, size);
  return readWhole(copy, displayName, lines, limits, document, error);
}

bool readGraphMLFile(const std::string& path, GraphDocument& document, std::string& error,
                     const ReadLimits& limits) {
  LineSource lines;
  lines.path = path;
  {
    const MappedFile mapped(path);
    if (mapped.data != nullptr &&
        readInPieces(mapped.data, mapped.size, path, lines, limits, document,
                     [&](std::size_t from, std::size_t to) { mapped.release(from, to); }))
      return true;
  }
  std::string contents;
  if (!readWholeFile(path, contents, error)) return false;
  return readWhole(contents, path, lines, limits, document, error);
}

}  // namespace grvhost
