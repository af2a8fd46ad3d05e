#ifndef GRIVANE_HOST_XMLOUTPUT_H
#define GRIVANE_HOST_XMLOUTPUT_H

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace grvhost {

// Streams XML text to a file through one buffer, escaping text and attribute values as it goes,
// so that a large document is written without building a tree of it first. Text can also be
// formatted into buffers handed to a Sink, for parts of a document formatted on other threads.
class XmlOutput {
 public:
  // Takes each full buffer: keeps the first `used` bytes and leaves an empty buffer of some
  // capacity in `buffer` for the text that follows.
  class Sink {
   public:
    virtual void take(std::vector<char>& buffer, std::size_t used) = 0;

   protected:
    ~Sink() = default;
  };

  // With `startWriteback`, a regular file's pages are sent to its disk as the file grows, for a
  // file synced once complete.
  explicit XmlOutput(std::FILE* stream, bool startWriteback = false);
  explicit XmlOutput(Sink& sink) : sink(&sink) {}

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
  // Whether every write so far went through.
  bool good() const { return failed == 0; }
  // Hands what is buffered to the sink, or writes it to the file.
  void flush();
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
  void write(const char* bytes, std::size_t size);

  std::FILE* stream = nullptr;
  Sink* sink = nullptr;
  std::vector<char> buffer;
  std::size_t used = 0;
  int failed = 0;
  // For a regular file written back as it grows: how far the kernel was asked to write it.
  int descriptor = -1;
  off_t writtenUpTo = 0;
  std::size_t writtenSinceWriteback = 0;
};

}  // namespace grvhost

#endif
