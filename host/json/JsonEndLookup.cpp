/*
 * Resolves edge ends to nodes, piece by piece. Threads share an atomic counter that gives each
 * piece to one of them, and the index is only read, so no lock is needed.
 */
#include "JsonEndLookup.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace grvhost {

void lookUpPiece(const NodeIdIndex& index, JsonEndPiece& piece) {
  // Three passes per batch let the fetches of all its keys overlap before find needs the memory;
  // 150 ends go as 64, 64 and 22.
  constexpr std::size_t batch = 64;
  NodeIdIndex::Key keys[batch];
  const std::vector<std::string_view>& ends = piece.ends;
  piece.nodes.resize(ends.size());
  for (std::size_t first = 0; first < ends.size(); first += batch) {
    const std::size_t last = std::min(first + batch, ends.size());
    for (std::size_t k = first; k < last; ++k) {
      keys[k - first] = index.key(ends[k]);
      index.fetch(keys[k - first]);
    }
    for (std::size_t k = first; k < last; ++k) index.fetchName(keys[k - first]);
    for (std::size_t k = first; k < last; ++k) piece.nodes[k] = index.find(keys[k - first]);
  }
}

void lookUpEnds(const NodeIdIndex& index, std::vector<std::unique_ptr<JsonEndPiece>>& pieces,
                unsigned int threads) {
  std::vector<JsonEndPiece*> left;
  // A piece counts as looked up when both sizes match, which also skips an empty one.
  for (const std::unique_ptr<JsonEndPiece>& piece : pieces)
    if (piece->nodes.size() != piece->ends.size()) left.push_back(piece.get());
  threads = static_cast<unsigned int>(std::min<std::size_t>(threads, left.size()));
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next++; k < left.size(); k = next++) lookUpPiece(index, *left[k]);
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned int t = 0; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers: the calling thread takes what they leave.
  }
  work();
  // The helpers use this function's locals by reference, so they must end before it returns.
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace grvhost
