#ifndef GRIVANE_HOST_READLIMITS_H
#define GRIVANE_HOST_READLIMITS_H

#include <cstddef>

namespace grvhost {

// Bounds on what a reader accepts from a file, against input that no real graph holds and that
// would cost unbounded memory or output: the bytes of one value and the nesting depth of markup
// (or of graphs) inside the document. Zero lifts a bound.
struct ReadLimits {
  std::size_t maxValueBytes = std::size_t(16) << 20;
  std::size_t maxDepth = 256;
};

}  // namespace grvhost

#endif
