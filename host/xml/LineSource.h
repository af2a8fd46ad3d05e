#ifndef GRIVANE_HOST_LINESOURCE_H
#define GRIVANE_HOST_LINESOURCE_H

#include <cstddef>
#include <string>
#include <utility>

namespace grvhost {

// Where a message's line comes from: the text as it was before the parse changed it in place,
// in memory or, for a file, read again from the file (only when there is something to say).
struct LineSource {
  const char* original = nullptr;
  std::size_t size = 0;
  std::string path;

  std::size_t lineOf(std::size_t offset) const { return position(offset).first; }
  // The line and the column (in bytes) of an offset, both from 1.
  std::pair<std::size_t, std::size_t> position(std::size_t offset) const;
};

}  // namespace grvhost

#endif
