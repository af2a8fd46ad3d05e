#ifndef GRIVANE_HOST_ATOMICOUTPUTFILE_H
#define GRIVANE_HOST_ATOMICOUTPUTFILE_H

#include <cstdio>
#include <string>

namespace grvhost {

// An output written beside its destination and renamed over it only when complete, so an existing
// file is never left truncated or half-written. Where the file system allows, the file has no
// name until it is complete (O_TMPFILE), so that a process killed outright leaves nothing behind;
// elsewhere it is written under a temporary name. The file takes the destination's mode and
// owner; a named one dropped uncommitted, or when the process is stopped by a signal, is
// removed. The destination must be the file itself, not a symbolic link to it (OutputTransaction
// resolves links).
class AtomicOutputFile {
 public:
  AtomicOutputFile() = default;
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;
  ~AtomicOutputFile();

  // False with a message naming `shownName` (default: `path`) when the temporary file cannot be
  // made.
  bool open(const std::string& path, std::string& error, const std::string& shownName = "");
  std::FILE* stream() const { return file; }
  // Flushes, syncs and closes the temporary file; false with a message when any of it fails.
  bool finish(std::string& error);
  // Renames the finished temporary file over the destination.
  bool replace(std::string& error);
  // finish() then replace().
  bool commit(std::string& error);
  // Removes the temporary file, if any.
  void discard();

 private:
  // Gives the finished unnamed file a temporary name beside the destination.
  bool nameUnnamed(std::string& error);

  std::string destination;
  std::string shown;
  std::string temporary;
  int temporarySlot = -1;
  std::FILE* file = nullptr;
  // The unnamed file, kept open from finish() to replace() so that it can be given a name.
  int unnamed = -1;
  bool isUnnamed = false;
};

}  // namespace grvhost

#endif
