#ifndef GRIVANE_HOST_NODEIDINDEX_H
#define GRIVANE_HOST_NODEIDINDEX_H

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "xml/NameIndex.h"
#include "xml/RandomAccessTable.h"

namespace grvhost {

// A file's node ids to its nodes. Most tables number their nodes: an id written as a whole number
// (no sign, no leading zero) below a bound fixed at the start is its own slot of a flat array,
// found without a hash and in a table a fraction of the size; any other id is in a NameIndex.
// The two never hold the same text, so an id is found where it was put. The array is mapped
// untouched, and the bound keeps what the numbers can touch to a few bytes per node expected.
class NodeIdIndex {
 public:
  // An id as looked up: its number, or its hash for the names.
  struct Key {
    std::string_view id;
    std::uint64_t value;
    bool numbered;
  };

  // `nodes`: at most the nodes expected, which bounds the numbers; `names`: the names expected,
  // for which the names' table is made at the first name (a table numbered throughout never
  // makes it), 0 to let it grow.
  NodeIdIndex(std::size_t nodes, std::size_t names)
      : names(names), bound(std::min<std::uint64_t>(4 * std::uint64_t(nodes) + 1024, maxBound)) {
    // Without room for the array, every id is a name.
    try {
      numbered = RandomAccessTable<std::uint32_t>(static_cast<std::size_t>(bound));
    } catch (const std::bad_alloc&) {
      bound = 0;
    }
  }

  Key key(std::string_view id) const {
    std::uint64_t number = 0;
    if (!id.empty() && id.size() <= 19 && (id[0] != '0' || id.size() == 1)) {
      const auto [end, failed] = std::from_chars(id.data(), id.data() + id.size(), number);
      if (failed == std::errc() && end == id.data() + id.size() && number < bound)
        return {id, number, true};
    }
    return {id, NameIndex::hashOf(id), false};
  }
  // Lookups go a batch at a time, each batch's memory fetched first (see NameIndex). Names are
  // fetched once their table is made, which another thread may be making meanwhile.
  void fetch(const Key& key) const {
    if (key.numbered)
      __builtin_prefetch(&numbered[key.value]);
    else if (__atomic_load_n(&namesReserved, __ATOMIC_ACQUIRE))
      byName.fetchSlot(key.id, key.value);
  }
  void fetchName(const Key& key) const {
    if (!key.numbered && __atomic_load_n(&namesReserved, __ATOMIC_ACQUIRE))
      byName.fetchName(key.id, key.value);
  }
  // False when the id is already there.
  bool insert(const Key& key, unsigned int index) {
    if (!key.numbered) {
      if (!namesReserved) byName.reserve(names);
      namesReserved = true;
      return byName.insert(key.id, index, key.value);
    }
    if (numbered[key.value] != 0) return false;
    numbered[key.value] = index + 1;
    return true;
  }
  // As insert, beside other threads calling it, while none calls anything else; the names'
  // table, made by the first of them to meet a name, has room for the names given at the start,
  // and no more may be added this way. Each thread counts the names it added, and gives the
  // count with `addNames` once they are all done.
  bool insertConcurrently(const Key& key, unsigned int index, std::size_t& namesAdded) {
    if (!key.numbered) {
      if (!__atomic_load_n(&namesReserved, __ATOMIC_ACQUIRE)) {
        const std::lock_guard<std::mutex> lock(*reserving);
        if (!namesReserved) byName.reserve(names);
        __atomic_store_n(&namesReserved, true, __ATOMIC_RELEASE);
      }
      const bool added = byName.insertConcurrently(key.id, index, key.value, false);
      namesAdded += added;
      return added;
    }
    std::uint32_t empty = 0;
    return __atomic_compare_exchange_n(&numbered[key.value], &empty, index + 1, false,
                                       __ATOMIC_RELAXED, __ATOMIC_RELAXED);
  }
  void addNames(std::size_t count) { byName.addCount(count); }
  // The index of the id, or UINT_MAX.
  unsigned int find(const Key& key) const {
    if (!key.numbered) return byName.find(key.id, key.value);
    const std::uint32_t held = numbered[key.value];
    return held == 0 ? UINT_MAX : held - 1;
  }

 private:
  // A gigabyte of address space at the most, of which the numbers touch what they use.
  static constexpr std::uint64_t maxBound = std::uint64_t(1) << 28;
  std::size_t names;
  std::uint64_t bound;
  RandomAccessTable<std::uint32_t> numbered;  // index + 1, 0 for none
  NameIndex byName;
  bool namesReserved = false;
  std::unique_ptr<std::mutex> reserving = std::make_unique<std::mutex>();
};

}  // namespace grvhost

#endif
