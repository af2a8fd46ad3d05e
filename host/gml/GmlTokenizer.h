#ifndef GRIVANE_HOST_GMLTOKENIZER_H
#define GRIVANE_HOST_GMLTOKENIZER_H

#include <cstddef>
#include <string>
#include <string_view>

namespace grvhost {

enum class GmlToken { Key, Integer, Real, String, Open, Close, End };

// Cuts GML text into keys, numbers, strings and brackets, with the line and column each starts
// at. A `#` outside a string starts a comment to the line's end. Strings have no escapes: they run
// to the next quote, across lines; their text is given without the quotes, entities undecoded.
class GmlTokenizer {
 public:
  explicit GmlTokenizer(std::string_view text);

  // Reads the next token into kind(), text(), line() and column(); false with `problem` set when
  // the text holds none (a stray character, a string without its end).
  bool next(std::string& problem);

  GmlToken kind() const { return tokenKind; }
  std::string_view text() const { return tokenText; }
  std::size_t line() const { return tokenLine; }
  std::size_t column() const { return tokenColumn; }
  // "line L, column C" of the token.
  std::string where() const;

 private:
  void skipBlanksAndComments();
  void advance(std::size_t count);
  bool readNumber();

  std::string_view input;
  std::size_t at = 0;
  std::size_t line_ = 1;
  std::size_t lineStart = 0;
  GmlToken tokenKind = GmlToken::End;
  std::string_view tokenText;
  std::size_t tokenLine = 1;
  std::size_t tokenColumn = 1;
};

}  // namespace grvhost

#endif
