/*
 * Converts between the text of GML strings and UTF-8. Decoding replaces the entities that entity()
 * recognises and copies everything else; encoding goes the other way and turns each well-formed
 * multi-byte sequence into a decimal reference. Neither direction fails: what cannot be converted
 * passes through unchanged.
 */
#include "gml/GmlText.h"

#include <charconv>
#include <cstdint>

namespace grvhost {

namespace {

// Expects a code point already checked by the caller. For example 0xe9 takes the two-byte branch
// and gives c3 a9.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// The entity at the start of `text` (after its '&'): its length to the ';' and what it stands
// for, or 0 when it is none of those decoded.
std::size_t entity(std::string_view text, std::string& out) {
  static const struct {
    std::string_view name;
    char character;
  } named[] = {{"quot;", '"'}, {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"apos;", '\''}};
  // The names include the semicolon, so `&amp` without one does not match.
  for (const auto& candidate : named)
    if (text.compare(0, candidate.name.size(), candidate.name) == 0) {
      out += candidate.character;
      return candidate.name.size();
    }
  if (text.empty() || text[0] != '#') return 0;
  const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
  const std::size_t start = hex ? 2 : 1;
  const std::size_t end = text.find(';', start);
  // At most eight digits are taken, which fit 32 bits in decimal as well as in hexadecimal.
  if (end == std::string_view::npos || end == start || end - start > 8) return 0;
  std::uint32_t code = 0;
  const auto result = std::from_chars(text.data() + start, text.data() + end, code, hex ? 16 : 10);
  // Stopping short of the semicolon means a character that is no digit, as in `#12x;`. Zero,
  // surrogates and values above 0x10ffff are also left undecoded.
  if (result.ptr != text.data() + end || result.ec != std::errc() || code == 0 || code > 0x10ffff ||
      (code >= 0xd800 && code <= 0xdfff))
    return 0;
  appendUtf8(out, code);
  return end + 1;
}

}  // namespace

std::string decodeGmlString(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '&') {
      const std::size_t taken = entity(text.substr(at + 1), out);
      if (taken != 0) {
        // Lands on the semicolon, and the loop's own step passes it. Decoded characters are not
        // scanned again, so `&amp;lt;` becomes `&lt;` and not `<`.
        at += taken;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

std::string encodeGmlString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') {
      out += "&quot;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // GML is ASCII, and NetworkX refuses anything else: a character beyond it is a reference.
      const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
      // Drops the length bits of the lead byte. For c3 a9 this leaves 3, and the loop below makes
      // (3 << 6) | 0x29 = 233, written as `&#233;`.
      std::uint32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0fu : c & 0x1fu;
      bool valid = length > 1 && at + length <= text.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        valid = (next & 0xc0) == 0x80;
        code = (code << 6) | (next & 0x3fu);
      }
      if (!valid) {
        // A stray or cut-off byte is copied alone, and the scan resumes at the byte after it.
        out += static_cast<char>(c);
        continue;
      }
      out += "&#" + std::to_string(code) + ";";
      at += length - 1;
    }
  }
  return out;
}

}  // namespace grvhost
