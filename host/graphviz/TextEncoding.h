#ifndef GRIVANE_HOST_TEXTENCODING_H
#define GRIVANE_HOST_TEXTENCODING_H

#include <cstddef>
#include <string>

namespace grvhost {

// The character set of a DOT file, as its `charset` attribute names it, and its text in UTF-8.
class TextEncoding {
 public:
  // The iconv name for a Graphviz charset value (latin1 and its aliases, UTF-8 and its); other
  // names are passed to iconv as they are. An empty value stands for UTF-8.
  static std::string iconvName(const std::string& charset);
  static bool isUtf8(const std::string& charset);
  // Whether iconv can convert from it.
  static bool isKnown(const std::string& charset);

  // Converts `size` bytes in a known `charset` to UTF-8 into `converted` (with `keep` false,
  // only checks). False at the first byte that is not text in it; `badOffset` is its offset.
  static bool toUtf8(const char* data, std::size_t size, const std::string& charset, bool keep,
                     std::string& converted, std::size_t& badOffset);
};

}  // namespace grvhost

#endif
