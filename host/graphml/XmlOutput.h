#ifndef GRIVANE_HOST_XMLOUTPUT_H
#define GRIVANE_HOST_XMLOUTPUT_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace grvhost {

// Streams XML text to a file through one buffer, escaping text and attribute values as it goes,
// so that a large document is written without building a tree of it first.
class XmlOutput {
 public:
  explicit XmlOutput(std::FILE* stream);

  // Text that is already XML: tags, or markup read from a file.
  void raw(std::string_view text);
  // Character data: &, < and > become references, and a carriage return too, so that a reader
  // gives back the same characters.
  void text(std::string_view text);
  // ` name="value"`, with the value escaped for an attribute (quotes, tabs and line ends too).
  void attribute(std::string_view name, std::string_view value);
  // Writes what is buffered; false with the system's reason when the file did not take it all.
  bool finish(std::string& error);

 private:
  void escaped(std::string_view text, bool inAttribute);
  void put(const char* data, std::size_t size);
  void flush();

  std::FILE* stream;
  std::vector<char> buffer;
  std::size_t used = 0;
  int failed = 0;
};

}  // namespace grvhost

#endif
