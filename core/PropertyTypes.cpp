/*
 * Turns colours and doubles into text and back. The fromString methods return whether the text was
 * accepted; a rejected double leaves value untouched.
 */
#include <grivane/PropertyTypes.h>

#include <charconv>
#include <cmath>

namespace grv {

std::string ColorType::toString(const RealType& value) { return value.toHex(); }

bool ColorType::fromString(RealType& value, const std::string& text) {
  return Color::fromHex(text, value);
}

std::string DoubleType::toString(const RealType& value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];
  // Gives the shortest text that reads back as the same double, without a terminating null.
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

bool DoubleType::fromString(RealType& value, const std::string& text) {
  // The C locale's form whatever the process locale: digits, '.', exponent, "nan", "inf".
  std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  // from_chars takes no leading '+': "+1.5" is parsed as "1.5", while a lone "+" stays and fails.
  if (text[first] == '+' && first < last) ++first;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  double parsed = 0.0;
  const auto result = std::from_chars(begin, end, parsed);
  // The whole text must be used: "1.5x" stops at 'x' and fails.
  if (result.ec != std::errc() || result.ptr != end) return false;
  value = parsed;
  return true;
}

}  // namespace grv
