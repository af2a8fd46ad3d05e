#ifndef GRIVANE_HOST_GRAPHMLSTREAMCUTS_H
#define GRIVANE_HOST_GRAPHMLSTREAMCUTS_H

#include <cstddef>
#include <utility>
#include <vector>

#include "files/MappedFile.h"

namespace grvhost {

// The pieces of the graph's children [head, tail): cut before the first node or edge from each
// multiple of the reader's piece size on. Each cut is found apart from the others, on threads
// side by side, so that the text about the cuts of a file larger than the page cache is read
// from the disk at once rather than one page run after another. Each cut touches the text about
// it, and the kernel maps the pages around what it touches: given back as the cutting goes, or a
// large file's cuts would hold a page run each.
std::vector<std::pair<std::size_t, std::size_t>> cutPieces(const MappedFile& mapped,
                                                           std::size_t head, std::size_t tail);

// Gives the mapped text back behind the reading, some megabytes at a time: each time flushes the
// pages from every core that runs the process's threads, which once per piece made costly. The
// page two pieces share goes with the second.
class ReadBehind {
 public:
  ReadBehind(const MappedFile& mapped, std::size_t from) : mapped(mapped), from(from) {}
  void read(std::size_t start, std::size_t end) {
    if (end - from < step) return;
    mapped.release(from, end);
    from = start;
  }

 private:
  static constexpr std::size_t step = std::size_t(16) << 20;
  const MappedFile& mapped;
  std::size_t from;
};

}  // namespace grvhost

#endif
