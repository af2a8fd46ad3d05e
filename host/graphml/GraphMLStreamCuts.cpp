/*
 * Splits a byte range of a mapped file into adjoining pieces that can be read apart. Threads draw
 * cut numbers from one atomic counter, and each fills slots of a shared vector that no other
 * thread touches. Once all are joined, a single pass turns the cuts into bounds.
 */
#include "graphml/GraphMLStreamCuts.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>
#include <thread>

#include "files/UsableCores.h"
#include "graphml/GraphMLPieces.h"
#include "xml/ChildTags.h"

namespace grvhost {

namespace {

struct GraphChildren {
  static constexpr std::string_view names[] = {"node", "edge"};
};

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> cutPieces(const MappedFile& mapped,
                                                           std::size_t head, std::size_t tail) {
  const PieceSizes sizes;
  const std::size_t pieceBytes =
      std::min(sizes.pieceBytes, std::max(mapped.size / 256, sizes.smallestPiece));
  const ChildTags<GraphChildren> tags(std::string_view(mapped.data, mapped.size));
  // The -1 keeps each starting point below `tail`: a range of exactly two piece sizes gets one
  // cut, one byte more gets two. An empty range gets none.
  std::vector<std::size_t> cuts(tail > head ? (tail - head - 1) / pieceBytes : 0);
  std::atomic<std::size_t> taken{0};
  constexpr std::size_t faultAround = std::size_t(64) << 10;
  const auto cut = [&] {
    for (std::size_t index; (index = taken.fetch_add(1)) < cuts.size();) {
      const std::size_t from = head + (index + 1) * pieceBytes;
      const std::size_t at = tags.next(from, tail);
      cuts[index] = at == std::string_view::npos ? tail : at;
      // From the start of the run of pages the kernel mapped about the first one touched.
      mapped.release(from / faultAround * faultAround,
                     std::min(mapped.size, cuts[index] + (std::size_t(256) << 10)));
    }
  };
  std::vector<std::thread> workers;
  try {
    for (unsigned int index = 1; index < std::min(UsableCores::count(), 8u); ++index)
      workers.emplace_back(cut);
  } catch (const std::system_error&) {
    // Fewer threads cut the rest.
  }
  cut();
  for (std::thread& worker : workers) worker.join();
  std::vector<std::pair<std::size_t, std::size_t>> bounds;
  std::size_t start = head;
  // An element longer than a piece gives several cuts the same place; only the first opens a
  // bound, so no piece is empty.
  for (const std::size_t at : cuts)
    if (at > start) {
      bounds.emplace_back(start, at);
      start = at;
    }
  if (start < tail) bounds.emplace_back(start, tail);
  return bounds;
}

}  // namespace grvhost
