#include "AtomicOutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "files/TemporaryFiles.h"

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
  TemporaryFiles::forget(temporarySlot);
  temporarySlot = -1;
  temporary.clear();
}

bool AtomicOutputFile::open(const std::string& path, std::string& error,
                            const std::string& shownName) {
  discard();
  destination = path;
  shown = shownName.empty() ? path : shownName;
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".tmp-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    error = shown + ": cannot write: " + std::strerror(errno);
    return false;
  }
  temporary = name.data();
  temporarySlot = TemporaryFiles::remember(temporary);
  struct stat existing {};
  const bool replacing = stat(path.c_str(), &existing) == 0;
  const mode_t mode = replacing ? existing.st_mode & 07777 : newFileMode();
  // Replacing another user's file (as root) keeps it theirs; refused, the file becomes ours.
  if (replacing && fchown(descriptor, existing.st_uid, existing.st_gid) != 0) errno = 0;
  if (fchmod(descriptor, mode) != 0 || (file = fdopen(descriptor, "wb")) == nullptr) {
    error = shown + ": cannot write: " + std::strerror(errno);
    close(descriptor);
    discard();
    return false;
  }
  return true;
}

bool AtomicOutputFile::finish(std::string& error) {
  if (file == nullptr) {
    error = shown + ": cannot write: the file is not open";
    return false;
  }
  bool written = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
  int reason = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    reason = errno;
  }
  file = nullptr;
  if (!written) {
    error = shown + ": cannot write: " + std::strerror(reason != 0 ? reason : EIO);
    discard();
    return false;
  }
  return true;
}

bool AtomicOutputFile::replace(std::string& error) {
  if (temporary.empty() || file != nullptr) {
    error = shown + ": cannot write: the file is not finished";
    return false;
  }
  if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
    error = shown + ": cannot write: " + std::strerror(errno);
    discard();
    return false;
  }
  TemporaryFiles::forget(temporarySlot);
  temporarySlot = -1;
  temporary.clear();
  return true;
}

bool AtomicOutputFile::commit(std::string& error) { return finish(error) && replace(error); }

}  // namespace grvhost
