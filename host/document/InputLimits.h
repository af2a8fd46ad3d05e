#ifndef GRIVANE_HOST_INPUTLIMITS_H
#define GRIVANE_HOST_INPUTLIMITS_H

#include <cstddef>

namespace grvhost {

// Bounds on input that no legitimate graph file reaches, so that a hostile file is refused
// before it costs memory or time out of proportion; the command's --max-value-bytes and
// --max-depth set them. 0 means no limit.
struct InputLimits {
  static constexpr std::size_t defaultValueBytes = std::size_t{16} << 20;
  static constexpr std::size_t defaultDepth = 256;

  std::size_t maxValueBytes = defaultValueBytes;  // one attribute value or element name
  std::size_t maxDepth = defaultDepth;            // nesting of subgraphs or elements
};

}  // namespace grvhost

#endif
