#ifndef GRIVANE_HOST_NAMEINDEX_H
#define GRIVANE_HOST_NAMEINDEX_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "xml/RandomAccessTable.h"

namespace grvhost {

// Names to indexes, such as a file's node ids to the nodes: open addressing over one flat array of
// slots. A slot holds a name of up to eight bytes itself, so that looking one up touches one slot
// and no string; a longer name is kept in the index's own blocks, its length first, and the slot
// points to it. Owning its names lets threads fill the index ahead of the document that keeps
// them.
class NameIndex {
 public:
  void reserve(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    if (capacity <= slots.size()) return;
    RandomAccessTable<Slot> old = std::move(slots);
    slots = RandomAccessTable<Slot>(capacity);
    slots.faultIn();
    mask = capacity - 1;
    for (const Slot& entry : old)
      if (entry.node != 0) place(entry);
  }
  // False when the name is already there.
  bool insert(std::string_view name, unsigned int index) {
    return insert(name, index, hashOf(name));
  }
  bool insert(std::string_view name, unsigned int index, std::uint64_t hash) {
    if (2 * (entries + 1) > slots.size()) reserve(entries + 1);
    Slot wanted = slotFor(name, hash);
    for (std::size_t at = position(wanted.tag);; at = (at + 1) & mask) {
      if (slots[at].node == 0) {
        if (isLong(wanted)) wanted.shortName = keep(name);
        slots[at] = wanted;
        slots[at].node = index + 1;
        ++entries;
        return true;
      }
      if (matches(slots[at], wanted, name)) return false;
    }
  }
  // As insert, beside other threads calling it or find, while none calls anything else; the
  // index must have room (hasRoomFor) for every name they add. A slot is claimed, filled, then
  // given its node, so that a thread that meets it claimed waits for the name before comparing.
  // Threads that add many names each may leave the count to their caller (`counted` false), who
  // gives it with `addCount` once they are done: the count's memory, written by every insert,
  // would otherwise pass from one core to the next at each one.
  bool insertConcurrently(std::string_view name, unsigned int index, std::uint64_t hash,
                          bool counted = true) {
    Slot wanted = slotFor(name, hash);
    for (std::size_t at = position(wanted.tag);; at = (at + 1) & mask) {
      std::uint32_t node = 0;
      if (__atomic_compare_exchange_n(&slots[at].node, &node, claimed, false, __ATOMIC_ACQUIRE,
                                      __ATOMIC_ACQUIRE)) {
        if (isLong(wanted)) {
          const std::lock_guard<std::mutex> lock(*keeping);
          wanted.shortName = keep(name);
        }
        slots[at].shortName = wanted.shortName;
        slots[at].tag = wanted.tag;
        __atomic_store_n(&slots[at].node, index + 1, __ATOMIC_RELEASE);
        if (counted) __atomic_fetch_add(&entries, 1, __ATOMIC_RELAXED);
        return true;
      }
      if (matches(published(at), wanted, name)) return false;
    }
  }
  void addCount(std::size_t names) { entries += names; }
  bool hasRoomFor(std::size_t count) const { return 2 * count <= slots.size(); }
  // The index of the name, or UINT_MAX; beside insertConcurrently too.
  unsigned int find(std::string_view name) const { return find(name, hashOf(name)); }
  unsigned int find(std::string_view name, std::uint64_t hash) const {
    if (slots.empty()) return UINT_MAX;
    const Slot wanted = slotFor(name, hash);
    for (std::size_t at = position(wanted.tag);; at = (at + 1) & mask) {
      const Slot& entry = published(at);
      if (entry.node == 0) return UINT_MAX;
      if (matches(entry, wanted, name)) return entry.node - 1;
    }
  }

  static std::uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

  // Lookups of many names go in steps, each for a batch of names before the next, so that the
  // memory of one lookup is fetched while the others are computed: fetching the slot, for a long
  // name the slot (fetching the name it points to), then find.
  void fetchSlot(std::string_view name, std::uint64_t hash) const {
    if (!slots.empty()) __builtin_prefetch(&slots[position(tagOf(name, hash))]);
  }
  void fetchName(std::string_view name, std::uint64_t hash) const {
    if (slots.empty() || name.size() <= sizeof(std::uint64_t)) return;
    const Slot& entry = slots[position(tagOf(name, hash))];
    const std::uint32_t node = __atomic_load_n(&entry.node, __ATOMIC_ACQUIRE);
    if (node != 0 && node != claimed && isLong(entry)) __builtin_prefetch(keptName(entry));
  }

 private:
  // `tag` holds the hash's top 28 bits, which also choose the slot, and the name's length, or
  // longName for a name kept in the blocks, to which `shortName` then points.
  struct Slot {
    std::uint64_t shortName = 0;
    std::uint32_t node = 0;  // index + 1, 0 for an empty slot, claimed while being filled
    std::uint32_t tag = 0;
  };
  static constexpr std::uint32_t claimed = UINT32_MAX;
  static constexpr std::uint32_t lengthBits = 0xf;
  static constexpr std::uint32_t longName = lengthBits;
  static constexpr std::size_t blockBytes = std::size_t(1) << 20;

  static std::uint32_t tagOf(std::string_view name, std::uint64_t hash) {
    const std::uint32_t length =
        name.size() <= sizeof(std::uint64_t) ? static_cast<std::uint32_t>(name.size()) : longName;
    return (static_cast<std::uint32_t>(hash >> 32) & ~lengthBits) | length;
  }
  static bool isLong(const Slot& slot) { return (slot.tag & lengthBits) == longName; }
  static Slot slotFor(std::string_view name, std::uint64_t hash) {
    Slot slot;
    slot.tag = tagOf(name, hash);
    if (name.size() <= sizeof slot.shortName)
      std::memcpy(&slot.shortName, name.data(), name.size());
    return slot;
  }
  static const char* keptName(const Slot& slot) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot.shortName));
  }
  static std::string_view keptView(const Slot& slot) {
    std::size_t length = 0;
    std::memcpy(&length, keptName(slot), sizeof length);
    return std::string_view(keptName(slot) + sizeof length, length);
  }
  // A copy of a long name in the blocks, its length first; returns where it is.
  std::uint64_t keep(std::string_view name) {
    const std::size_t length = name.size();
    const std::size_t need = sizeof length + length;
    if (need > left) {
      const std::size_t bytes = std::max(need, blockBytes);
      blocks.emplace_back(new char[bytes]);
      next = blocks.back().get();
      left = bytes;
    }
    char* kept = next;
    std::memcpy(kept, &length, sizeof length);
    std::memcpy(kept + sizeof length, name.data(), length);
    next += need;
    left -= need;
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(kept));
  }
  std::size_t position(std::uint32_t tag) const { return (tag >> 4) & mask; }
  // The slot once no thread is filling it: empty or holding its name and node.
  const Slot& published(std::size_t at) const {
    while (__atomic_load_n(&slots[at].node, __ATOMIC_ACQUIRE) == claimed) std::this_thread::yield();
    return slots[at];
  }
  void place(const Slot& entry) {
    std::size_t at = position(entry.tag);
    while (slots[at].node != 0) at = (at + 1) & mask;
    slots[at] = entry;
  }
  static bool matches(const Slot& entry, const Slot& wanted, std::string_view name) {
    if (entry.tag != wanted.tag) return false;
    if (!isLong(wanted)) return entry.shortName == wanted.shortName;
    return keptView(entry) == name;
  }

  RandomAccessTable<Slot> slots;
  std::size_t mask = 0;
  std::size_t entries = 0;
  std::vector<std::unique_ptr<char[]>> blocks;
  // Held by the threads that keep long names beside each other.
  std::unique_ptr<std::mutex> keeping = std::make_unique<std::mutex>();
  char* next = nullptr;
  std::size_t left = 0;
};

}  // namespace grvhost

#endif
