#ifndef GRIVANE_HOST_ATOMICOUTPUTFILE_H
#define GRIVANE_HOST_ATOMICOUTPUTFILE_H

#include <cstdio>
#include <string>

namespace grvhost {

// An output written beside its destination under a temporary name and renamed over it only when
// complete, so an existing file is never left truncated or half-written. Dropped uncommitted,
// the temporary file is removed.
class AtomicOutputFile {
 public:
  AtomicOutputFile() = default;
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;
  ~AtomicOutputFile();

  // False with a message naming `path` when the temporary file cannot be made.
  bool open(const std::string& path, std::string& error);
  std::FILE* stream() const { return file; }
  // Flushes, syncs and renames into place; false with a message when any of it fails.
  bool commit(std::string& error);

 private:
  void discard();

  std::string destination;
  std::string temporary;
  std::FILE* file = nullptr;
};

}  // namespace grvhost

#endif
