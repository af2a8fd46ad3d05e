// Heap bytes that one value costs in each representation of the value container, and in the hash
// maps that were candidates for its sparse representation. Every figure is averaged over sizes
// from 1e3 to 1e6 values in steps of 5%, since arrays and tables grow in steps; the least and the
// most show the spread. The queue costs its bytes per index of its range, a map per value held.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <tsl/robin_map.h>

#include <grivane/Color.h>
#include <grivane/MutableContainer.h>

namespace {

// Heap bytes held by live allocations, chunk headers included, counted by this program's
// allocator below: every allocation of the core library and of the containers goes through it.
std::size_t liveBytes = 0;

std::size_t chunkBytes(void* memory) { return malloc_usable_size(memory) + sizeof(std::size_t); }

std::size_t heapInUse() { return liveBytes; }

// Sparse keys: one index in 16, as a container in its map state would hold them.
constexpr unsigned int sparseStride = 16;

struct Figures {
  double mean;
  double least;
  double most;
};

// `build(n)` makes a structure of n values and returns the heap bytes it holds.
Figures measure(const std::function<std::size_t(unsigned int)>& build) {
  Figures figures{0.0, 1e300, 0.0};
  int sizes = 0;
  for (double n = 1e3; n <= 1e6; n *= 1.05, ++sizes) {
    const unsigned int count = static_cast<unsigned int>(n);
    const double perValue = double(build(count)) / count;
    figures.mean += perValue;
    figures.least = std::min(figures.least, perValue);
    figures.most = std::max(figures.most, perValue);
  }
  figures.mean /= sizes;
  return figures;
}

template <typename VALUE>
VALUE nonDefault();
template <>
grv::Color nonDefault<grv::Color>() {
  return grv::Color(10, 20, 30);
}
template <>
double nonDefault<double>() {
  return 1.5;
}

template <typename VALUE>
std::size_t denseContainer(unsigned int count) {
  grv::MutableContainer<VALUE> container;
  const std::size_t before = heapInUse();
  for (unsigned int i = 0; i < count; ++i) container.set(i, nonDefault<VALUE>());
  return heapInUse() - before;
}

template <typename VALUE>
std::size_t sparseContainer(unsigned int count) {
  grv::MutableContainer<VALUE> container;
  const std::size_t before = heapInUse();
  for (unsigned int i = 0; i < count; ++i) container.set(i * sparseStride, nonDefault<VALUE>());
  return heapInUse() - before;
}

template <typename VALUE>
std::size_t deque(unsigned int count) {
  const std::size_t before = heapInUse();
  std::deque<VALUE> queue;
  for (unsigned int i = 0; i < count; ++i) queue.push_back(nonDefault<VALUE>());
  return heapInUse() - before;
}

template <typename MAP>
std::size_t map(unsigned int count, float maxLoadFactor) {
  const std::size_t before = heapInUse();
  MAP values;
  if (maxLoadFactor > 0) values.max_load_factor(maxLoadFactor);
  for (unsigned int i = 0; i < count; ++i)
    values[i * sparseStride] = nonDefault<typename MAP::mapped_type>();
  return heapInUse() - before;
}

struct Candidate {
  std::string name;
  Figures color;
  Figures number;
};

template <template <typename> class MAP>
Candidate mapCandidate(const std::string& name, float maxLoadFactor = 0) {
  return {name, measure([&](unsigned int n) { return map<MAP<grv::Color>>(n, maxLoadFactor); }),
          measure([&](unsigned int n) { return map<MAP<double>>(n, maxLoadFactor); })};
}

template <typename VALUE>
using UnorderedMap = std::unordered_map<unsigned int, VALUE>;
template <typename VALUE>
using RobinMap = tsl::robin_map<unsigned int, VALUE>;
template <typename VALUE>
using FlatHashMap = absl::flat_hash_map<unsigned int, VALUE>;

}  // namespace

__attribute__((visibility("default"), noinline)) void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  liveBytes += chunkBytes(memory);
  return memory;
}
__attribute__((visibility("default"), noinline)) void operator delete(void* memory) noexcept {
  if (memory == nullptr) return;
  liveBytes -= chunkBytes(memory);
  std::free(memory);
}
__attribute__((visibility("default"), noinline)) void operator delete(void* memory,
                                                                      std::size_t) noexcept {
  operator delete(memory);
}

int main() {
  const std::vector<Candidate> candidates = {
      {"container, queue (per index)", measure(denseContainer<grv::Color>),
       measure(denseContainer<double>)},
      {"container, map (per value)", measure(sparseContainer<grv::Color>),
       measure(sparseContainer<double>)},
      {"std::deque (per index)", measure(deque<grv::Color>), measure(deque<double>)},
      mapCandidate<UnorderedMap>("std::unordered_map"),
      mapCandidate<RobinMap>("tsl::robin_map, load 0.5"),
      mapCandidate<RobinMap>("tsl::robin_map, load 0.7", 0.7f),
      mapCandidate<RobinMap>("tsl::robin_map, load 0.8", 0.8f),
      mapCandidate<RobinMap>("tsl::robin_map, load 0.9", 0.9f),
      mapCandidate<FlatHashMap>("absl::flat_hash_map"),
  };
  std::printf("%-30s %-26s %-26s\n", "bytes per value", "grv::Color mean [min, max]",
              "double mean [min, max]");
  for (const Candidate& candidate : candidates)
    std::printf("%-30s %6.1f [%5.1f, %5.1f]      %6.1f [%5.1f, %5.1f]\n", candidate.name.c_str(),
                candidate.color.mean, candidate.color.least, candidate.color.most,
                candidate.number.mean, candidate.number.least, candidate.number.most);
  const Candidate& queue = candidates[0];
  const Candidate& sparse = candidates[1];
  std::printf(
      "queue / map, the density below which the map is smaller: grv::Color %.3f, "
      "double %.3f\n",
      queue.color.mean / sparse.color.mean, queue.number.mean / sparse.number.mean);
  return 0;
}
