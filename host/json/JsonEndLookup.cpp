#include "JsonEndLookup.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>

namespace grvhost {

namespace {

void lookUp(const NodeIdIndex& index, const std::vector<std::string_view>& ends, std::size_t from,
            std::size_t to, std::vector<unsigned int>& nodes) {
  constexpr std::size_t batch = 64;
  NodeIdIndex::Key keys[batch];
  for (std::size_t first = from; first < to; first += batch) {
    const std::size_t last = std::min(first + batch, to);
    for (std::size_t k = first; k < last; ++k) {
      keys[k - first] = index.key(ends[k]);
      index.fetch(keys[k - first]);
    }
    for (std::size_t k = first; k < last; ++k) index.fetchName(keys[k - first]);
    for (std::size_t k = first; k < last; ++k) nodes[k] = index.find(keys[k - first]);
  }
}

}  // namespace

std::vector<unsigned int> lookUpEnds(const NodeIdIndex& index,
                                     const std::vector<std::string_view>& ends,
                                     unsigned int threads) {
  std::vector<unsigned int> nodes(ends.size());
  constexpr std::size_t piece = std::size_t(1) << 16;
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t from = next.fetch_add(piece); from < ends.size(); from = next.fetch_add(piece))
      lookUp(index, ends, from, std::min(from + piece, ends.size()), nodes);
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned int t = 0; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers: the calling thread takes what they leave.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return nodes;
}

}  // namespace grvhost
