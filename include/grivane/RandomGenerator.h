#ifndef GRIVANE_RANDOMGENERATOR_H
#define GRIVANE_RANDOMGENERATOR_H

#include <grivane/CoreExport.h>

namespace grv {

// The process-wide pseudo-random generator that algorithms draw from (the standard library's
// srand/rand). Each run reseeds it from the clock in whole seconds, unless a host has pinned a
// seed so that a user can reproduce a result.
class GRIVANE_CORE_EXPORT RandomGenerator {
 public:
  static constexpr int MAX_DRAW = 32767;

  // srand with the pinned seed, or with the current time in seconds (its low 32 bits).
  static void reseed();
  // One draw in 0..MAX_DRAW: the high bits of rand(), whatever the width of its range.
  static int draw();
  static void pinSeed(unsigned int seed);
  static void unpinSeed();
  static bool isPinned();
};

}  // namespace grv

#endif
