// The Pajek reader on arbitrary input: no crash, no leak, every failure an error naming the file,
// and every document it reads written and read back; what the writer wrote, read and written
// again, is the same text, so that no value, type or order moves in a round trip of its own.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReaderChecks.h"
#include "pajek/PajekReader.h"
#include "pajek/PajekWriter.h"

namespace {

bool read(const char* text, std::size_t length, grvhost::GraphDocument& document,
          std::string& error) {
  return grvhost::readPajekBuffer(text, length, readerchecks::displayName, document, error);
}

bool write(const grvhost::GraphDocument& document, std::FILE* stream, std::string& error) {
  return grvhost::writePajek(document, stream, error);
}

std::string written(const grvhost::GraphDocument& document) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) readerchecks::fail("no memory stream");
  std::string error;
  const bool wrote = write(document, stream, error);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  if (!wrote) readerchecks::fail("a document read could not be written: " + error);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readerchecks::checkReader(data, size, read, write);
  grvhost::GraphDocument document;
  std::string error;
  if (!read(reinterpret_cast<const char*>(data), size, document, error)) return 0;
  const std::string first = written(document);
  grvhost::GraphDocument again;
  if (!read(first.data(), first.size(), again, error))
    readerchecks::fail("what the writer wrote does not read back: " + error);
  if (written(again) != first)
    readerchecks::fail("written, read and written again, the text changed:\n" + first +
                       "\nagain:\n" + written(again));
  return 0;
}
