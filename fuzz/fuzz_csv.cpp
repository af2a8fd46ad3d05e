// The CSV reader on arbitrary input, as an edge table and, split at its first NUL byte, an edge
// table and a node table: no crash, no leak, every failure an error naming the file, every
// document it reads written as the two tables and read back with the same elements, and the
// tables read in pieces of a few bytes giving what the whole text gives.

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "ReaderChecks.h"
#include "csv/CsvReader.h"
#include "csv/CsvWriter.h"

namespace {

std::string tableText(const grvhost::GraphDocument& document,
                      bool (*write)(const grvhost::GraphDocument&, std::FILE*, std::string&)) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) readerchecks::fail("no memory stream");
  std::string error;
  const bool wrote = write(document, stream, error);
  std::fclose(stream);
  const std::string result(text, size);
  std::free(text);
  if (!wrote) readerchecks::fail("a document read could not be written: " + error);
  return result;
}

// The node table written last travels after a NUL byte, as the fuzzer's input gives it.
bool readTables(const char* text, std::size_t length, grvhost::GraphDocument& document,
                std::string& error, const grvhost::CsvPieces& pieces) {
  const char* nul = static_cast<const char*>(std::memchr(text, '\0', length));
  if (nul == nullptr)
    return grvhost::readCsvTables({text, length, readerchecks::displayName}, {}, document, error,
                                  grvhost::ReadLimits(), pieces);
  const std::size_t edges = static_cast<std::size_t>(nul - text);
  return grvhost::readCsvTables({text, edges, readerchecks::displayName},
                                {nul + 1, length - edges - 1, readerchecks::displayName}, document,
                                error, grvhost::ReadLimits(), pieces);
}

bool readWhole(const char* text, std::size_t length, grvhost::GraphDocument& document,
               std::string& error) {
  return readTables(text, length, document, error, grvhost::CsvPieces{SIZE_MAX, 1, 1});
}

// The message, or both tables as written.
std::string outcome(const char* text, std::size_t length, const grvhost::CsvPieces& pieces) {
  grvhost::GraphDocument document;
  std::string error;
  if (!readTables(text, length, document, error, pieces)) return "failed: " + error;
  return tableText(document, &grvhost::writeCsvEdges) + '\0' +
         tableText(document, &grvhost::writeCsvNodes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  // Two to eight pieces, cut at places that move with the input's size: enough cuts to meet
  // quotes, line ends and faults, few enough that the check costs about one more read. Read on
  // this thread, as threads under the sanitizers would cost more than the read.
  const grvhost::CsvPieces cuts{0, 1 + size / (2 + size % 7), 1};
  if (outcome(text, size, cuts) != outcome(text, size, {SIZE_MAX, 1, 1}))
    readerchecks::fail("read in pieces, the tables differ from the whole text's");
  readerchecks::checkReader(
      data, size, &readWhole,
      [](const grvhost::GraphDocument& document, std::FILE* stream, std::string&) {
        const std::string both = tableText(document, &grvhost::writeCsvEdges) + '\0' +
                                 tableText(document, &grvhost::writeCsvNodes);
        return std::fwrite(both.data(), 1, both.size(), stream) == both.size();
      });
  return 0;
}
