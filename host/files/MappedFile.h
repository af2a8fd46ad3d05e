#ifndef GRIVANE_HOST_MAPPEDFILE_H
#define GRIVANE_HOST_MAPPEDFILE_H

#include <cstddef>
#include <ctime>
#include <string>

namespace grvhost {

// A regular file mapped for reading: a parse copies a piece at a time out of it, or parses it
// in place (the pages it changes become this process's own), and gives back the pages of each
// piece it has read, which then cost no memory. `data` is null when the file is not a regular
// file, is empty or cannot be mapped.
// A file truncated while mapped takes pages from under the mapping: reading one raises SIGBUS
// on whichever thread reads it. The handler puts a page of zeros in its place, so that every
// thread reads on without a recovery point of its own, and notes it; changed() then tells the
// reader that what it read is not the file.
class MappedFile {
 public:
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  explicit MappedFile(const std::string& path);
  ~MappedFile();

  // The whole pages within [from, to) are not needed again.
  void release(std::size_t from, std::size_t to) const;
  // Whether the file changed since it was mapped: a page of it went, or its size or its time of
  // change is not what it was.
  bool changed() const;

  char* data = nullptr;
  std::size_t size = 0;

 private:
  int descriptor = -1;
  int slot = -1;
  std::timespec modified{};
};

}  // namespace grvhost

#endif
