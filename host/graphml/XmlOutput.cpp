#include "XmlOutput.h"

#include <cerrno>
#include <cstring>

namespace grvhost {

namespace {

constexpr std::size_t bufferSize = 1 << 16;

// The reference standing for `c`, or null when it is written as itself.
const char* referenceFor(char c, bool inAttribute) {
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
      return inAttribute ? "&quot;" : nullptr;
    case '\n':
      return inAttribute ? "&#10;" : nullptr;
    case '\t':
      return inAttribute ? "&#9;" : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

XmlOutput::XmlOutput(std::FILE* stream) : stream(stream), buffer(bufferSize) {}

void XmlOutput::put(const char* data, std::size_t size) {
  if (size > buffer.size() - used) {
    flush();
    if (size >= buffer.size()) {
      if (failed == 0 && std::fwrite(data, 1, size, stream) != size) failed = errno;
      return;
    }
  }
  std::memcpy(buffer.data() + used, data, size);
  used += size;
}

void XmlOutput::flush() {
  if (used > 0 && failed == 0 && std::fwrite(buffer.data(), 1, used, stream) != used)
    failed = errno != 0 ? errno : EIO;
  used = 0;
}

void XmlOutput::raw(std::string_view text) { put(text.data(), text.size()); }

void XmlOutput::text(std::string_view text) { escaped(text, false); }

void XmlOutput::attribute(std::string_view name, std::string_view value) {
  put(" ", 1);
  put(name.data(), name.size());
  put("=\"", 2);
  escaped(value, true);
  put("\"", 1);
}

void XmlOutput::escaped(std::string_view text, bool inAttribute) {
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char* reference = referenceFor(text[at], inAttribute);
    if (reference == nullptr) continue;
    put(text.data() + start, at - start);
    put(reference, std::strlen(reference));
    start = at + 1;
  }
  put(text.data() + start, text.size() - start);
}

bool XmlOutput::finish(std::string& error) {
  flush();
  if (failed == 0 && std::fflush(stream) != 0) failed = errno != 0 ? errno : EIO;
  if (failed == 0) return true;
  error = std::string("cannot write: ") + std::strerror(failed);
  return false;
}

}  // namespace grvhost
