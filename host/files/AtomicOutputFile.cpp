/*
 * Writes an output through a temporary file in the destination's directory and renames it into
 * place. The calls go open(), writing to the stream, finish(), then replace(). `file` is set only
 * while the stream is open; after finish() the result is held either by the name in `temporary` or
 * by the descriptor in `unnamed`. A write, naming or rename that fails discards the temporary file
 * and leaves the destination as it was.
 */
#include "AtomicOutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/TemporaryFiles.h"

namespace grvhost {

namespace {

// The mode a new file would get from the process's umask.
mode_t newFileMode() {
  // umask can be read only by setting it, so the old mask is put back at once. A mask of 022 gives
  // 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/out" lies in "/", where cutting at the slash would leave an empty path.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary name beside `path` ending in "XXXXXX" for mkstemp: the file's own name with a
// suffix, shortened where the whole would pass the longest name the directory takes.
std::string temporaryPattern(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string suffix = ".tmp-XXXXXX";
  long longest = pathconf(directoryOf(path).c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  // With names of up to 255 bytes, the 11 of the suffix leave 244 for the file's own name.
  const std::size_t room = std::size_t(longest) - suffix.size();
  return path.substr(0, baseStart) + path.substr(baseStart, room) + suffix;
}

// The six random letters of mkstemp's pattern, for a name that is given, not made.
void randomLetters(std::string& pattern) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::random_device device;
  // sizeof counts the closing NUL, so the last of the 62 letters has index 63 - 2 = 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  for (std::size_t k = pattern.size() - 6; k < pattern.size(); ++k)
    pattern[k] = letters[pick(device)];
}

}  // namespace

AtomicOutputFile::~AtomicOutputFile() { discard(); }

// Resets each field it releases, so it can run again from open() or the destructor. After a
// successful replace() `temporary` is empty and nothing is unlinked.
void AtomicOutputFile::discard() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  if (unnamed >= 0) close(unnamed);
  unnamed = -1;
  isUnnamed = false;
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
  struct stat existing {};
  const bool replacing = stat(path.c_str(), &existing) == 0;
  const mode_t mode = replacing ? existing.st_mode & 07777 : newFileMode();
  // O_TMPFILE takes the directory, not a file name. A kernel that does not know the flag sees a
  // directory opened for writing and answers EISDIR.
  int descriptor = ::open(directoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  isUnnamed = descriptor >= 0;
  // File systems without unnamed files get a named temporary file.
  if (!isUnnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = temporaryPattern(path);
    descriptor = mkstemp(name.data());
    if (descriptor >= 0) {
      temporary = name;
      temporarySlot = TemporaryFiles::remember(temporary);
    }
  }
  if (descriptor < 0) {
    error = shown + ": cannot write: " + std::strerror(errno);
    return false;
  }
  // Replacing another user's file (as root) keeps it theirs; refused, the file becomes ours.
  if (replacing && fchown(descriptor, existing.st_uid, existing.st_gid) != 0) errno = 0;
  // The mode is set after the owner, because a change of owner can clear the setuid and setgid
  // bits. It is needed in any case: mkstemp makes files 0600, and the umask trims the mode given
  // to open.
  if (fchmod(descriptor, mode) != 0 || (file = fdopen(descriptor, "wb")) == nullptr) {
    error = shown + ": cannot write: " + std::strerror(errno);
    // On either failure `file` is still null, so discard() would not close the descriptor.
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
  // The data must reach the disk before the rename, or a crash could leave the destination's name
  // on an incomplete file.
  bool written = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
  // Saved now, as the calls below may change errno.
  int reason = errno;
  // An unnamed file is named through a descriptor of its own once the stream is closed.
  if (written && isUnnamed && (unnamed = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0)) < 0) {
    written = false;
    reason = errno;
  }
  // The stream is closed even after a failure, but its error counts only when nothing failed
  // before.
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

bool AtomicOutputFile::nameUnnamed(std::string& error) {
  const std::string descriptorPath = "/proc/self/fd/" + std::to_string(unnamed);
  std::string name = temporaryPattern(destination);
  // Only a name already taken is worth another try; any other error ends the loop.
  for (int attempt = 0; attempt < 100; ++attempt) {
    randomLetters(name);
    // linkat refuses an existing name rather than replacing it, so the file gets a temporary name
    // here and replace() does the rename. The second form does without /proc, for when the path
    // there is not found.
    if (linkat(AT_FDCWD, descriptorPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && linkat(unnamed, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
      temporary = name;
      temporarySlot = TemporaryFiles::remember(temporary);
      close(unnamed);
      unnamed = -1;
      return true;
    }
    if (errno != EEXIST) break;
  }
  error = shown + ": cannot write: " + std::strerror(errno);
  discard();
  return false;
}

bool AtomicOutputFile::replace(std::string& error) {
  // finish() must have succeeded first: the stream is closed and a named or unnamed file is
  // waiting.
  if (file != nullptr || (temporary.empty() && unnamed < 0)) {
    error = shown + ": cannot write: the file is not finished";
    return false;
  }
  if (unnamed >= 0 && !nameUnnamed(error)) return false;
  if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
    error = shown + ": cannot write: " + std::strerror(errno);
    discard();
    return false;
  }
  // The temporary name is gone after the rename, so it is forgotten before discard() could unlink
  // it.
  TemporaryFiles::forget(temporarySlot);
  temporarySlot = -1;
  temporary.clear();
  return true;
}

bool AtomicOutputFile::commit(std::string& error) { return finish(error) && replace(error); }

}  // namespace grvhost
