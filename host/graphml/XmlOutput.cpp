/*
 * Holds the escape tables and the slower paths of a buffered writer: inline members fill a 64 KiB
 * buffer, and text that does not fit goes to putLarge. The first failed write is kept in failed;
 * later output is then dropped, and finish reports the reason.
 */
#include "XmlOutput.h"

#include <cerrno>

namespace grvhost {

namespace {

constexpr std::size_t bufferSize = 1 << 16;

}  // namespace

const XmlOutput::Special XmlOutput::textSpecial = [] {
  Special special{};
  for (const char c : {'&', '<', '>', '\r'}) special.byte[static_cast<unsigned char>(c)] = true;
  return special;
}();

// An XML parser turns literal tabs and line ends in attribute values into spaces; references keep
// them.
const XmlOutput::Special XmlOutput::attributeSpecial = [] {
  Special special{};
  for (const char c : {'&', '<', '>', '\r', '"', '\n', '\t'})
    special.byte[static_cast<unsigned char>(c)] = true;
  return special;
}();

std::string_view XmlOutput::referenceFor(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\r':
      return "&#13;";
    case '"':
      return "&quot;";
    case '\n':
      return "&#10;";
    default:
      return "&#9;";
  }
}

XmlOutput::XmlOutput(std::FILE* stream) : stream(stream), buffer(bufferSize) {}

void XmlOutput::putLarge(std::string_view text) {
  flush();
  // The flush has emptied the buffer, so shorter text starts it afresh; 65536 bytes or more go
  // straight to the stream, still in order.
  if (text.size() < buffer.size()) {
    std::memcpy(buffer.data(), text.data(), text.size());
    used = text.size();
  } else if (failed == 0 && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    failed = errno != 0 ? errno : EIO;
  }
}

void XmlOutput::flush() {
  if (used > 0 && failed == 0 && std::fwrite(buffer.data(), 1, used, stream) != used)
    failed = errno != 0 ? errno : EIO;
  used = 0;
}

bool XmlOutput::finish(std::string& error) {
  flush();
  if (failed == 0 && std::fflush(stream) != 0) failed = errno != 0 ? errno : EIO;
  if (failed == 0) return true;
  error = std::string("cannot write: ") + std::strerror(failed);
  return false;
}

}  // namespace grvhost
