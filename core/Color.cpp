/*
 * Converts colours to and from a '#' followed by two hexadecimal digits per channel. toHex writes
 * four channels; fromHex accepts three or four.
 */
#include <grivane/Color.h>

#include <charconv>
#include <cstdio>

namespace grv {

std::string Color::toHex() const {
  // Written out digit by digit: writers call this once per element of large graphs.
  static const char digits[] = "0123456789abcdef";
  // The fill supplies the leading '#', and the loop overwrites positions 1 to 8: a channel of 200
  // becomes "c8".
  std::string text(9, '#');
  for (std::size_t i = 0; i < 4; ++i) {
    text[1 + 2 * i] = digits[(*this)[i] >> 4];
    text[2 + 2 * i] = digits[(*this)[i] & 0x0f];
  }
  return text;
}

bool Color::fromHex(const std::string& text, Color& color) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  // With six digits the fourth part keeps 255.
  unsigned char parts[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; 1 + 2 * i < text.size(); ++i) {
    const char* first = text.data() + 1 + 2 * i;
    unsigned int byte = 0;
    const auto parsed = std::from_chars(first, first + 2, byte, 16);
    // "1g" stops after one digit and is refused, with `color` untouched.
    if (parsed.ec != std::errc() || parsed.ptr != first + 2) return false;
    parts[i] = static_cast<unsigned char>(byte);
  }
  color = Color(parts[0], parts[1], parts[2], parts[3]);
  return true;
}

}  // namespace grv
