#include "GraphMLPieces.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "document/Utf8Text.h"
#include "files/Progress.h"
#include "files/UsableCores.h"
#include "xml/ChildTags.h"
#include "xml/XmlText.h"

namespace grvhost {

namespace {

// The children of a graph that a large text is cut before.
struct GraphChildren {
  static constexpr std::string_view names[] = {"node", "edge"};
};

}  // namespace

bool GraphMLPieces::readHead(GraphDocument& document,
                             std::vector<GraphMLElementReader::NestedGraph>& nested,
                             std::size_t& head, std::size_t& tail) {
  const char* const data = source.data();
  const std::size_t size = source.size();
  tail = lastEndTag(std::string_view(data, size), "graph");
  if (tail == std::string_view::npos) return false;
  head = ChildTags<GraphChildren>(std::string_view(data, size)).next(0, tail);
  if (head == std::string_view::npos) return false;
  skeleton.assign(data, head);
  skeleton.append(data + tail, size - tail);
  const unsigned int options = XmlSource::parseOptionsFor(skeleton);
  const pugi::xml_parse_result parsed =
      skeletonXml.load_buffer_inplace(skeleton.data(), skeleton.size(), options);
  if (!parsed || parsed.encoding != pugi::encoding_utf8) return false;
  if (options != XmlSource::parseOptions) dropLayoutSpace(skeletonXml);
  const auto checkText = [&](std::size_t from, std::size_t to) {
    const std::size_t invalid = invalidTextOffset(std::string_view(data + from, to - from));
    if (invalid != std::string_view::npos)
      source.checkEncoding(parsed, from + invalid,
                           static_cast<unsigned char>(data[from + invalid]));
  };
  checkText(0, head);
  checkText(tail, size);
  source.splitAt(head, tail);
  const pugi::xml_node graph = reader.readRoot(skeletonXml, document);
  graphPreservesSpace = spacePreserved(graph);
  ListedChildren before;
  reader.listChildren(graph.first_child(), SIZE_MAX, before);
  // A node or an edge that starts no cut (after text, say): read whole, so that the graphs
  // nested in it are read where the whole parse reads them.
  for (const Child& child : before.children)
    if (child.kind == Child::Node || child.kind == Child::Edge) return false;
  reader.readListed(before, nested, document);
  source.unsplit();
  return true;
}

std::vector<std::pair<std::size_t, std::size_t>> GraphMLPieces::cut(
    std::size_t head, std::size_t tail,
    const std::function<void(std::size_t, std::size_t)>& cutAt) const {
  const ChildTags<GraphChildren> tags(std::string_view(source.data(), source.size()));
  // A smaller file gets smaller pieces, so that the pieces in flight, several times their text
  // each once parsed and listed, stay a small part of what the file itself needs.
  const std::size_t pieceBytes =
      std::min(sizes.pieceBytes, std::max(source.size() / 256, sizes.smallestPiece));
  std::vector<std::pair<std::size_t, std::size_t>> bounds;
  for (std::size_t start = head; start < tail;) {
    std::size_t end =
        start + pieceBytes < tail ? tags.next(start + pieceBytes, tail) : std::string_view::npos;
    if (end == std::string_view::npos) end = tail;
    bounds.emplace_back(start, end);
    if (cutAt) cutAt(start, end);
    start = end;
  }
  return bounds;
}

bool GraphMLPieces::read(GraphDocument& document,
                         const std::function<void(std::size_t, std::size_t)>& release) {
  if (source.size() < sizes.wholeBelow) return false;
  std::vector<GraphMLElementReader::NestedGraph> nested;
  std::size_t head = 0;
  std::size_t tail = 0;
  if (!readHead(document, nested, head, tail)) return false;
  std::vector<std::pair<std::size_t, std::size_t>> bounds = cut(head, tail);
  // Parsing a piece takes several times as long as reading it, and the threads add its nodes to
  // the index and look its edges' ends up: eight threads keep ahead of the reader (six and ten
  // were slower at a million nodes, twelve more so), with at least six pieces ahead of it, each
  // thread's pieces in places of their own. One piece is parsed by the reader alone.
  const unsigned int threads =
      bounds.size() < 2 ? 0 : std::min(std::max(UsableCores::count(), 2u) - 1, 8u);
  Queue queue(
      std::move(bounds), [this](Queue::Piece& piece) { parsePiece(piece); },
      [this](Queue::Piece& piece, const std::function<void()>& letNextIn) {
        reader.indexListed(piece.listed, letNextIn);
      },
      threads, std::max(threads, 1u) * std::max(1u, 6u / std::max(threads, 1u)));
  // Counted, and made room for, before any piece is indexed or read, on every core: each parsing
  // thread waits for its turn once it has parsed a piece, so until the count ends it is all the
  // work there is.
  const ChildTags<GraphChildren>::Counts expected =
      ChildTags<GraphChildren>(std::string_view(source.data(), source.size()))
          .count(head, tail, UsableCores::count());
  release(head, tail);
  reader.reserve(document, expected[0], expected[1]);
  queue.openTurns();
  // The pieces that hold nested graphs, kept until those are read.
  std::vector<std::pair<std::string, std::unique_ptr<pugi::xml_document>>> kept;
  Progress progress("reading " + source.name(), source.size());
  for (std::size_t index = 0; index < queue.size(); ++index) {
    Queue::Piece& piece = queue.next();
    source.setBase(piece.start);
    const std::size_t nestedBefore = nested.size();
    reader.readListed(piece.listed, nested, document);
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
  reader.readNested(nested, document);
  source.setBase(0);
  reader.finish(document);
  return true;
}

void GraphMLPieces::parse(std::size_t start, std::size_t end, std::string& text,
                          pugi::xml_document& xml, ListedChildren& listed) const {
  const char* const data = source.data();
  // Text that is not UTF-8 fails the pieces; the whole parse then says where.
  if (invalidTextOffset(std::string_view(data + start, end - start)) != std::string_view::npos)
    throw BadCut{};
  text.assign(data + start, end - start);
  const unsigned int options = XmlSource::parseOptionsFor(text, graphPreservesSpace);
  const pugi::xml_parse_result result = xml.load_buffer_inplace(
      text.data(), text.size(), options | pugi::parse_fragment, pugi::encoding_utf8);
  if (!result) throw BadCut{};
  if (options != XmlSource::parseOptions) dropLayoutSpace(xml, graphPreservesSpace);
  listed.clear();
  reader.listChildren(xml.first_child(), SIZE_MAX, listed);
}

}  // namespace grvhost
