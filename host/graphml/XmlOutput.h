#ifndef GRIVANE_HOST_XMLOUTPUT_H
#define GRIVANE_HOST_XMLOUTPUT_H

#include <cstdio>
#include <cstring>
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
  void raw(std::string_view text) {
    if (text.size() <= buffer.size() - used) {
      std::memcpy(buffer.data() + used, text.data(), text.size());
      used += text.size();
    } else {
      putLarge(text);
    }
  }
  // Character data: &, < and > become references, and a carriage return too, so that a reader
  // gives back the same characters.
  void text(std::string_view text) { escaped(text, textSpecial); }
  // ` name="value"`, with the value escaped for an attribute (quotes, tabs and line ends too).
  void attribute(std::string_view name, std::string_view value) {
    raw(" ");
    raw(name);
    raw("=\"");
    escaped(value, attributeSpecial);
    raw("\"");
  }
  // Writes what is buffered; false with the system's reason when the file did not take it all.
  bool finish(std::string& error);

 private:
  // Which bytes need a reference, one table for text and one for attribute values.
  struct Special {
    bool byte[256];
  };
  static const Special textSpecial;
  static const Special attributeSpecial;

  void escaped(std::string_view text, const Special& special) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (!special.byte[static_cast<unsigned char>(text[at])]) continue;
      raw(text.substr(start, at - start));
      raw(referenceFor(text[at]));
      start = at + 1;
    }
    raw(text.substr(start));
  }
  static std::string_view referenceFor(char c);
  void putLarge(std::string_view text);
  void flush();

  std::FILE* stream;
  std::vector<char> buffer;
  std::size_t used = 0;
  int failed = 0;
};

}  // namespace grvhost

#endif
