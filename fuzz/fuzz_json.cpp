// The JSON reader on arbitrary input: no crash, no leak, every failure an error naming the file,
// and every document it reads written in its form and read back with the same elements.

#include <cstdint>
#include <string>

#include "ReaderChecks.h"
#include "json/JsonReader.h"
#include "json/JsonWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readerchecks::checkReader(
      data, size,
      [](const char* text, std::size_t length, grvhost::GraphDocument& document,
         std::string& error) {
        return grvhost::readJsonBuffer(text, length, readerchecks::displayName, document, error);
      },
      [](const grvhost::GraphDocument& document, std::FILE* stream, std::string& error) {
        return grvhost::writeJson(document, stream, error);
      });
  return 0;
}
