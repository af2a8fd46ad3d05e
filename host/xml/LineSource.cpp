/*
 * Turns a byte offset into a line and column by counting the newlines before it, in memory or
 * through the file block by block.
 */
#include "LineSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace grvhost {

std::pair<std::size_t, std::size_t> LineSource::position(std::size_t offset) const {
  std::size_t lines = 1;
  std::size_t lineStart = 0;
  const auto count = [&](const char* begin, std::size_t length, std::size_t at) {
    for (const char* c = begin;
         (c = static_cast<const char*>(
              std::memchr(c, '\n', static_cast<std::size_t>(begin + length - c)))) != nullptr;
         ++c) {
      ++lines;
      lineStart = at + static_cast<std::size_t>(c - begin) + 1;
    }
  };
  if (original != nullptr) {
    offset = std::min(offset, size);
    count(original, offset, 0);
    return {lines, offset - lineStart + 1};
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  char buffer[1 << 16];
  std::size_t done = 0;
  while (file && done < offset) {
    // Capped at the offset, so a newline at or after it is not counted.
    const std::size_t got =
        std::fread(buffer, 1, std::min(offset - done, sizeof buffer), file.get());
    if (got == 0) break;
    count(buffer, got, done);
    done += got;
  }
  return {lines, offset - lineStart + 1};
}

}  // namespace grvhost
