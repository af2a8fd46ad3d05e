// The GEXF reader on arbitrary input: no crash, no leak, every failure an error naming the file,
// every document it reads written and read back with the same elements, and what the writer wrote,
// read and written again, the same text. Read in pieces, the input gives what the whole parse
// gives, or is refused and left to it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReaderChecks.h"
#include "gexf/GexfPieces.h"
#include "gexf/GexfReader.h"
#include "gexf/GexfWriter.h"

namespace {

bool read(const char* text, std::size_t length, grvhost::GraphDocument& document,
          std::string& error) {
  return grvhost::readGexfBuffer(text, length, readerchecks::displayName, document, error);
}

bool write(const grvhost::GraphDocument& document, std::FILE* stream, std::string& error) {
  return grvhost::writeGexf(document, stream, error);
}

// The document's warnings and its text as written.
std::string outcome(const grvhost::GraphDocument& document) {
  std::string text;
  for (const std::string& warning : document.warnings) text += warning + '\n';
  char* written = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&written, &size);
  if (stream == nullptr) readerchecks::fail("no memory stream");
  std::string error;
  const bool wrote = write(document, stream, error);
  std::fclose(stream);
  text += wrote ? std::string(written, size) : "not written: " + error;
  std::free(written);
  return text;
}

// Two to eight pieces, cut at places that move with the input's size, whatever its size: enough
// to meet the cuts between nodes and between edges, few enough that the check costs about one
// more read. They are parsed on the reading thread: threads started for every input would slow
// the fuzzer many times over under the sanitizers, and the unit tests cover them.
void checkPieces(const char* text, std::size_t size) {
  const std::size_t pieceBytes = 1 + size / (2 + size % 7);
  grvhost::GexfPieceSizes sizes{0, pieceBytes, pieceBytes};
  sizes.parsingThreads = 0;
  grvhost::GraphDocument pieces;
  if (!grvhost::readGexfInPieces(text, size, readerchecks::displayName, pieces, sizes)) {
    if (!pieces.nodeIds.empty() || pieces.graph().numberOfNodes() != 0 || !pieces.warnings.empty())
      readerchecks::fail("refused in pieces, a part of the graph left in the document");
    return;
  }
  grvhost::GraphDocument whole;
  std::string error;
  if (!grvhost::readGexfWhole(text, size, readerchecks::displayName, whole, error))
    readerchecks::fail("read in pieces, refused whole: " + error);
  if (pieces.nodeIds != whole.nodeIds || pieces.edgeIds != whole.edgeIds ||
      outcome(pieces) != outcome(whole))
    readerchecks::fail("read in pieces, the document differs from the whole text's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkPieces(reinterpret_cast<const char*>(data), size);
  readerchecks::checkReader(data, size, read, write);
  readerchecks::checkFixedPoint(data, size, read, write);
  return 0;
}
