#ifndef GRIVANE_HOST_MAPPEDFILE_H
#define GRIVANE_HOST_MAPPEDFILE_H

#include <cstddef>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grvhost {

// A regular file mapped for reading: a parse copies a piece at a time out of it, and gives back
// the pages of each piece it has read, which then cost no memory. `data` is null when the file
// is not a regular file, is empty or cannot be mapped.
class MappedFile {
 public:
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  explicit MappedFile(const std::string& path) {
    // Only regular files: opening a FIFO here would block, or take a writer's data twice.
    struct stat named {};
    if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      void* mapped = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                          descriptor, 0);
      if (mapped != MAP_FAILED) {
        data = static_cast<const char*>(mapped);
        size = static_cast<std::size_t>(status.st_size);
      }
    }
    ::close(descriptor);
  }
  ~MappedFile() {
    if (data != nullptr) munmap(const_cast<char*>(data), size);
  }
  // The whole pages within [from, to) are not needed again.
  void release(std::size_t from, std::size_t to) const {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    from = (from + page - 1) / page * page;
    to = to / page * page;
    if (from < to) madvise(const_cast<char*>(data) + from, to - from, MADV_DONTNEED);
  }

  const char* data = nullptr;
  std::size_t size = 0;
};

}  // namespace grvhost

#endif
