#ifndef GRIVANE_HOST_GRAPHMLPIECES_H
#define GRIVANE_HOST_GRAPHMLPIECES_H

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"
#include "graphml/GraphMLElementReader.h"
#include "graphml/ListedChildren.h"
#include "xml/PieceQueue.h"
#include "xml/XmlSource.h"

namespace grvhost {

// Below `wholeBelow` bytes a text is parsed whole; above it, a piece at a time, each piece cut
// before the first node or edge after `pieceBytes`, or after a 256th of the text where that is
// less, though not less than `smallestPiece`.
struct PieceSizes {
  std::size_t wholeBelow = std::size_t(8) << 20;
  std::size_t pieceBytes = std::size_t(512) << 10;
  std::size_t smallestPiece = std::size_t(64) << 10;
};

// Reads a large GraphML text a piece at a time, when the cuts hold. Each piece is copied into a
// buffer of its own and parsed there in place on a thread (PieceQueue), which lists its children
// and, in the order of the text, adds their nodes to the index; the calling thread reads the
// pieces in order. The text itself is left as it was, and is handed to `release` a piece at a
// time once read, so that a mapped file need not stay in memory.
class GraphMLPieces {
 public:
  GraphMLPieces(XmlSource& source, GraphMLElementReader& reader, const PieceSizes& sizes)
      : source(source), reader(reader), sizes(sizes) {}

  // False when the text is small or a cut does not hold; throws what the reading throws, and
  // BadCut where the pieces cannot be read as the whole text would be.
  bool read(GraphDocument& document, const std::function<void(std::size_t, std::size_t)>& release);

  // The steps of read(), which a streamed rewrite takes too. Reads the document without the
  // graph's children (prologue, keys, the graph's tags, root data) and the graph's children
  // before its first node or edge; false when the text cannot be cut. `head` and `tail` are where
  // the children to cut start and end.
  bool readHead(GraphDocument& document, std::vector<GraphMLElementReader::NestedGraph>& nested,
                std::size_t& head, std::size_t& tail);
  // `cutAt(start, end)` follows each cut, which touched the text about `end`.
  std::vector<std::pair<std::size_t, std::size_t>> cut(
      std::size_t head, std::size_t tail,
      const std::function<void(std::size_t, std::size_t)>& cutAt = {}) const;
  // Parses the piece [start, end) of the graph's children into `text` and `xml` and lists them:
  // on any thread, changing nothing but what it is given. Throws BadCut.
  void parse(std::size_t start, std::size_t end, std::string& text, pugi::xml_document& xml,
             ListedChildren& listed) const;
  // The document without the graph's children, which readHead parsed; its keys and the reader's
  // are the same.
  const pugi::xml_document& skeletonDocument() const { return skeletonXml; }

 private:
  using Queue = PieceQueue<ListedChildren>;

  void parsePiece(Queue::Piece& piece) const {
    parse(piece.start, piece.end, piece.text, *piece.xml, piece.listed);
  }

  XmlSource& source;
  GraphMLElementReader& reader;
  const PieceSizes sizes;
  // The text and the tree of the document without the graph's children; key ids point into it.
  std::string skeleton;
  pugi::xml_document skeletonXml;
  // Whether xml:space="preserve" holds for the graph, and so in every piece of it.
  bool graphPreservesSpace = false;
};

// The two ways readGraphMLBuffer reads a text, each on its own for the tests that hold them
// equal (defined beside it). In pieces of `sizes`: false when the text is below
// `sizes.wholeBelow`, a cut does not hold or the text is refused (the whole parse then says
// why), `document` then left as it was.
bool readGraphMLInPieces(const char* data, std::size_t size, const std::string& displayName,
                         GraphDocument& document, const PieceSizes& sizes,
                         const ReadLimits& limits = ReadLimits());
// Whole: as readGraphMLBuffer reads a small text, or one whose cuts do not hold.
bool readGraphMLWhole(const char* data, std::size_t size, const std::string& displayName,
                      GraphDocument& document, std::string& error,
                      const ReadLimits& limits = ReadLimits());

}  // namespace grvhost

#endif
