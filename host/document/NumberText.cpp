/*
 * Parses one number from a text, leaving `value` untouched when it returns false.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace grvhost {

bool readNumberText(std::string_view text, double& value) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  // from_chars accepts no leading plus. A lone "+" is left in place and fails below.
  if (text.size() > 1 && text[0] == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  double parsed = 0.0;
  const auto result = std::from_chars(text.data(), end, parsed);
  // The whole text must be a number: "12px" is refused.
  if (result.ptr != end) return false;
  // from_chars stores nothing here, so the result is built by hand: "-1e400" becomes minus
  // infinity, "1e-400" zero.
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range one way or the other: the exponent's sign tells which.
    const std::size_t exponent = text.find_first_of("eE");
    const bool negative = text[0] == '-';
    const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() &&
                      text[exponent + 1] == '-';
    parsed = tiny ? 0.0 : HUGE_VAL;
    value = negative ? -parsed : parsed;
    return true;
  }
  if (result.ec != std::errc()) return false;
  value = parsed;
  return true;
}

}  // namespace grvhost
