/*
 * Splits GML text into tokens, one per call of next(). Each call skips blanks and comments, notes
 * the position, and then decides by the first character; readNumber() only measures a number and
 * leaves the moving to next(). Token texts are views into the input, which must outlive them.
 */
#include "gml/GmlTokenizer.h"

#include <cctype>

namespace grvhost {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsKey(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool continuesKey(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

GmlTokenizer::GmlTokenizer(std::string_view text) : input(text) {
  // Skips a UTF-8 byte order mark; moving lineStart along with it keeps the first column at 1.
  if (input.compare(0, 3, "\xef\xbb\xbf") == 0) at = lineStart = 3;
}

std::string GmlTokenizer::where() const {
  return "line " + std::to_string(tokenLine) + ", column " + std::to_string(tokenColumn);
}

// Needed wherever the skipped text may hold a newline; elsewhere `at` is moved directly. The count
// must not reach past the input.
void GmlTokenizer::advance(std::size_t count) {
  for (const std::size_t end = at + count; at < end; ++at)
    if (input[at] == '\n') {
      ++line_;
      lineStart = at + 1;
    }
}

void GmlTokenizer::skipBlanksAndComments() {
  while (at < input.size()) {
    const char c = input[at];
    // Tested before isspace(), which also accepts a newline and would skip it without counting the
    // line.
    if (c == '\n') {
      advance(1);
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
    } else if (c == '#') {
      while (at < input.size() && input[at] != '\n') ++at;
    } else {
      return;
    }
  }
}

// [+-] digits [. digits] [E [+-] digits], or [+-] . digits, or [+-] INF / NAN as NetworkX
// writes the infinities and NaN.
bool GmlTokenizer::readNumber() {
  std::size_t end = at;
  if (input[end] == '+' || input[end] == '-') ++end;
  // Reached with a sign in front, since a bare INF starts like a key. The check of the next
  // character keeps `-INFO` from being read as -INF.
  for (const std::string_view word : {"INF", "NAN"})
    if (input.compare(end, word.size(), word) == 0 &&
        (end + word.size() == input.size() || !continuesKey(input[end + word.size()]))) {
      tokenKind = GmlToken::Real;
      tokenText = input.substr(at, end + word.size() - at);
      return true;
    }
  const std::size_t digitsStart = end;
  while (end < input.size() && isDigit(input[end])) ++end;
  bool real = false;
  std::size_t digits = end - digitsStart;
  if (end < input.size() && input[end] == '.') {
    real = true;
    const std::size_t fraction = ++end;
    while (end < input.size() && isDigit(input[end])) ++end;
    // Digits on both sides of the point count together, so `5.` and `.5` are numbers while `.` and
    // `-.` are not.
    digits += end - fraction;
  }
  if (digits == 0) return false;
  if (end < input.size() && (input[end] == 'e' || input[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < input.size() && (input[exponent] == '+' || input[exponent] == '-')) ++exponent;
    // The exponent is taken only if a digit follows. In `1e+` the `e` stays unread, and the check
    // below then rejects the whole text.
    if (exponent < input.size() && isDigit(input[exponent])) {
      real = true;
      end = exponent;
      while (end < input.size() && isDigit(input[end])) ++end;
    }
  }
  // Rejects `12abc` instead of cutting it into a number and a key.
  if (end < input.size() && continuesKey(input[end])) return false;
  tokenKind = real ? GmlToken::Real : GmlToken::Integer;
  tokenText = input.substr(at, end - at);
  return true;
}

bool GmlTokenizer::next(std::string& problem) {
  skipBlanksAndComments();
  // Taken before the token is read, so an unclosed string is reported at its opening quote.
  // Columns count bytes from 1.
  tokenLine = line_;
  tokenColumn = at - lineStart + 1;
  if (at == input.size()) {
    tokenKind = GmlToken::End;
    tokenText = {};
    return true;
  }
  const char c = input[at];
  if (c == '[' || c == ']') {
    tokenKind = c == '[' ? GmlToken::Open : GmlToken::Close;
    tokenText = input.substr(at, 1);
    ++at;
    return true;
  }
  if (c == '"') {
    const std::size_t end = input.find('"', at + 1);
    if (end == std::string_view::npos) {
      problem = "a string that is never closed";
      return false;
    }
    tokenKind = GmlToken::String;
    tokenText = input.substr(at + 1, end - at - 1);
    // A string may span lines, so the newlines inside it have to be counted.
    advance(end + 1 - at);
    return true;
  }
  if (startsKey(c)) {
    std::size_t end = at + 1;
    while (end < input.size() && continuesKey(input[end])) ++end;
    tokenKind = GmlToken::Key;
    tokenText = input.substr(at, end - at);
    at = end;
    return true;
  }
  if ((isDigit(c) || c == '+' || c == '-' || c == '.') && readNumber()) {
    at += tokenText.size();
    return true;
  }
  problem = std::isprint(static_cast<unsigned char>(c))
                ? "unexpected character '" + std::string(1, c) + "'"
                : "unexpected byte " + std::to_string(static_cast<unsigned char>(c));
  return false;
}

}  // namespace grvhost
