/*
 * Reads files for the host, whole or only their first bytes, and turns failures into messages that
 * name the path. Both readers open through one helper, which checks the path with stat and returns
 * a handle that closes itself on every way out.
 */
#include "InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace grvhost {

namespace {

using OpenFile = std::unique_ptr<FILE, int (*)(FILE*)>;

// Opens a file that is no directory for reading; null with a message naming it otherwise.
OpenFile openForReading(const std::string& path, struct stat& status, std::string& error) {
  OpenFile none(nullptr, &std::fclose);
  // Checked before opening, since fopen can open a directory for reading and only the first read
  // would fail.
  if (stat(path.c_str(), &status) != 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return none;
  }
  if (S_ISDIR(status.st_mode)) {
    error = path + ": cannot read: it is a directory";
    return none;
  }
  OpenFile file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) error = path + ": cannot open: " + std::strerror(errno);
  return file;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& contents, std::string& error) {
  struct stat status {};
  const OpenFile file = openForReading(path, status, error);
  if (!file) return false;
  contents.clear();
  // The size only saves reallocations; the loop below reads to the end whatever stat said.
  if (S_ISREG(status.st_mode)) contents.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) contents.append(buffer, got);
  // fread returns 0 at the end and on failure alike, so only ferror tells a complete file from a
  // broken read.
  if (std::ferror(file.get())) {
    error = path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool readFileHead(const std::string& path, std::size_t bytes, std::string& head,
                  std::string& error) {
  head.clear();
  struct stat status {};
  // A missing path or a directory falls through, so that openForReading words the error.
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
    return true;
  const OpenFile file = openForReading(path, status, error);
  if (!file) return false;
  head.resize(bytes);
  // Cuts the string to what was there: asking 4 bytes of a 2-byte file leaves a head of length 2.
  head.resize(std::fread(head.data(), 1, bytes, file.get()));
  if (std::ferror(file.get())) {
    error = path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace grvhost
