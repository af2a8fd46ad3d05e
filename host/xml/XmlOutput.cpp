#include "XmlOutput.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grvhost {

namespace {

constexpr std::size_t bufferSize = 1 << 16;
// How much is written to a regular file before its writeback is started.
constexpr std::size_t writebackStep = std::size_t(8) << 20;

}  // namespace

const XmlOutput::Special XmlOutput::textSpecial = [] {
  Special special{};
  for (const char c : {'&', '<', '>', '\r'}) special.byte[static_cast<unsigned char>(c)] = true;
  return special;
}();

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

XmlOutput::XmlOutput(std::FILE* stream, bool startWriteback) : stream(stream), buffer(bufferSize) {
  if (!startWriteback) return;
  const int number = fileno(stream);
  struct stat status {};
  if (number >= 0 && fstat(number, &status) == 0 && S_ISREG(status.st_mode)) descriptor = number;
}

void XmlOutput::putLarge(std::string_view text) {
  flush();
  if (sink != nullptr) {
    // Copied on in buffers of the sink's size, so that no buffer grows with one large value.
    for (;;) {
      const std::size_t size = std::min(text.size(), buffer.size() - used);
      std::memcpy(buffer.data() + used, text.data(), size);
      used += size;
      text.remove_prefix(size);
      if (text.empty()) return;
      flush();
    }
  }
  if (text.size() < buffer.size()) {
    std::memcpy(buffer.data(), text.data(), text.size());
    used = text.size();
  } else {
    write(text.data(), text.size());
  }
}

void XmlOutput::write(const char* bytes, std::size_t size) {
  if (failed != 0) return;
  if (std::fwrite(bytes, 1, size, stream) != size) {
    failed = errno != 0 ? errno : EIO;
    return;
  }
  // The part written since the last call goes to the disk now, so that a file synced once
  // complete then waits only for what was written last.
  writtenSinceWriteback += size;
  if (descriptor >= 0 && writtenSinceWriteback >= writebackStep) {
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    if (end > writtenUpTo) {
      sync_file_range(descriptor, writtenUpTo, end - writtenUpTo, SYNC_FILE_RANGE_WRITE);
      writtenUpTo = end;
    }
    writtenSinceWriteback = 0;
  }
}

void XmlOutput::flush() {
  if (sink != nullptr) {
    if (used > 0 || buffer.empty()) sink->take(buffer, used);
  } else if (used > 0)
    write(buffer.data(), used);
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
