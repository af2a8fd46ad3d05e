#ifndef GRIVANE_HOST_JSONENDLOOKUP_H
#define GRIVANE_HOST_JSONENDLOOKUP_H

#include <string_view>
#include <vector>

#include "xml/NodeIdIndex.h"

namespace grvhost {

// The node of each edge end, UINT_MAX for an end that names no node in `index`: looked up in
// pieces on up to `threads` threads beside the calling one, each piece a batch at a time with the
// memory of a batch fetched first. The index is only read.
std::vector<unsigned int> lookUpEnds(const NodeIdIndex& index,
                                     const std::vector<std::string_view>& ends,
                                     unsigned int threads);

}  // namespace grvhost

#endif
