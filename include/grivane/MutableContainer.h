#ifndef GRIVANE_MUTABLECONTAINER_H
#define GRIVANE_MUTABLECONTAINER_H

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tsl/robin_map.h>

#include <grivane/Color.h>
#include <grivane/CoreExport.h>
#include <grivane/Iterator.h>
#include <grivane/StoredType.h>
#include <grivane/TypeName.h>

namespace grv {

class MutableContainerTestAccess;

// Writes the container's line for a state that cannot arise: `signature` followed by the
// diagnosis, then a flushed line end, on error().
GRIVANE_CORE_EXPORT void reportUnexpectedContainerState(const std::string& signature);

namespace detail {

// The values of a contiguous range of indexes in one array, so that a read is a single offset
// from the first value. It grows at either end in amortised constant time: growing at the front
// leaves room there, as the vector does at the back. Every operation that allocates either
// completes or leaves the queue as it was.
template <typename VALUE>
class IndexQueue {
 public:
  IndexQueue() : front(0), first(nullptr) {}
  IndexQueue(std::size_t count, const VALUE& fill)
      : slots(count, fill), front(0), first(slots.data()) {}
  IndexQueue(const IndexQueue&) = delete;
  IndexQueue& operator=(const IndexQueue&) = delete;

  std::size_t size() const { return slots.size() - front; }
  VALUE& operator[](std::size_t k) { return first[k]; }
  const VALUE& operator[](std::size_t k) const { return first[k]; }

  void pushBack(const VALUE& value) {
    slots.push_back(value);
    first = slots.data() + front;
  }
  void growBack(std::size_t count, const VALUE& fill) {
    // Room first, doubling as the vector does, so that only this can run out of memory. The
    // values are copied from a block of the fill: the library's own filling insertion copies a
    // colour byte by byte through the stack and reads it back as a word, stalling every store.
    const std::size_t needed = slots.size() + count;
    if (needed > slots.capacity()) slots.reserve(std::max(needed, 2 * slots.capacity()));
    std::array<VALUE, 64> block;
    block.fill(fill);
    for (std::size_t left = count; left > 0;) {
      const std::size_t step = std::min(left, block.size());
      slots.insert(slots.end(), block.begin(), block.begin() + step);
      left -= step;
    }
    first = slots.data() + front;
  }
  void growFront(std::size_t count, const VALUE& fill) {
    if (count > front) {
      // Room for at least as many values as the queue holds keeps repeated growth linear.
      const std::size_t room = std::max(count, size());
      std::vector<VALUE> grown;
      grown.reserve(room + size());
      grown.assign(room, fill);
      grown.insert(grown.end(), slots.begin() + front, slots.end());
      slots.swap(grown);
      front = room;
    }
    front -= count;
    std::fill_n(slots.begin() + front, count, fill);
    first = slots.data() + front;
  }
  // Exactly `count` copies of `fill`; the queue is unchanged if that allocation fails.
  void assign(std::size_t count, const VALUE& fill) {
    slots.assign(count, fill);
    front = 0;
    first = slots.data();
  }
  // Drop values at either end; neither allocates.
  void dropFront(std::size_t count) {
    front += count;
    first = slots.data() + front;
  }
  void dropBack(std::size_t count) { slots.erase(slots.end() - count, slots.end()); }
  // Drops the values and keeps the allocation.
  void clear() {
    slots.clear();
    front = 0;
    first = slots.data();
  }

 private:
  std::vector<VALUE> slots;
  std::size_t front;
  VALUE* first;
};

// An index is its own hash: the map's table sizes are primes, so consecutive indexes fill
// consecutive buckets and a stride between indexes shares no factor with the table size.
struct IndexHash {
  std::size_t operator()(unsigned int index) const noexcept { return index; }
};

// The map of the sparse representation: robin hood hashing in one flat table, which keeps its
// table as it was when an insertion runs out of memory.
template <typename VALUE>
class IndexHashMap
    : public tsl::robin_map<unsigned int, VALUE, IndexHash, std::equal_to<unsigned int>,
                            std::allocator<std::pair<unsigned int, VALUE>>, false,
                            tsl::rh::prime_growth_policy> {
 public:
  // Fuller than the library's 0.5: robin hood probing stays short at this load, and a value
  // costs 0.6 of the memory (bench/bench_container_memory).
  static constexpr float maximumLoad = 0.8f;
  IndexHashMap() { this->max_load_factor(maximumLoad); }
};

}  // namespace detail

// One value per element index with a default. Dense data lives in a double-ended queue covering
// [minIndex, maxIndex]; sparse data in a hash map of the non-default values. Setting a
// non-default value runs a density test that moves between the two.
template <typename TYPE>
class GRIVANE_CORE_EXPORT MutableContainer {
  friend class MutableContainerTestAccess;
  static_assert(!StoredType<TYPE>::isPointer, "the container keeps its values by value");

 public:
  typedef typename StoredType<TYPE>::Value Value;
  typedef typename StoredType<TYPE>::ReturnedValue ReturnedValue;
  typedef typename StoredType<TYPE>::ReturnedConstValue ReturnedConstValue;
  typedef detail::IndexQueue<Value> Queue;
  typedef detail::IndexHashMap<Value> IndexMap;
  // A fixed underlying type keeps the check for a state that cannot arise well defined.
  enum State : int { VECT = 0, HASH = 1 };

  explicit MutableContainer(ReturnedConstValue defaultValue = TYPE(),
                            double ratio = defaultRatio());
  MutableContainer(const MutableContainer&) = delete;
  MutableContainer& operator=(const MutableContainer&) = delete;
  ~MutableContainer();

  inline ReturnedConstValue get(const unsigned int i) const;
  inline void set(const unsigned int i, ReturnedConstValue value);
  void setAll(ReturnedConstValue value);
  // For k from 0 to count - 1, in that order: index indexOf(k) takes the value valueOf(k). The
  // container ends exactly as one `set` per k leaves it: values, representation, bounds, count,
  // and so the order in which it lists its indexes. A run of entries that no density test of
  // those stores can act on goes into the queue in one pass; the others are set one by one.
  // Running out of memory leaves what the entries before the failing run or store left.
  template <typename INDEX_OF, typename VALUE_OF>
  void setBatch(std::size_t count, INDEX_OF indexOf, VALUE_OF valueOf);
  // The same with each store bracketed: around(k, store) calls store() once to store entry k,
  // and may do anything else before and after, setting other values included; whatever it asks
  // of the container finds it as one `set` per entry so far leaves it. A dense batch into an
  // empty container goes into one queue over its indexes, following on the counts alone the
  // representation and bounds that one set per entry would have; anything but a read settles
  // that, the entries so far set again one by one should those stores have made a map.
  // indexOf and valueOf give the same answer each time they are asked.
  template <typename INDEX_OF, typename VALUE_OF, typename AROUND>
  void setBatch(std::size_t count, INDEX_OF indexOf, VALUE_OF valueOf, AROUND around);

  ReturnedConstValue getDefault() const { return StoredType<TYPE>::get(defaultValue); }
  unsigned int numberOfNonDefaultValues() const { return elementInserted; }
  bool hasNonDefaultValue(const unsigned int i) const {
    return !StoredType<TYPE>::equal(defaultValue, get(i));
  }
  // Indexes whose value equals `value` (or differs from it when `equal` is false), ascending in
  // the queue and in the map's own order. Looking for the default with `equal` true is refused
  // (null), since every index outside the stored ones would match.
  Iterator<unsigned int>* findAll(ReturnedConstValue value, bool equal = true) const;

  // Non-default values per index of the covered range below which the map is cheaper.
  static double defaultRatio();

 private:
  // A bracketed batch that keeps its values in one queue over its indexes: the representation
  // and bounds that one set per entry would have reached, and what it takes to get there.
  struct Deferred {
    State state;
    unsigned int minIndex;
    unsigned int maxIndex;
    // For a store within [fastMin, fastMax], the counts that certainly keep the representation:
    // [keepFrom, keepUpTo], which is unbounded above in the queue and below in the map.
    unsigned int fastMin;
    unsigned int fastMax;
    long long keepFrom;
    long long keepUpTo;
    // Entries stored so far, and how to set them again one by one.
    std::size_t stored;
    void (*setAgain)(MutableContainer& container, const void* batch, std::size_t count);
    const void* batch;
  };

  inline void compress(unsigned int min, unsigned int max, unsigned int nbElements);
  // Whether the density test of a store, in state `from`, changes the representation.
  inline bool densityMoves(State from, unsigned int min, unsigned int max,
                           unsigned int nbElements) const;
  // The density test of a store whose test range is [min, max], as a count: in the queue the
  // representation changes below it, in the map above it.
  long long densityThreshold(State from, unsigned int min, unsigned int max) const;
  // One store of a deferred batch: the queue's slot, and the representation and bounds that
  // one set would leave.
  [[gnu::always_inline]] inline void setDeferred(Deferred& batch, const unsigned int i,
                                                 const Value& value);
  // The rarer part of it, before the store: the exact density test, the bounds, and the range
  // and count within which the next stores need neither.
  void reachDeferred(const unsigned int i);
  // Leaves the state that one set per entry of the deferred batch so far would have left.
  void settle();
  // Entries begin to end - 1 of a batch in one pass over the queue, when the density tests of
  // their stores provably change nothing; false, with nothing stored, when they might.
  template <typename INDEX_OF, typename VALUE_OF>
  bool setRunInQueue(std::size_t begin, std::size_t end, INDEX_OF indexOf, VALUE_OF valueOf);
  // Asks the processor for the queue's slot of index i ahead of its store; nothing in the map.
  inline void prefetchSlot(const unsigned int i) const;
  inline void vectset(const unsigned int i, Value value);
  // The rarer cases of set and vectset, out of line so that set inlines; storing into the map
  // is inline, since sparse data sets values there all the time.
  void vectgrow(const unsigned int i, Value value);
  void resetInHashState(const unsigned int i);
  inline void storeInHashState(const unsigned int i, Value value);
  void vecttohash();
  void hashtovect();
  [[gnu::cold]] static void reportUnexpectedState(const char* operation);
  static std::string signature(const char* operation);

  Queue* vData;
  IndexMap* hData;
  unsigned int minIndex;
  unsigned int maxIndex;
  Value defaultValue;
  State state;
  unsigned int elementInserted;
  double ratio;
  bool compressing;
  // The bracketed batch in progress that keeps its values aside from its representation.
  Deferred* deferred;
};

extern template class MutableContainer<Color>;
extern template class MutableContainer<double>;

}  // namespace grv

#include <grivane/cxx/MutableContainer.cxx>

#endif
