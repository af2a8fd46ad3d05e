#include "Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace grvhost {

namespace {

bool allowedControl(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Whether eight bytes are all ASCII of code 0x20 or more, the common case tested a word at once.
bool plainWord(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  constexpr std::uint64_t high = 0x8080808080808080ull;
  if ((word & high) != 0) return false;
  // Bytes under 0x80 do not carry when 0x60 is added; those of 0x20 or more reach the high bit.
  return ((word + 0x6060606060606060ull) & high) == high;
}

}  // namespace

std::size_t invalidTextOffset(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    while (at + 8 <= size && plainWord(bytes + at)) at += 8;
    if (at >= size) break;
    const unsigned char lead = bytes[at];
    if (lead < 0x80) {
      if (lead < 0x20 && !allowedControl(lead)) return at;
      ++at;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
      lowest = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      lowest = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      lowest = 0x10000;
    } else {
      return at;
    }
    if (at + length > size) return at;
    std::uint32_t code = lead & (0x7f >> length);
    for (std::size_t next = 1; next < length; ++next) {
      if ((bytes[at + next] & 0xc0) != 0x80) return at;
      code = (code << 6) | (bytes[at + next] & 0x3f);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (code < lowest || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return at;
    at += length;
  }
  return std::string_view::npos;
}

}  // namespace grvhost
