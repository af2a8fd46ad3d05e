#include "AtomicOutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace grvhost {

namespace {

// The mode a new file would get from the process's umask.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

AtomicOutputFile::~AtomicOutputFile() { discard(); }

void AtomicOutputFile::discard() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  if (!temporary.empty()) unlink(temporary.c_str());
  temporary.clear();
}

bool AtomicOutputFile::open(const std::string& path, std::string& error) {
  discard();
  destination = path;
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".tmp-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  temporary = name.data();
  struct stat existing {};
  const mode_t mode = stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : newFileMode();
  if (fchmod(descriptor, mode) != 0 || (file = fdopen(descriptor, "wb")) == nullptr) {
    error = path + ": cannot write: " + std::strerror(errno);
    close(descriptor);
    unlink(temporary.c_str());
    temporary.clear();
    return false;
  }
  return true;
}

bool AtomicOutputFile::commit(std::string& error) {
  if (file == nullptr) {
    error = destination + ": cannot write: the file is not open";
    return false;
  }
  bool written = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
  int reason = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    reason = errno;
  }
  file = nullptr;
  if (written && std::rename(temporary.c_str(), destination.c_str()) != 0) {
    written = false;
    reason = errno;
  }
  if (!written) {
    error = destination + ": cannot write: " + std::strerror(reason);
    discard();
    return false;
  }
  temporary.clear();
  return true;
}

}  // namespace grvhost
