// The Pajek reader on arbitrary input: no crash, no leak, every failure an error naming the file,
// and every document it reads written and read back.

#include <cstdint>
#include <string>

#include "ReaderChecks.h"
#include "pajek/PajekReader.h"
#include "pajek/PajekWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readerchecks::checkReader(
      data, size,
      [](const char* text, std::size_t length, grvhost::GraphDocument& document,
         std::string& error) {
        return grvhost::readPajekBuffer(text, length, readerchecks::displayName, document, error);
      },
      [](const grvhost::GraphDocument& document, std::FILE* stream, std::string& error) {
        return grvhost::writePajek(document, stream, error);
      });
  return 0;
}
