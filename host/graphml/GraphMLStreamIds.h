#ifndef GRIVANE_HOST_GRAPHMLSTREAMIDS_H
#define GRIVANE_HOST_GRAPHMLSTREAMIDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "xml/RandomAccessTable.h"

namespace grvhost {

// The node ids a stream's first pass has seen, to tell a second node of an id and an edge end
// that names no node. Ids of one prefix and a whole number, as generated files and most tools
// write them, are a bit each, in a table of which only the words of the numbers used take
// memory; other ids are kept whole, within a bound.
// Nodes are added by one thread at a time, in the order of the text, and so are ends of other
// ids looked up; numbered ends may be looked up beside the adding, each word read atomically.
class GraphMLStreamIds {
 public:
  // A name's number within the numbering, or `none` when it is not of it.
  static constexpr std::uint64_t none = UINT64_MAX;

  GraphMLStreamIds();
  // False with `reason` for a second node of an id, or ids too many to keep.
  bool add(std::string_view name, std::string& reason);
  std::uint64_t numberOf(std::string_view name) const;
  bool knownNumber(std::uint64_t number) const;
  bool known(std::string_view name) const;
  // Ids that are not numbered, looked up while no node is added.
  bool knownOther(std::string_view name) const;

 private:
  std::string prefix;
  bool prefixSet = false;
  RandomAccessTable<std::uint64_t> numbered;
  std::unordered_set<std::string> others;
  std::size_t otherBytes = 0;
};

}  // namespace grvhost

#endif
