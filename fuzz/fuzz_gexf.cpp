// The GEXF reader on arbitrary input: no crash, no leak, every failure an error naming the file,
// every document it reads written and read back with the same elements, and what is written once
// read is written again to the same text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReaderChecks.h"
#include "gexf/GexfReader.h"
#include "gexf/GexfWriter.h"

namespace {

bool read(const char* text, std::size_t length, grvhost::GraphDocument& document,
          std::string& error) {
  return grvhost::readGexfBuffer(text, length, readerchecks::displayName, document, error);
}

std::string written(const grvhost::GraphDocument& document) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  if (stream == nullptr) readerchecks::fail("no memory stream");
  std::string error;
  if (!grvhost::writeGexf(document, stream, error)) readerchecks::fail("not written: " + error);
  std::fclose(stream);
  std::string text(data, size);
  std::free(data);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readerchecks::checkReader(
      data, size, &read,
      [](const grvhost::GraphDocument& document, std::FILE* stream, std::string& error) {
        return grvhost::writeGexf(document, stream, error);
      });
  grvhost::GraphDocument document;
  std::string error;
  if (!read(reinterpret_cast<const char*>(data), size, document, error)) return 0;
  const std::string once = written(document);
  grvhost::GraphDocument again;
  if (!read(once.data(), once.size(), again, error))
    readerchecks::fail("what the writer wrote does not read back: " + error + "\n" + once);
  const std::string twice = written(again);
  if (twice != once)
    readerchecks::fail("written, read and written again, the text changed:\n" + once + "\n---\n" +
                       twice);
  return 0;
}
