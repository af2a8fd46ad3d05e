#include "gexf/GexfPieces.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "document/Utf8Text.h"
#include "files/Progress.h"
#include "files/UsableCores.h"
#include "xml/ChildTags.h"
#include "xml/PieceQueue.h"
#include "xml/XmlText.h"

namespace grvhost {

namespace {

constexpr std::size_t none = std::string_view::npos;

struct NodeChildren {
  static constexpr std::string_view names[] = {"node"};
};
struct EdgeChildren {
  static constexpr std::string_view names[] = {"edge"};
};
struct NodesElement {
  static constexpr std::string_view names[] = {"nodes"};
};
struct NodesEnd {
  static constexpr std::string_view names[] = {"/nodes"};
};
struct EdgesElement {
  static constexpr std::string_view names[] = {"edges"};
};

// A piece that does not parse on its own: the whole text is parsed instead.
struct PieceRefused {};
// A piece of the edges parsed once every node is read is listed ahead of its reading, with the
// nodes its ends name; one parsed before is read as the whole text is.
// A piece of the nodes, in its turn, has its nodes added to the index, as long as every piece
// before it had.
struct Listed {
  std::vector<GexfElementReader::EdgeTags> edges;
  bool looked = false;
  bool indexed = false;
};
using Queue = PieceQueue<Listed>;

// Parses a piece of the children of a <nodes> or an <edges>: on any thread, changing nothing but
// the piece. Text that is not UTF-8 fails the pieces; the whole parse then says where.
void parsePiece(const char* data, Queue::Piece& piece) {
  const std::string_view text(data + piece.start, piece.end - piece.start);
  if (invalidTextOffset(text) != none) throw PieceRefused{};
  piece.listed.looked = false;
  piece.listed.indexed = false;
  piece.text.assign(text);
  if (!piece.xml->load_buffer_inplace(piece.text.data(), piece.text.size(),
                                      XmlSource::parseOptions | pugi::parse_fragment,
                                      pugi::encoding_utf8))
    throw PieceRefused{};
}

// The first child of the element whose start tag is at `tag`, when only blanks lie between the
// start tag and it; npos when there is none before `end`.
template <typename Children>
std::size_t firstChild(std::string_view text, std::size_t tag, std::size_t end) {
  const std::size_t close = text.find('>', tag);
  if (close == none || close >= end || text[close - 1] == '/') return none;
  const std::size_t first = ChildTags<Children>(text).next(close + 1, end);
  if (first == none) return none;
  for (std::size_t at = close + 1; at < first; ++at)
    if (!childtags::blank(text[at])) return none;
  return first;
}

}  // namespace

// Each tag is looked for from the end of the text it is nearest, so that none of the search goes
// through the nodes or the edges. In a hierarchical graph the first </nodes> is a nested node's:
// what is left is then most of the text, which is parsed whole rather than twice.
bool GexfPieces::findRegions() {
  const std::string_view text(source.data(), source.size());
  const std::size_t tail = lastEndTag(text, "graph");
  if (tail == none) return false;
  const std::size_t nodesTag = ChildTags<NodesElement>(text).next(0, tail);
  const std::size_t nodesEnd =
      nodesTag == none ? none : ChildTags<NodesEnd>(text).next(nodesTag, tail);
  const std::size_t edgesEnd = lastEndTag(text.substr(0, tail), "edges");
  const std::size_t edgesTag = edgesEnd == none ? none
                                                : ChildTags<EdgesElement>(text).next(
                                                      nodesEnd == none ? 0 : nodesEnd, edgesEnd);
  if (nodesEnd != none) {
    const std::size_t first = firstChild<NodeChildren>(text, nodesTag, nodesEnd);
    if (first != none) regions.push_back({nodesTag, first, nodesEnd, true});
  }
  if (edgesTag != none) {
    const std::size_t first = firstChild<EdgeChildren>(text, edgesTag, edgesEnd);
    if (first != none) regions.push_back({edgesTag, first, edgesEnd, false});
  }
  std::size_t cut = 0;
  for (const Region& region : regions) cut += region.end - region.start;
  return !regions.empty() &&
         source.size() - cut <= std::max(sizes.skeletonBytes, source.size() / 8);
}

bool GexfPieces::parseSkeleton() {
  const char* const data = source.data();
  std::size_t from = 0;
  for (const Region& region : regions) {
    skeleton.append(data + from, region.start - from);
    from = region.end;
  }
  skeleton.append(data + from, source.size() - from);
  // Text that is not UTF-8 has the whole parse say where.
  if (invalidTextOffset(skeleton) != none) return false;
  const pugi::xml_parse_result parsed =
      skeletonXml.load_buffer_inplace(skeleton.data(), skeleton.size(), XmlSource::parseOptions);
  if (!parsed || parsed.encoding != pugi::encoding_utf8) return false;
  // Each region's element is a child of the graph, at its place, and empty once cut: so the
  // pieces, each parsed whole, hold what the element held.
  std::size_t cutBefore = 0;
  for (const Region& region : regions) {
    const std::ptrdiff_t name = static_cast<std::ptrdiff_t>(region.tag - cutBefore + 1);
    cutBefore += region.end - region.start;
    pugi::xml_node found;
    for (const pugi::xml_node& graph : skeletonXml.document_element().children())
      for (const pugi::xml_node& child : graph.children())
        if (child.type() == pugi::node_element && child.offset_debug() == name) found = child;
    if (!found || !isElement(found.parent(), "graph") ||
        !isElement(found, region.nodes ? "nodes" : "edges") || found.first_child())
      return false;
    elements.push_back(found);
  }
  return true;
}

void GexfPieces::mapSkeleton(std::size_t regionsRead) {
  // The skeleton's parts between the regions, where each starts in the skeleton and in the text.
  const auto partStart = [&](std::size_t part, bool inText) {
    std::size_t start = part == 0 ? 0 : regions[part - 1].end;
    if (!inText)
      for (std::size_t before = 0; before < part; ++before)
        start -= regions[before].end - regions[before].start;
    return start;
  };
  const std::size_t last = regions.size();
  source.setBase(partStart(regionsRead, true) - partStart(regionsRead, false));
  source.splitAt(partStart(last, false), partStart(last, true));
}

std::vector<std::pair<std::size_t, std::size_t>> GexfPieces::cut() const {
  const std::string_view text(source.data(), source.size());
  const std::size_t pieceBytes =
      std::min(sizes.pieceBytes, std::max(source.size() / 256, sizes.smallestPiece));
  std::vector<std::pair<std::size_t, std::size_t>> bounds;
  for (const Region& region : regions) {
    for (std::size_t start = region.start; start < region.end;) {
      std::size_t end = none;
      if (start + pieceBytes < region.end)
        end = region.nodes ? ChildTags<NodeChildren>(text).next(start + pieceBytes, region.end)
                           : ChildTags<EdgeChildren>(text).next(start + pieceBytes, region.end);
      if (end == none) end = region.end;
      bounds.emplace_back(start, end);
      start = end;
    }
  }
  return bounds;
}

std::size_t GexfPieces::children(const Region& region, unsigned int threads) const {
  // On the cores the parsing leaves, while the first pieces are parsed; on the reader's own
  // where no thread may parse.
  const unsigned int cores = UsableCores::count();
  const unsigned int counting = sizes.parsingThreads == 0 ? 1
                                : cores > threads         ? cores - threads
                                                          : 1;
  const std::string_view text(source.data(), source.size());
  return region.nodes ? ChildTags<NodeChildren>(text).count(region.start, region.end, counting)[0]
                      : ChildTags<EdgeChildren>(text).count(region.start, region.end, counting)[0];
}

bool GexfPieces::read(GraphDocument& document,
                      const std::function<void(std::size_t, std::size_t)>& release) {
  if (source.size() < sizes.wholeBelow || !findRegions() || !parseSkeleton()) return false;
  std::vector<std::pair<std::size_t, std::size_t>> bounds = cut();
  const std::size_t count = bounds.size();
  // As for GraphML, up to eight threads parse pieces ahead of the reader, at least six pieces
  // ahead of it. A piece of edges parsed once the nodes are read has its ends looked up there
  // too; one parsed before waits for nothing and has the reader look them up.
  const unsigned int threads =
      count < 2 ? 0 : std::min(std::max(UsableCores::count(), 2u) - 1, sizes.parsingThreads);
  const char* const data = source.data();
  const std::size_t edgesFrom = regions.back().nodes ? source.size() : regions.back().start;
  std::atomic<bool> nodesRead{false};
  // Taken in the pieces' turns only, one after the other.
  bool indexing = true;
  unsigned int nextNode = 0;
  Queue queue(
      bounds, [data](Queue::Piece& piece) { parsePiece(data, piece); },
      [&](Queue::Piece& piece, const std::function<void()>& letNextIn) {
        if (piece.start < edgesFrom) {
          indexing = indexing && reader.indexNodes(piece.xml->first_child(), nextNode);
          piece.listed.indexed = indexing;
          return;
        }
        letNextIn();
        if (!nodesRead.load(std::memory_order_acquire)) return;
        reader.listEdges(piece.xml->first_child(), piece.listed.edges);
        piece.listed.looked = true;
      },
      threads, std::max(threads, 1u) * std::max(1u, 6u / std::max(threads, 1u)));
  std::vector<GexfElementReader::CutChildren> cutChildren;
  std::size_t taken = 0;
  Progress progress("reading " + source.name(), source.size());
  for (std::size_t index = 0; index < regions.size(); ++index) {
    cutChildren.push_back({elements[index], children(regions[index], threads), [&, index] {
                             source.unsplit();
                             // The nodes read so far are all there are before the pieces'.
                             if (index == 0) {
                               nextNode = static_cast<unsigned int>(document.nodeIds.size());
                               queue.openTurns();
                             }
                             if (!regions[index].nodes)
                               nodesRead.store(true, std::memory_order_release);
                             for (; taken < count && bounds[taken].first < regions[index].end;
                                  ++taken) {
                               Queue::Piece& piece = queue.next();
                               source.setBase(piece.start);
                               if (piece.listed.indexed)
                                 reader.readIndexedNodeRun(piece.xml->first_child(), document);
                               else if (regions[index].nodes)
                                 reader.readNodeRun(piece.xml->first_child(), document);
                               else if (piece.listed.looked)
                                 reader.readListedEdges(piece.listed.edges, document);
                               else
                                 reader.readEdgeRun(piece.xml->first_child(), document);
                               release(piece.start, piece.end);
                               progress.advance(piece.end);
                               piece.listed.edges.clear();
                               piece.xml->reset();
                               queue.done();
                             }
                             mapSkeleton(index + 1);
                           }});
  }
  mapSkeleton(0);
  reader.cutOut(std::move(cutChildren));
  // A piece that does not parse, or a text refused: the whole parse then reads it or says why.
  bool read = true;
  try {
    reader.read(skeletonXml, document);
  } catch (const PieceRefused&) {
    read = false;
  } catch (const ReadFailure&) {
    read = false;
  }
  reader.cutOut({});
  source.unsplit();
  source.setBase(0);
  return read && taken == count;
}

}  // namespace grvhost
