#include "GraphMLStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "files/MappedFile.h"
#include "files/Progress.h"
#include "files/UsableCores.h"
#include "graphml/GraphMLElementReader.h"
#include "graphml/GraphMLPieces.h"
#include "graphml/GraphMLStreamCuts.h"
#include "graphml/GraphMLStreamIds.h"
#include "graphml/GraphMLStreamWriter.h"
#include "graphml/KeyColumns.h"
#include "xml/ChildTags.h"
#include "xml/LineSource.h"
#include "xml/PieceQueue.h"
#include "xml/XmlOutput.h"
#include "xml/XmlSource.h"

namespace grvhost {

namespace {

// What the first pass keeps in memory besides the pieces in flight and the node ids
// (GraphMLStreamIds): edge ends that name a node not seen yet, kept whole, and the distinct
// values. Beyond these, exactness cannot be shown and the file is read whole.
constexpr std::size_t laterEndBytes = std::size_t(32) << 20;
constexpr std::size_t distinctValues = std::size_t(1) << 20;

std::uint64_t bitsOf(double number) {
  std::uint64_t bits;
  std::memcpy(&bits, &number, sizeof bits);
  return bits;
}

// What a key is to the scan.
struct KeyUse {
  bool forNode = false;
  bool forEdge = false;
  bool numeric = false;
};

// One piece of the first pass, as its thread found it.
struct ScannedPiece {
  ListedChildren listed;
  std::string refusal;
  std::vector<std::string_view> nodes;
  std::vector<std::string_view> ends;
  // What its turn found: a node id that an earlier node has, and the ends that name no node
  // declared before them, to be looked up once every node is known.
  std::string duplicate;
  std::vector<std::string_view> unknownEnds;
  // The numbers of ends of the numbered ids, looked up once the turn has passed.
  std::vector<std::pair<std::uint64_t, std::string_view>> numberedEnds;
  bool nodeAfterEdge = false;
  bool anyEdge = false;
  // Per kind: the measure's values, and whether an element has none.
  std::vector<std::pair<std::uint64_t, std::string_view>> values[2];
  bool absent[2] = {false, false};
  // Per kind, the keys whose values hold markup in this piece.
  std::vector<std::size_t> markupKeys[2];
};

// One piece of the second pass: its elements written.
struct WrittenPiece {
  ListedChildren listed;
  std::string written;
};

// Keeps what XmlOutput formats in one string.
class StringSink : public XmlOutput::Sink {
 public:
  explicit StringSink(std::string& into) : into(into) {}
  void take(std::vector<char>& buffer, std::size_t used) override {
    into.append(buffer.data(), used);
    if (buffer.empty()) buffer.resize(std::size_t(64) << 10);
  }

 private:
  std::string& into;
};

unsigned int pieceThreads(std::size_t pieces) {
  return pieces < 2 ? 0 : std::min(std::max(UsableCores::count(), 2u) - 1, 8u);
}

std::size_t piecePlaces(unsigned int threads) {
  return std::max(threads, 1u) * std::max(1u, 6u / std::max(threads, 1u));
}

}  // namespace

std::size_t StreamValues::find(bool present, double number) const {
  if (!present) return absent;
  const auto found = indexOf.find(bitsOf(number));
  return found == indexOf.end() ? none : found->second;
}

struct GraphMLStream::State {
  std::string path;
  ReadLimits limits;
  LineSource lines;
  std::optional<MappedFile> first;
  std::size_t head = 0;
  std::size_t tail = 0;
  std::vector<std::pair<std::size_t, std::size_t>> bounds;
  std::string headText;
  std::string tailText;
  std::string measureKeyId[2];
  std::vector<KeyUse> keys;
  std::size_t measureKey[2] = {SIZE_MAX, SIZE_MAX};
  StreamValues values[2];
  // Per kind, the keys whose values hold markup anywhere, as the whole read marks their columns.
  std::vector<bool> markup[2];
  // The node ids seen, added in the pieces' turns.
  std::optional<GraphMLStreamIds> ids;
  std::vector<std::string> laterEnds;
  std::size_t laterBytes = 0;
  bool edgeSeen = false;

  bool readKeys(const std::vector<GraphMLKey>& keys, const std::string& measure,
                std::string& reason);
  void checkNames(ScannedPiece& piece, const std::function<void()>& letNextIn);
  void scanPiece(GraphMLPieces& pieces, const XmlSource& source,
                 PieceQueue<ScannedPiece>::Piece& piece) const;
  bool merge(ScannedPiece& piece, std::string& reason);
  void readWindow(GraphMLPieces& pieces, const XmlSource& whole, const GraphMLStreamWriter& writer,
                  const StreamColours& colours, PieceQueue<WrittenPiece>::Piece& piece) const;
};

GraphMLStream::GraphMLStream(std::string path, ReadLimits limits)
    : state(std::make_unique<State>()) {
  state->path = std::move(path);
  state->limits = limits;
  state->lines.path = state->path;
}

GraphMLStream::~GraphMLStream() = default;

const StreamValues& GraphMLStream::values(Domain domain) const {
  return state->values[domain == Domain::Node ? 0 : 1];
}

// On the piece's thread, in its turn: its nodes added, and its edges' ends looked up among the
// nodes of the pieces before it. Only a turn adds nodes or sets the prefix, so that an end of
// the numbered ids is looked up in the bits once the next piece is let in, beside the turns of
// the pieces after it; an end of other ids is looked up before, while no piece adds any.
void GraphMLStream::State::checkNames(ScannedPiece& piece, const std::function<void()>& letNextIn) {
  piece.duplicate.clear();
  piece.unknownEnds.clear();
  piece.numberedEnds.clear();
  if (!piece.refusal.empty()) return;
  for (const std::string_view name : piece.nodes)
    if (!ids->add(name, piece.duplicate)) return;
  for (const std::string_view name : piece.ends) {
    const std::uint64_t number = ids->numberOf(name);
    if (number != GraphMLStreamIds::none)
      piece.numberedEnds.emplace_back(number, name);
    else if (!ids->knownOther(name))
      piece.unknownEnds.push_back(name);
  }
  letNextIn();
  for (const auto& [number, name] : piece.numberedEnds)
    if (!ids->knownNumber(number)) piece.unknownEnds.push_back(name);
}

// On a thread: the checks that need no other piece, and what the merge takes.
void GraphMLStream::State::scanPiece(GraphMLPieces& pieces, const XmlSource& source,
                                     PieceQueue<ScannedPiece>::Piece& piece) const {
  ScannedPiece& scanned = piece.listed;
  scanned.refusal.clear();
  scanned.nodes.clear();
  scanned.ends.clear();
  scanned.nodeAfterEdge = false;
  scanned.anyEdge = false;
  for (int kind = 0; kind < 2; ++kind) {
    scanned.values[kind].clear();
    scanned.absent[kind] = false;
    scanned.markupKeys[kind].clear();
  }
  pieces.parse(piece.start, piece.end, piece.text, *piece.xml, scanned.listed);
  const auto refuse = [&](const std::string& reason) {
    if (scanned.refusal.empty()) scanned.refusal = reason;
  };
  const std::size_t maxBytes = limits.maxValueBytes;
  const auto tooLong = [&](std::size_t bytes) { return maxBytes != 0 && bytes > maxBytes; };
  for (const Child& child : scanned.listed.children) {
    if (child.kind != Child::Node && child.kind != Child::Edge) {
      refuse("the graph has children other than nodes and edges after its first node or edge");
      continue;
    }
    const bool isNode = child.kind == Child::Node;
    const int kind = isNode ? 0 : 1;
    if (child.nestsGraph) refuse("it nests graphs in nodes or edges");
    if (!child.valuesListed) refuse("an element holds a port, or a value of an undeclared key");
    for (int end = 0; end < (isNode ? 1 : 2); ++end) {
      if (child.names[end].data() == nullptr) {
        refuse("an element lacks its id, source or target");
        continue;
      }
      if (tooLong(child.names[end].size())) refuse("a name is longer than --max-value-bytes");
      (isNode ? scanned.nodes : scanned.ends).push_back(child.names[end]);
    }
    if (isNode && scanned.anyEdge) scanned.nodeAfterEdge = true;
    scanned.anyEdge = scanned.anyEdge || !isNode;
    bool measured = false;
    for (std::uint32_t index = 0; index < child.valueCount; ++index) {
      const Value& value = scanned.listed.values[child.firstValue + index];
      const KeyUse& use = keys[value.key];
      if (!(isNode ? use.forNode : use.forEdge))
        refuse("a key is used on another kind of element than it is declared for");
      for (std::uint32_t other = 0; other < index; ++other)
        if (scanned.listed.values[child.firstValue + other].key == value.key)
          refuse("an element has two values of one key");
      if (use.numeric && !value.numberRead) refuse("a value of a numeric key is not a number");
      if (!value.plain) {
        // Read as the whole read reads it: elements make the key's column markup, while
        // character data alone stays text; markup beyond the bounds on size and depth is refused
        // there, at its line.
        std::string content;
        try {
          if (source.content(value.element, content)) scanned.markupKeys[kind].push_back(value.key);
        } catch (const ReadFailure&) {
          refuse("a value is beyond --max-value-bytes or --max-depth");
        }
      } else if (tooLong(value.text.size())) {
        refuse("a value is longer than --max-value-bytes");
      }
      if (value.key == measureKey[kind] && value.numberRead) {
        scanned.values[kind].emplace_back(bitsOf(value.number), value.text);
        measured = true;
      }
    }
    if (!measured) scanned.absent[kind] = true;
  }
}

// In the order of the text, on the calling thread.
bool GraphMLStream::State::merge(ScannedPiece& piece, std::string& reason) {
  if (!piece.refusal.empty()) {
    reason = piece.refusal;
    return false;
  }
  if (piece.nodeAfterEdge || (edgeSeen && !piece.nodes.empty())) {
    reason = "nodes follow edges in it, and the output has every node before the edges";
    return false;
  }
  edgeSeen = edgeSeen || piece.anyEdge;
  if (!piece.duplicate.empty()) {
    reason = piece.duplicate;
    return false;
  }
  for (const std::string_view name : piece.unknownEnds) {
    laterBytes += name.size() + 32;
    if (laterBytes > laterEndBytes) {
      reason = "too many edges name nodes declared after them to check within a stream's memory";
      return false;
    }
    laterEnds.emplace_back(name);
  }
  for (int kind = 0; kind < 2; ++kind) {
    StreamValues& found = values[kind];
    for (const auto& [bits, text] : piece.values[kind])
      if (found.indexOf.emplace(bits, found.texts.size()).second) found.texts.emplace_back(text);
    if (piece.absent[kind] && found.absent == StreamValues::none) {
      found.absent = found.texts.size();
      found.texts.emplace_back();
    }
    if (found.texts.size() > distinctValues) {
      reason = "its measure has more than " + std::to_string(distinctValues) + " distinct values";
      return false;
    }
    for (const std::size_t key : piece.markupKeys[kind]) markup[kind][key] = true;
  }
  return true;
}

// What the scan needs of each key; false where two keys share a name, which the whole read puts
// in one column, or no numeric key has the measure's name.
bool GraphMLStream::State::readKeys(const std::vector<GraphMLKey>& keys, const std::string& measure,
                                    std::string& reason) {
  std::unordered_set<std::string> names[2];
  for (std::size_t index = 0; index < keys.size(); ++index) {
    KeyUse use;
    std::string name = keys[index].id;
    std::string type = "string";
    for (const auto& [attribute, value] : keys[index].attributes) {
      if (attribute == "attr.name") name = value;
      if (attribute == "attr.type") type = value;
    }
    use.forNode = keys[index].domain == "node" || keys[index].domain == "all";
    use.forEdge = keys[index].domain == "edge" || keys[index].domain == "all";
    use.numeric = isNumericType(type);
    for (int kind = 0; kind < 2; ++kind) {
      if (!(kind == 0 ? use.forNode : use.forEdge)) continue;
      if (!names[kind].insert(name).second) {
        reason = "two of its keys share the name \"" + name + "\"";
        return false;
      }
      if (name == measure && use.numeric) {
        measureKey[kind] = index;
        measureKeyId[kind] = keys[index].id;
      }
    }
    this->keys.push_back(use);
  }
  markup[0].assign(keys.size(), false);
  markup[1].assign(keys.size(), false);
  if (measureKey[0] == SIZE_MAX && measureKey[1] == SIZE_MAX) {
    reason = "it has no numeric key named \"" + measure + "\"";
    return false;
  }
  return true;
}

bool GraphMLStream::scan(const std::string& measure, std::string& reason) {
  State& s = *state;
  s.first.emplace(s.path);
  MappedFile& mapped = *s.first;
  if (mapped.data == nullptr) {
    reason = "it is not a regular file that can be mapped";
    return false;
  }
  try {
    XmlSource source(mapped.data, mapped.size, s.path, s.lines, s.limits);
    GraphMLElementReader reader(source);
    GraphMLPieces pieces(source, reader, PieceSizes());
    GraphDocument headDocument;
    std::vector<GraphMLElementReader::NestedGraph> nested;
    if (!pieces.readHead(headDocument, nested, s.head, s.tail) || !nested.empty() ||
        !headDocument.warnings.empty()) {
      reason = "its graph cannot be cut into pieces before its first node or edge";
      return false;
    }
    s.headText.assign(mapped.data, s.head);
    s.tailText.assign(mapped.data + s.tail, mapped.size - s.tail);
    if (!s.readKeys(headDocument.graphml.keys, measure, reason)) return false;
    using Queue = PieceQueue<ScannedPiece>;
    s.bounds = cutPieces(mapped, s.head, s.tail);
    const unsigned int threads = pieceThreads(s.bounds.size());
    s.ids.emplace();
    Queue queue(
        s.bounds, [&](Queue::Piece& piece) { s.scanPiece(pieces, source, piece); },
        [&](Queue::Piece& piece, const std::function<void()>& letNextIn) {
          s.checkNames(piece.listed, letNextIn);
        },
        threads, piecePlaces(threads));
    queue.openTurns();
    mapped.release(0, s.head);
    Progress progress("scanning " + s.path, mapped.size);
    ReadBehind behind(mapped, s.head);
    for (std::size_t index = 0; index < queue.size(); ++index) {
      Queue::Piece& piece = queue.next();
      const bool merged = s.merge(piece.listed, reason);
      behind.read(piece.start, piece.end);
      progress.advance(piece.end);
      queue.done();
      if (!merged) return false;
    }
  } catch (const ReadFailure&) {
    reason = "the whole read finds a fault in it";
    return false;
  } catch (const BadCut&) {
    reason = "its pieces cannot be read as the whole text is";
    return false;
  }
  for (const std::string& end : s.laterEnds)
    if (!s.ids->known(end)) {
      reason = "an edge names the undeclared node \"" + end + "\"";
      return false;
    }
  // The first mapping stays to tell whether the file changes before the second pass is done.
  mapped.release(0, mapped.size);
  s.laterEnds = {};
  s.ids.reset();
  if (mapped.changed()) {
    reason = "it changed while it was read";
    return false;
  }
  return true;
}

std::string GraphMLStream::valueGraph() const {
  const State& s = *state;
  std::string text = s.headText;
  StringSink sink(text);
  XmlOutput out(sink);
  for (int kind = 0; kind < 2; ++kind) {
    const StreamValues& values = s.values[kind];
    for (std::size_t index = 0; index < values.texts.size(); ++index) {
      if (kind == 0) {
        out.raw("<node");
        out.attribute("id", "v" + std::to_string(index));
      } else {
        out.raw("<edge");
        out.attribute("source", "v0");
        out.attribute("target", s.values[0].texts.size() > 1 ? "v1" : "v0");
      }
      out.raw(">");
      if (index != values.absent) {
        out.raw("<data");
        out.attribute("key", s.measureKeyId[kind]);
        out.raw(">");
        out.text(values.texts[index]);
        out.raw("</data>");
      }
      out.raw(kind == 0 ? "</node>\n" : "</edge>\n");
    }
  }
  out.raw(s.tailText);
  out.flush();
  return text;
}

// On a thread: the piece read into a window document of the file's keys, coloured by value and
// written.
void GraphMLStream::State::readWindow(GraphMLPieces& pieces, const XmlSource& whole,
                                      const GraphMLStreamWriter& writer,
                                      const StreamColours& colours,
                                      PieceQueue<WrittenPiece>::Piece& piece) const {
  pieces.parse(piece.start, piece.end, piece.text, *piece.xml, piece.listed.listed);
  // The window's nodes take its first indexes and each end of its edges a node of its own after
  // them, holding the end's name: the writer needs no more of an end than its name, so that no
  // end is looked up by name, and none that names another piece's node is searched for and
  // added. The first pass has shown the ids distinct and every end declared.
  ListedChildren& listed = piece.listed.listed;
  unsigned int nextNode = 0;
  for (Child& child : listed.children)
    if (child.kind == Child::Node) {
      child.ends[0] = nextNode++;
      child.duplicate = false;
    }
  for (Child& child : listed.children)
    if (child.kind == Child::Edge)
      for (unsigned int& end : child.ends) end = nextNode++;
  listed.indexed = true;
  // A window counts no lines: the first pass has found every fault the whole read would name.
  LineSource noLines;
  noLines.original = "";
  noLines.size = 0;
  XmlSource source(whole.data(), whole.size(), path, noLines, limits);
  GraphMLElementReader reader(source);
  GraphDocument window;
  source.splitAt(head, tail);
  reader.readRoot(pieces.skeletonDocument(), window);
  source.unsplit();
  source.setBase(piece.start);
  std::vector<GraphMLElementReader::NestedGraph> nested;
  // Room at once for the piece's nodes and the nodes of its edges' ends; the reader's index of
  // names stays empty.
  reader.reserve(window, 0, listed.edges);
  window.nodeIds.reserve(nextNode);
  reader.readListed(listed, nested, window);
  if (!nested.empty()) throw BadCut{};
  for (const Child& child : listed.children)
    if (child.kind == Child::Edge)
      for (const std::string_view name : child.names) window.nodeIds.emplace_back(name);
  reader.finish(window);
  for (int kind = 0; kind < 2; ++kind)
    for (std::size_t key = 0; key < markup[kind].size(); ++key)
      if (markup[kind][key]) {
        const GraphMLKey& declared = window.graphml.keys[key];
        for (AttributeColumn& column : window.columns(kind == 0 ? Domain::Node : Domain::Edge))
          if (!column.graphml.keyIds.empty() && column.graphml.keyIds.front() == declared.id)
            column.markup = true;
      }
  grv::Graph& graph = window.graph();
  grv::ColorProperty* result = graph.getProperty<grv::ColorProperty>(colours.resultName);
  const auto* measure =
      dynamic_cast<const grv::DoubleProperty*>(graph.findProperty(colours.measure));
  for (int kind = 0; kind < 2; ++kind) {
    if (!colours.coloured[kind]) continue;
    const Domain domain = kind == 0 ? Domain::Node : Domain::Edge;
    const AttributeColumn* column = window.findColumn(domain, colours.measure);
    // The nodes the window adds for the ends of its edges are written by their own pieces.
    const std::size_t count = kind == 0 ? piece.listed.listed.nodes : graph.numberOfEdges();
    for (unsigned int id = 0; id < count; ++id) {
      const bool present = column != nullptr && id < column->present.size() && column->present[id];
      const double number = !present || measure == nullptr ? 0.0
                            : kind == 0                    ? measure->getNodeValue(grv::node(id))
                                                           : measure->getEdgeValue(grv::edge(id));
      const std::size_t index = values[kind].find(present, number);
      if (index == StreamValues::none) throw BadCut{};
      if (kind == 0)
        result->setNodeValue(grv::node(id), colours.colours[0][index]);
      else
        result->setEdgeValue(grv::edge(id), colours.colours[1][index]);
    }
    window.markComputed(domain, colours.resultName, AttributeKind::Colour);
  }
  piece.listed.written.clear();
  StringSink sink(piece.listed.written);
  XmlOutput out(sink);
  writer.writeWindow(out, window, piece.listed.listed.nodes);
  out.flush();
}

bool GraphMLStream::rewrite(const GraphDocument& head, const StreamColours& colours,
                            std::FILE* stream, bool startWriteback, std::string& error,
                            bool& fromInput) {
  State& s = *state;
  fromInput = true;
  const std::string changed = s.path + ": changed while it was read";
  MappedFile mapped(s.path);
  if (mapped.data == nullptr || mapped.size != s.first->size || s.first->changed() ||
      mapped.size < s.tail || std::string_view(mapped.data, s.head) != s.headText ||
      std::string_view(mapped.data + s.tail, mapped.size - s.tail) != s.tailText) {
    error = changed;
    return false;
  }
  XmlOutput out(stream, startWriteback);
  GraphMLStreamWriter writer(head);
  writer.writeHead(out);
  try {
    XmlSource source(mapped.data, mapped.size, s.path, s.lines, s.limits);
    GraphMLElementReader reader(source);
    GraphMLPieces pieces(source, reader, PieceSizes());
    GraphDocument headDocument;
    std::vector<GraphMLElementReader::NestedGraph> nested;
    std::size_t headAt = 0;
    std::size_t tailAt = 0;
    if (!pieces.readHead(headDocument, nested, headAt, tailAt) || headAt != s.head ||
        tailAt != s.tail)
      throw BadCut{};
    using Queue = PieceQueue<WrittenPiece>;
    // The first pass's cuts: cutting again would read the text about every cut once more, and a
    // file that changed between the passes is refused all the same.
    const unsigned int threads = pieceThreads(s.bounds.size());
    Queue queue(
        s.bounds,
        [&](Queue::Piece& piece) { s.readWindow(pieces, source, writer, colours, piece); },
        [](Queue::Piece&, const std::function<void()>& letNextIn) { letNextIn(); }, threads,
        piecePlaces(threads));
    queue.openTurns();
    mapped.release(0, s.head);
    Progress progress("writing " + s.path, mapped.size);
    ReadBehind behind(mapped, s.head);
    for (std::size_t index = 0; index < queue.size() && out.good(); ++index) {
      Queue::Piece& piece = queue.next();
      out.raw(piece.listed.written);
      behind.read(piece.start, piece.end);
      progress.advance(piece.end);
      queue.done();
    }
  } catch (const ReadFailure&) {
    error = changed;
    return false;
  } catch (const BadCut&) {
    error = changed;
    return false;
  }
  writer.writeTail(out);
  if (!out.finish(error)) {
    fromInput = false;
    return false;
  }
  if (mapped.changed() || s.first->changed()) {
    error = changed;
    return false;
  }
  return true;
}

}  // namespace grvhost
