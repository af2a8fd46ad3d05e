#ifndef GRIVANE_HOST_JSONENDLOOKUP_H
#define GRIVANE_HOST_JSONENDLOOKUP_H

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "xml/NodeIdIndex.h"

namespace grvhost {

// Edge ends as read, source then target, in pieces of a fixed size that can be looked up while
// later ones are read.
struct JsonEndPiece {
  static constexpr std::size_t capacity = std::size_t(1) << 16;
  std::vector<std::string_view> ends;
  // Each end's node, UINT_MAX for an end that names no node of the index; empty until looked up.
  std::vector<unsigned int> nodes;
};

// Looks up the ends of `piece` a batch at a time, the memory of a batch fetched first. The index
// is only read.
void lookUpPiece(const NodeIdIndex& index, JsonEndPiece& piece);

// Looks up the pieces not yet looked up, on up to `threads` threads beside the calling one.
void lookUpEnds(const NodeIdIndex& index, std::vector<std::unique_ptr<JsonEndPiece>>& pieces,
                unsigned int threads);

}  // namespace grvhost

#endif
