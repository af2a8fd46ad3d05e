/*
 * Turns a graph document into GraphML text, either whole through writeGraphML or window by window
 * through GraphMLStreamWriter, with the same helpers behind both. The head goes out first: the
 * root tag, the declared keys, keys made for columns without one, then the graph's start tag and
 * data. Writing it also fills the list of made key ids, which the column descriptions need, so it
 * must come before the elements. Nodes follow, then edges, formatted from shared state that is
 * only read, and the tail closes the graph and the root.
 */
#include "GraphMLWriter.h"

#include "graphml/GraphMLStreamWriter.h"

#include <algorithm>
#include <set>
#include <string_view>

#include <grivane/ColorProperty.h>

#include "document/ColumnValues.h"
#include "files/Progress.h"
#include "files/UsableCores.h"
#include "graphml/ToolColours.h"
#include "xml/EndNames.h"
#include "xml/OrderedChunks.h"
#include "xml/XmlOutput.h"
#include "xml/XmlText.h"

namespace grvhost {

namespace {

const char* const graphmlNamespace = "http://graphml.graphdrawing.org/xmlns";

// The GraphML type of a key that fits what is written for `column`.
std::string keyType(const AttributeColumn& column, const ColumnValues& values) {
  // Numbers under a key declared string or boolean are typed double, while other declared types
  // stay as they are. Colours are written as text, whatever was declared.
  const std::string& declared = column.graphml.declaredType;
  if (values.fromNumbers())
    return declared == "string" || declared == "boolean" ? "double" : declared;
  if (values.fromColours()) return "string";
  return declared;
}

// Key ids for the columns and graph attributes that have none, unique among the declared ones.
class KeyIds {
 public:
  explicit KeyIds(const GraphDocument& document) {
    for (const GraphMLKey& key : document.graphml.keys) used.insert(key.id);
  }
  // Counts up until an id is not taken, and takes it by the same insert, so made ids differ from
  // each other as well. With d0 and d2 declared, the first two calls give d1 and d3.
  std::string next() {
    std::string id;
    do id = "d" + std::to_string(counter++);
    while (!used.insert(id).second);
    return id;
  }

 private:
  std::set<std::string> used;
  unsigned int counter = 0;
};

// Holds `keyChoice` by reference into the document's column, so it must not outlive that document.
// The key ids are a copy, because a made id may be added to them.
struct WrittenColumn {
  std::vector<std::string> keyIds;
  const std::vector<unsigned char>& keyChoice;
  ColumnValues values;
  bool markup;
  // Which channel of the run's colour the column holds (0 red, 1 green, 2 blue), or -1: Gephi
  // keeps an element's colour in integer attributes r, g and b.
  int channel = -1;

  // `keyChoice` holds an index into `keyIds` for each element id; when it is empty, the first key
  // serves them all. So `keyIds` may not be empty here, which writtenColumns sees to.
  const std::string& keyOf(unsigned int id) const {
    return keyChoice.empty() ? keyIds.front() : keyIds[keyChoice[id]];
  }
};

// Whitespace alone is an element's text only where xml:space="preserve" says so.
void preserveSpace(XmlOutput& out, std::string_view text) {
  if (isWhitespaceOnly(text)) out.raw(" xml:space=\"preserve\"");
}

void writeKey(XmlOutput& out, const std::string& id, const char* domain, const std::string& name,
              const std::string& type, const std::optional<std::string>& defaultText) {
  out.raw("  <key");
  out.attribute("id", id);
  out.attribute("for", domain);
  out.attribute("attr.name", name);
  out.attribute("attr.type", type);
  if (!defaultText) {
    out.raw(" />\n");
    return;
  }
  out.raw(">\n    <default");
  preserveSpace(out, *defaultText);
  out.raw(">");
  out.text(*defaultText);
  out.raw("</default>\n  </key>\n");
}

// The keys as a file declared them, with what they held.
void writeDeclaredKeys(XmlOutput& out, const GraphDocument& document) {
  for (const GraphMLKey& key : document.graphml.keys) {
    out.raw("  <key");
    for (const auto& attribute : key.attributes) out.attribute(attribute.first, attribute.second);
    if (key.otherMarkup.empty() && !key.defaultText) {
      out.raw(" />\n");
      continue;
    }
    out.raw(">");
    out.raw(key.otherMarkup);
    if (key.defaultText) {
      out.raw("<default");
      preserveSpace(out, *key.defaultText);
      out.raw(">");
      out.text(*key.defaultText);
      out.raw("</default>");
    }
    out.raw("</key>\n");
  }
}

// One <data> element on a line of its own; markup goes out as it was read, never re-indented, so
// that the output grows with the input and no faster.
void writeData(XmlOutput& out, std::string_view indent, const std::string& keyId,
               std::string_view value, bool markup) {
  out.raw(indent);
  out.raw("<data");
  out.attribute("key", keyId);
  // An element whose value is empty still gets its data element, which keeps it apart from one
  // that has no value and gets none.
  if (value.empty()) {
    out.raw(" />\n");
    return;
  }
  if (!markup) preserveSpace(out, value);
  out.raw(">");
  if (markup)
    out.raw(value);
  else
    out.text(value);
  out.raw("</data>\n");
}

// Gephi's colour attributes, when all three are there as integers of one key each.
void markColourChannels(const GraphDocument& document, Domain domain,
                        std::vector<WrittenColumn>& written) {
  const std::vector<AttributeColumn>& columns = document.columns(domain);
  // Holds column indexes, -1 until found. If two fitting columns share a name, the later one wins.
  // One missing channel leaves all three as ordinary columns.
  int found[3] = {-1, -1, -1};
  const char* const names[3] = {"r", "g", "b"};
  for (std::size_t index = 0; index < columns.size(); ++index)
    for (int channel = 0; channel < 3; ++channel)
      if (columns[index].name == names[channel] && columns[index].kind == AttributeKind::Number &&
          columns[index].graphml.declaredType == "int" && columns[index].graphml.keyIds.size() == 1)
        found[channel] = static_cast<int>(index);
  if (found[0] < 0 || found[1] < 0 || found[2] < 0) return;
  for (int channel = 0; channel < 3; ++channel) written[found[channel]].channel = channel;
}

// What writing one kind of element needs, shared read-only by the threads that format it.
struct ElementWriting {
  const GraphDocument& document;
  bool nodes;
  std::size_t count;
  const std::vector<WrittenColumn>& columns;
  const EndNames& endNames;
  // The colour of the run, for the colour fields of other tools inside markup values.
  const grv::ColorProperty* colours;
};

// Each thread's own strings for values made anew.
struct ElementScratch {
  std::string repainted;
  std::string scratch;
};

// Writes one node or edge. The start tag is left unclosed until a first data element or port turns
// up, so an element without content ends as a self-closed tag. Only `out` and `own` are changed,
// so threads may run this side by side if each has its own pair.
void writeElement(XmlOutput& out, const ElementWriting& writing, unsigned int id,
                  ElementScratch& own) {
  const bool nodes = writing.nodes;
  const GraphDocument& document = writing.document;
  const grv::Graph& graph = document.graph();
  const grv::ColorProperty* colours = writing.colours;
  if (nodes) {
    out.raw("    <node");
    out.attribute("id", document.nodeIds[id]);
  } else {
    // The ends' names are scattered in memory: ask for them a few edges ahead.
    if (id + 32 < writing.count) {
      // The check above keeps the index within the edges: of 100 edges, edge 67 is the last to ask
      // ahead, for edge 99.
      const auto& ahead = graph.ends(grv::edge(id + 32));
      writing.endNames.fetch(ahead.first.id);
      writing.endNames.fetch(ahead.second.id);
    }
    out.raw("    <edge");
    const std::string& edgeId = document.edgeId(id);
    if (!edgeId.empty()) out.attribute("id", edgeId);
    const auto& ends = graph.ends(grv::edge(id));
    out.attribute("source", writing.endNames[ends.first.id]);
    out.attribute("target", writing.endNames[ends.second.id]);
    const auto& attributes = document.graphml.edgeAttributes;
    // The list may be shorter than the number of edges, or empty; edges beyond it have no further
    // attributes.
    if (id < attributes.size())
      for (const auto& [name, value] : attributes[id]) out.attribute(name, value);
  }
  bool open = false;
  for (const WrittenColumn& column : writing.columns) {
    // With a run's colour at hand, a channel column is written for every element, even one that
    // had no value; without it, the column falls back to its stored values.
    const bool channel = column.channel >= 0 && colours != nullptr;
    if (!channel && !column.values.has(id)) continue;
    if (!open) out.raw(">\n");
    open = true;
    if (channel) {
      // In an element coloured (255, 128, 0) the r column gets 255 and the g column 128; the
      // stored number is not read.
      const grv::Color colour =
          nodes ? colours->getNodeValue(grv::node(id)) : colours->getEdgeValue(grv::edge(id));
      writeData(out, "      ", column.keyOf(id), std::to_string(colour[column.channel]), false);
    } else if (column.markup && colours != nullptr) {
      // Repaints a copy, so the document keeps the text it was read with.
      own.repainted = column.values.text(id, own.scratch);
      const grv::Color colour =
          nodes ? colours->getNodeValue(grv::node(id)) : colours->getEdgeValue(grv::edge(id));
      repaintToolMarkup(own.repainted, nodes ? Domain::Node : Domain::Edge, colour);
      writeData(out, "      ", column.keyOf(id), own.repainted, true);
    } else {
      writeData(out, "      ", column.keyOf(id), column.values.text(id, own.scratch),
                column.markup);
    }
  }
  const auto& ports = document.graphml.nodePorts;
  // Ports come after the data and may be the node's first content, so they too may have to close
  // the start tag.
  if (nodes && id < ports.size() && !ports[id].empty()) {
    if (!open) out.raw(">\n");
    open = true;
    out.raw("      ");
    out.raw(ports[id]);
    out.raw("\n");
  }
  out.raw(open ? (nodes ? "    </node>\n" : "    </edge>\n") : " />\n");
}

// Elements per chunk formatted on one thread; a document of fewer than two chunks' worth of an
// element kind is formatted on the writing thread alone.
constexpr std::size_t chunkElements = 4096;

// Formats the elements of one kind in id order, either on this thread or in chunks that are put
// out in sequence, so the text does not depend on the number of threads.
void writeElements(XmlOutput& out, const GraphDocument& document, Domain domain,
                   const std::vector<WrittenColumn>& columns, const EndNames& endNames,
                   unsigned int threads) {
  const bool nodes = domain == Domain::Node;
  const grv::Graph& graph = document.graph();
  const std::size_t count = nodes ? graph.numberOfNodes() : graph.numberOfEdges();
  const std::string& painted = document.computedColour(domain);
  // Null when no colour was computed or the named property is not a colour property; channel and
  // markup columns then go out as stored.
  const auto* colours = painted.empty()
                            ? nullptr
                            : dynamic_cast<const grv::ColorProperty*>(graph.findProperty(painted));
  const ElementWriting writing{document, nodes, count, columns, endNames, colours};
  Progress progress(nodes ? "writing nodes" : "writing edges", count);
  // Rounded up: 10000 elements make 3 chunks, the last holding ids 8192 to 9999. So 4096 elements
  // stay on this thread, and 4097 can go to several.
  const std::size_t chunks = (count + chunkElements - 1) / chunkElements;
  if (threads <= 1 || chunks < 2) {
    ElementScratch own;
    for (unsigned int id = 0; id < count; ++id) {
      writeElement(out, writing, id, own);
      if ((id & 0xfff) == 0xfff) progress.advance(id + 1);
    }
  } else {
    const auto format = [&](std::size_t chunk, XmlOutput& into) {
      ElementScratch own;
      const std::size_t end = std::min(count, (chunk + 1) * chunkElements);
      for (auto id = static_cast<unsigned int>(chunk * chunkElements); id < end; ++id)
        writeElement(into, writing, id, own);
    };
    const auto written = [&](std::size_t chunk) {
      progress.advance(std::min(count, (chunk + 1) * chunkElements));
    };
    writeChunksInOrder(out, chunks,
                       static_cast<unsigned int>(std::min<std::size_t>(threads, chunks)), format,
                       written);
  }
  progress.advance(count);
}

void writeRootStart(XmlOutput& out, const GraphDocument& document) {
  out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<graphml");
  // Only an attribute named exactly xmlns counts; a prefixed declaration such as xmlns:y still
  // leaves the default namespace to be added.
  bool hasNamespace = false;
  for (const auto& attribute : document.graphml.rootAttributes)
    hasNamespace = hasNamespace || attribute.first == "xmlns";
  if (!hasNamespace) out.attribute("xmlns", graphmlNamespace);
  for (const auto& attribute : document.graphml.rootAttributes)
    out.attribute(attribute.first, attribute.second);
  out.raw(">\n");
}

// The columns of one kind as written; a column without a key takes `newKeyIds[index]`.
std::vector<WrittenColumn> writtenColumns(const GraphDocument& document, Domain domain,
                                          const std::vector<std::string>& newKeyIds) {
  std::vector<WrittenColumn> written;
  const std::vector<AttributeColumn>& columns = document.columns(domain);
  for (std::size_t index = 0; index < columns.size(); ++index) {
    const AttributeColumn& column = columns[index];
    WrittenColumn entry{column.graphml.keyIds, column.graphml.keyChoice,
                        ColumnValues(document, domain, column), column.markup};
    // The index is the column's place in its document, so a window's columns must stand in the
    // order of the head's, for which the ids were made.
    if (entry.keyIds.empty()) entry.keyIds.push_back(newKeyIds[index]);
    written.push_back(std::move(entry));
  }
  markColourChannels(document, domain, written);
  return written;
}

// The declarations, keys made for the columns and graph attributes that have none, and the
// graph's start tag with its own markup and data. `newKeyIds` gets, per kind and column, the id
// of the key made for it (empty for a declared one).
void writeHead(XmlOutput& out, const GraphDocument& document,
               std::vector<std::string> (&newKeyIds)[2]) {
  // Declared ids are collected before new ones are made, and the keys for nodes, edges and the
  // graph draw on one counter, so no made id clashes with another key.
  writeRootStart(out, document);
  writeDeclaredKeys(out, document);
  KeyIds keyIds(document);
  for (const Domain domain : {Domain::Node, Domain::Edge}) {
    std::vector<std::string>& ids = newKeyIds[domain == Domain::Node ? 0 : 1];
    for (const AttributeColumn& column : document.columns(domain)) {
      // An entry is added for every column before the skip, so that positions match column
      // indexes. Of three columns with only the second lacking a key, the list becomes empty, d0,
      // empty, if d0 is free.
      ids.emplace_back();
      if (!column.graphml.keyIds.empty()) continue;
      const ColumnValues values(document, domain, column);
      ids.back() = keyIds.next();
      writeKey(out, ids.back(), domain == Domain::Node ? "node" : "edge", column.name,
               keyType(column, values), values.defaultText());
    }
  }
  // Kept in step with the attributes by index: the ids are settled here, ahead of the graph's
  // start tag, while the values can be written only inside it.
  std::vector<std::string> graphKeys;
  for (const GraphAttribute& attribute : document.graphAttributes) {
    std::string keyId = attribute.graphml.keyId;
    if (keyId.empty()) {
      keyId = keyIds.next();
      writeKey(out, keyId, "graph", attribute.name, "string", std::nullopt);
    }
    graphKeys.push_back(keyId);
  }

  out.raw("  <graph");
  if (!document.graphId.empty()) out.attribute("id", document.graphId);
  out.attribute("edgedefault", document.directed ? "directed" : "undirected");
  out.raw(">\n");
  if (!document.graphml.graphOtherMarkup.empty()) {
    out.raw("    ");
    out.raw(document.graphml.graphOtherMarkup);
    out.raw("\n");
  }
  for (std::size_t index = 0; index < document.graphAttributes.size(); ++index)
    writeData(out, "    ", graphKeys[index], document.graphAttributes[index].value,
              document.graphAttributes[index].markup);
}

// Closes what writeHead opened. The root's data stands between the two end tags, since it belongs
// to the root and not to the graph.
void writeTail(XmlOutput& out, const GraphDocument& document) {
  out.raw("  </graph>\n");
  for (const GraphMLDocumentFields::RootData& rootData : document.graphml.rootData)
    writeData(out, "  ", rootData.keyId, rootData.value, rootData.markup);
  out.raw("</graphml>\n");
}

}  // namespace

bool writeGraphML(const GraphDocument& document, std::FILE* stream, std::string& error,
                  const GraphMLWriting& how) {
  const unsigned int threads = how.threads != 0 ? how.threads : std::min(UsableCores::count(), 8u);
  XmlOutput out(stream, how.startWriteback);
  // Filled by writeHead and read by writtenColumns, which would find no entry for a column without
  // a key if it ran first.
  std::vector<std::string> newKeyIds[2];
  writeHead(out, document, newKeyIds);
  const std::vector<WrittenColumn> nodeColumns =
      writtenColumns(document, Domain::Node, newKeyIds[0]);
  const std::vector<WrittenColumn> edgeColumns =
      writtenColumns(document, Domain::Edge, newKeyIds[1]);
  const EndNames endNames(document.nodeIds);
  writeElements(out, document, Domain::Node, nodeColumns, endNames, threads);
  writeElements(out, document, Domain::Edge, edgeColumns, endNames, threads);
  writeTail(out, document);
  return out.finish(error);
}

GraphMLStreamWriter::GraphMLStreamWriter(const GraphDocument& head) : head(head) {}

void GraphMLStreamWriter::writeHead(XmlOutput& out) {
  // The helper appends, so ids left from an earlier call would shift the new ones away from their
  // column indexes.
  newKeyIds[0].clear();
  newKeyIds[1].clear();
  grvhost::writeHead(out, head, newKeyIds);
}

void GraphMLStreamWriter::writeWindow(XmlOutput& out, const GraphDocument& window,
                                      std::size_t nodes) const {
  // Covers all the window's nodes, including those past `nodes`: they are not written here but may
  // still be the ends of its edges.
  const EndNames endNames(window.nodeIds);
  ElementScratch own;
  for (const Domain domain : {Domain::Node, Domain::Edge}) {
    const bool ofNodes = domain == Domain::Node;
    const std::vector<WrittenColumn> columns =
        writtenColumns(window, domain, newKeyIds[ofNodes ? 0 : 1]);
    const grv::Graph& graph = window.graph();
    const std::size_t count = ofNodes ? nodes : graph.numberOfEdges();
    const std::string& painted = window.computedColour(domain);
    const auto* colours =
        painted.empty() ? nullptr
                        : dynamic_cast<const grv::ColorProperty*>(graph.findProperty(painted));
    const ElementWriting writing{window, ofNodes, count, columns, endNames, colours};
    for (unsigned int id = 0; id < count; ++id) writeElement(out, writing, id, own);
  }
}

void GraphMLStreamWriter::writeTail(XmlOutput& out) const { grvhost::writeTail(out, head); }

}  // namespace grvhost
