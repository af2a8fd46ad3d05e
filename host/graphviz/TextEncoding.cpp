/*
 * Maps charset names to iconv's and checks or converts bytes to UTF-8 through iconv. The UTF-8
 * test, the availability test and the conversion all resolve names through iconvName, so they
 * agree on aliases. Each converter is opened and closed within one call, so calls share no state.
 */
#include "TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <iconv.h>

namespace grvhost {

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string TextEncoding::iconvName(const std::string& charset) {
  const std::string name = lowered(charset);
  // The spellings Graphviz accepts for Latin-1.
  for (const char* alias :
       {"latin-1", "latin1", "l1", "iso-8859-1", "iso_8859-1", "iso8859-1", "iso-ir-100"})
    if (name == alias) return "ISO-8859-1";
  if (name.empty() || name == "utf-8" || name == "utf8") return "UTF-8";
  return charset;
}

bool TextEncoding::isUtf8(const std::string& charset) { return iconvName(charset) == "UTF-8"; }

bool TextEncoding::isKnown(const std::string& charset) {
  iconv_t converter = iconv_open("UTF-8", iconvName(charset).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  return true;
}

bool TextEncoding::toUtf8(const char* data, std::size_t size, const std::string& charset, bool keep,
                          std::string& converted, std::size_t& badOffset) {
  converted.clear();
  iconv_t converter = iconv_open("UTF-8", iconvName(charset).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    badOffset = 0;
    return false;
  }
  char* input = const_cast<char*>(data);
  std::size_t inputLeft = size;
  char chunk[1 << 16];
  bool complete = true;
  while (inputLeft > 0) {
    char* output = chunk;
    std::size_t outputLeft = sizeof chunk;
    const std::size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
    // Appended before the error check, so text ahead of a bad byte is kept.
    if (keep) converted.append(chunk, static_cast<std::size_t>(output - chunk));
    // E2BIG only means the chunk is full; iconv has advanced input, so the loop resumes there.
    // Other errors, including a character cut short at the end, stop it.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      complete = false;
      break;
    }
  }
  iconv_close(converter);
  // With 4 bytes, the last invalid, 1 is left and the offset is 3; on success it equals size.
  badOffset = size - inputLeft;
  return complete;
}

}  // namespace grvhost
