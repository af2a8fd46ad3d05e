#include <grivane/RandomGenerator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace grv {

namespace {
std::atomic<bool> pinned{false};
std::atomic<unsigned int> pinnedSeed{0};
}  // namespace

void RandomGenerator::reseed() {
  if (pinned.load()) {
    std::srand(pinnedSeed.load());
    return;
  }
  std::srand(static_cast<unsigned int>(static_cast<std::uint64_t>(std::time(nullptr))));
}

int RandomGenerator::draw() {
  // Scaling keeps the high bits, the better ones of a linear generator; with glibc's 31-bit
  // range this is rand() >> 16.
  const long long value = std::rand();
  return static_cast<int>(value * (MAX_DRAW + 1LL) / (RAND_MAX + 1LL));
}

void RandomGenerator::pinSeed(unsigned int seed) {
  pinnedSeed.store(seed);
  pinned.store(true);
}

void RandomGenerator::unpinSeed() { pinned.store(false); }

bool RandomGenerator::isPinned() { return pinned.load(); }

}  // namespace grv
