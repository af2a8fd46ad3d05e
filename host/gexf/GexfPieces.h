#ifndef GRIVANE_HOST_GEXFPIECES_H
#define GRIVANE_HOST_GEXFPIECES_H

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"
#include "gexf/GexfElementReader.h"
#include "xml/XmlSource.h"

namespace grvhost {

// Below `wholeBelow` bytes a text is parsed whole; above it, the children of the graph's <nodes>
// and <edges> a piece at a time, each piece cut before the first node or edge after
// `pieceBytes`, or after a 256th of the text where that is less, though not less than
// `smallestPiece`. The rest of the text is parsed on its own only up to `skeletonBytes` or an
// eighth of the text.
struct GexfPieceSizes {
  std::size_t wholeBelow = std::size_t(8) << 20;
  std::size_t pieceBytes = std::size_t(512) << 10;
  std::size_t smallestPiece = std::size_t(64) << 10;
  std::size_t skeletonBytes = std::size_t(1) << 20;
  // At most this many threads parse pieces beside the reader; with none, the reader parses and
  // counts every piece itself, starting no thread.
  unsigned int parsingThreads = 8;
};

// Reads a large GEXF text a piece at a time, when the cuts hold. The text without the children of
// the graph's <nodes> and <edges> is parsed first; those children are cut into pieces, each
// copied into a buffer of its own and parsed there on a thread (PieceQueue), and the calling
// thread reads the pieces in the order of the text where the graph holds them. The text itself is
// left as it was, and is handed to `release` a piece at a time once read.
class GexfPieces {
 public:
  GexfPieces(XmlSource& source, GexfElementReader& reader, const GexfPieceSizes& sizes)
      : source(source), reader(reader), sizes(sizes) {}

  // False when the text is small, a cut does not hold or the reading fails: the whole parse then
  // reads it, or says why it cannot.
  bool read(GraphDocument& document, const std::function<void(std::size_t, std::size_t)>& release);

 private:
  // The children of a <nodes> or an <edges> cut out of the text: [start, end), and where its
  // start tag is.
  struct Region {
    std::size_t tag;
    std::size_t start;
    std::size_t end;
    bool nodes;
  };

  bool findRegions();
  // Parses the text without the regions; false when it does not hold them where they were found.
  bool parseSkeleton();
  // The offsets of the skeleton's part after `regionsRead` regions map to the text's.
  void mapSkeleton(std::size_t regionsRead);
  std::vector<std::pair<std::size_t, std::size_t>> cut() const;
  // How many children the region holds, but for tags in comments and the like: what the reading
  // makes room for once.
  std::size_t children(const Region& region, unsigned int threads) const;

  XmlSource& source;
  GexfElementReader& reader;
  const GexfPieceSizes sizes;
  std::vector<Region> regions;
  // Where each region's element is in the skeleton.
  std::vector<pugi::xml_node> elements;
  std::string skeleton;
  pugi::xml_document skeletonXml;
};

// The two ways readGexfBuffer reads a text, each on its own for the tests that hold them equal
// (defined beside it). In pieces of `sizes`: false when the text is below `sizes.wholeBelow`, a
// cut does not hold or the text is refused, `document` then left as it was.
bool readGexfInPieces(const char* data, std::size_t size, const std::string& displayName,
                      GraphDocument& document, const GexfPieceSizes& sizes,
                      const ReadLimits& limits = ReadLimits());
// Whole: as readGexfBuffer reads a small text, or one whose cuts do not hold.
bool readGexfWhole(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error,
                   const ReadLimits& limits = ReadLimits());

}  // namespace grvhost

#endif
