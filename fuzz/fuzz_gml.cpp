// The GML reader on arbitrary input: no crash, no leak, every failure an error naming the file,
// every document it reads written and read back with the same elements, and what the writer wrote,
// read and written again, the same text.

#include <cstdint>
#include <cstdio>
#include <string>

#include "ReaderChecks.h"
#include "gml/GmlReader.h"
#include "gml/GmlWriter.h"

namespace {

bool read(const char* text, std::size_t length, grvhost::GraphDocument& document,
          std::string& error) {
  return grvhost::readGmlBuffer(text, length, readerchecks::displayName, document, error);
}

bool write(const grvhost::GraphDocument& document, std::FILE* stream, std::string& error) {
  return grvhost::writeGml(document, stream, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readerchecks::checkReader(data, size, read, write);
  readerchecks::checkFixedPoint(data, size, read, write);
  return 0;
}
