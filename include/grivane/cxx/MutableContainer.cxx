// Template definitions of grv::MutableContainer, included by MutableContainer.h.

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include <grivane/Error.h>

namespace grv {

namespace detail {

template <typename TYPE>
class QueueIndexIterator final : public Iterator<unsigned int> {
 public:
  typedef typename StoredType<TYPE>::Value Value;
  QueueIndexIterator(const IndexQueue<Value>& queue, unsigned int minIndex,
                     typename StoredType<TYPE>::ReturnedConstValue value, bool equal)
      : queue(queue), position(0), index(minIndex), value(value), equal(equal) {
    skip();
  }
  unsigned int next() override {
    const unsigned int found = index;
    ++position;
    ++index;
    skip();
    return found;
  }
  bool hasNext() override { return position < queue.size(); }

 private:
  void skip() {
    while (position < queue.size() && StoredType<TYPE>::equal(queue[position], value) != equal) {
      ++position;
      ++index;
    }
  }
  const IndexQueue<Value>& queue;
  std::size_t position;
  unsigned int index;
  typename StoredType<TYPE>::ReturnedConstValue value;
  bool equal;
};

template <typename TYPE, typename MAP>
class MapIndexIterator final : public Iterator<unsigned int> {
 public:
  MapIndexIterator(const MAP& map, typename StoredType<TYPE>::ReturnedConstValue value, bool equal)
      : it(map.begin()), end(map.end()), value(value), equal(equal) {
    skip();
  }
  unsigned int next() override {
    const unsigned int found = it->first;
    ++it;
    skip();
    return found;
  }
  bool hasNext() override { return it != end; }

 private:
  void skip() {
    while (it != end && StoredType<TYPE>::equal(it->second, value) != equal) ++it;
  }
  typename MAP::const_iterator it;
  typename MAP::const_iterator end;
  typename StoredType<TYPE>::ReturnedConstValue value;
  bool equal;
};

}  // namespace detail

template <typename TYPE>
double MutableContainer<TYPE>::defaultRatio() {
  // Measured heap bytes per value (bench/bench_container_memory, averaged over 1e3 to 1e6
  // values): the queue costs 5.8 per index of its range for grv::Color and 11.6 for double, its
  // array growing by doubling; the map costs 21.3 and 42.5 per value held. Below 5.8 / 21.3 =
  // 11.6 / 42.5 = 0.27 values per index the map is the smaller, for both value types.
  return 0.27;
}

template <typename TYPE>
MutableContainer<TYPE>::MutableContainer(ReturnedConstValue defaultValue, double ratio)
    : vData(new Queue()),
      hData(nullptr),
      minIndex(UINT_MAX),
      maxIndex(UINT_MAX),
      defaultValue(StoredType<TYPE>::clone(defaultValue)),
      state(VECT),
      elementInserted(0),
      ratio(ratio),
      compressing(false),
      deferred(nullptr) {}

template <typename TYPE>
MutableContainer<TYPE>::~MutableContainer() {
  delete vData;
  delete hData;
}

template <typename TYPE>
std::string MutableContainer<TYPE>::signature(const char* operation) {
  const std::string typeName = demangleTypeName(typeid(TYPE).name());
  const std::string op(operation);
  const std::string valueParam = "typename grv::StoredType<TYPE>::ReturnedConstValue";
  const std::string withValue =
      " [with TYPE = " + typeName + "; " + valueParam + " = " + typeName + "]";
  if (op == "compress")
    return "void grv::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int) "
           "[with TYPE = " +
           typeName + "]";
  if (op == "set")
    return "void grv::MutableContainer<TYPE>::set(unsigned int, " + valueParam + ")" + withValue;
  if (op == "setAll")
    return "void grv::MutableContainer<TYPE>::setAll(" + valueParam + ")" + withValue;
  return valueParam + " grv::MutableContainer<TYPE>::get(unsigned int) const" + withValue;
}

template <typename TYPE>
void MutableContainer<TYPE>::reportUnexpectedState(const char* operation) {
  reportUnexpectedContainerState(signature(operation));
}

template <typename TYPE>
typename MutableContainer<TYPE>::ReturnedConstValue MutableContainer<TYPE>::get(
    const unsigned int i) const {
  if (maxIndex == UINT_MAX) return StoredType<TYPE>::get(defaultValue);
  if (state == VECT) {
    if (i > maxIndex || i < minIndex) return StoredType<TYPE>::get(defaultValue);
    return StoredType<TYPE>::get((*vData)[i - minIndex]);
  }
  if (state == HASH) {
    const auto it = hData->find(i);
    if (it != hData->end()) return StoredType<TYPE>::get(it->second);
    return StoredType<TYPE>::get(defaultValue);
  }
  reportUnexpectedState("get");
  return StoredType<TYPE>::get(defaultValue);
}

template <typename TYPE>
void MutableContainer<TYPE>::set(const unsigned int i, ReturnedConstValue value) {
  if (deferred != nullptr) settle();
  if (StoredType<TYPE>::equal(defaultValue, value)) {
    if (state != VECT) {
      resetInHashState(i);
    } else if (i <= maxIndex && i >= minIndex) {
      Value& stored = (*vData)[i - minIndex];
      if (!StoredType<TYPE>::equal(stored, defaultValue)) {
        stored = defaultValue;
        --elementInserted;
      }
    }
    return;
  }

  if (!compressing) {
    compressing = true;
    compress(std::min(i, minIndex), std::max(i, maxIndex), elementInserted);
    compressing = false;
  }
  if (state == VECT)
    vectset(i, StoredType<TYPE>::clone(value));
  else
    storeInHashState(i, StoredType<TYPE>::clone(value));
}

template <typename TYPE>
void MutableContainer<TYPE>::resetInHashState(const unsigned int i) {
  if (state != HASH) {
    reportUnexpectedState("set");
    return;
  }
  const auto it = hData->find(i);
  if (it != hData->end()) {
    hData->erase(it);
    --elementInserted;
  }
}

template <typename TYPE>
void MutableContainer<TYPE>::storeInHashState(const unsigned int i, Value value) {
  if (state == HASH) {
    if (hData->insert_or_assign(i, value).second) ++elementInserted;
  } else {
    reportUnexpectedState("set");
  }
  maxIndex = std::max(maxIndex, i);
  minIndex = std::min(minIndex, i);
}

template <typename TYPE>
void MutableContainer<TYPE>::vectset(const unsigned int i, Value value) {
  if (i >= minIndex && i <= maxIndex) {
    Value& stored = (*vData)[i - minIndex];
    if (StoredType<TYPE>::equal(stored, defaultValue)) ++elementInserted;
    stored = value;
    return;
  }
  // An empty queue has minIndex UINT_MAX; otherwise maxIndex + 1 does not overflow.
  if (minIndex != UINT_MAX && i == maxIndex + 1) {
    vData->pushBack(value);
    maxIndex = i;
    ++elementInserted;
    return;
  }
  vectgrow(i, value);
}

template <typename TYPE>
void MutableContainer<TYPE>::vectgrow(const unsigned int i, Value value) {
  // Each branch allocates at most once, before any field changes, so that running out of memory
  // leaves the container as it was.
  if (minIndex == UINT_MAX) {
    vData->pushBack(value);
    minIndex = i;
    maxIndex = i;
  } else if (i > maxIndex) {
    vData->growBack(i - maxIndex, defaultValue);
    maxIndex = i;
    (*vData)[i - minIndex] = value;
  } else {
    vData->growFront(minIndex - i, defaultValue);
    minIndex = i;
    (*vData)[0] = value;
  }
  ++elementInserted;
}

template <typename TYPE>
bool MutableContainer<TYPE>::densityMoves(State from, unsigned int min, unsigned int max,
                                          unsigned int nbElements) const {
  if (max == UINT_MAX || (max - min) < 10) return false;
  const double limitValue = ratio * (double(max - min) + 1.0);
  return from == VECT ? double(nbElements) < limitValue : double(nbElements) > limitValue * 1.5;
}

template <typename TYPE>
void MutableContainer<TYPE>::compress(unsigned int min, unsigned int max, unsigned int nbElements) {
  if (max == UINT_MAX || (max - min) < 10) return;
  if (state != VECT && state != HASH) return reportUnexpectedState("compress");
  if (!densityMoves(state, min, max, nbElements)) return;
  if (state == VECT)
    vecttohash();
  else
    hashtovect();
}

template <typename TYPE>
void MutableContainer<TYPE>::vecttohash() {
  // Built aside and swapped in, so that a failed allocation leaves the queue as it was.
  std::unique_ptr<IndexMap> map;
  try {
    map = std::make_unique<IndexMap>();
    map->reserve(elementInserted);
  } catch (...) {
    // The density test that called this ends here; left set, it would never run again.
    compressing = false;
    throw;
  }
  unsigned int carried = 0;
  unsigned int newMinIndex = UINT_MAX;
  unsigned int newMaxIndex = 0;
  // An empty queue (bounds UINT_MAX) carries nothing over.
  for (unsigned int i = minIndex; minIndex != UINT_MAX && i <= maxIndex; ++i) {
    const Value& stored = (*vData)[i - minIndex];
    if (!StoredType<TYPE>::equal(stored, defaultValue)) {
      map->emplace(i, stored);
      ++carried;
      newMaxIndex = std::max(newMaxIndex, i);
      newMinIndex = std::min(newMinIndex, i);
    }
  }
  delete vData;
  vData = nullptr;
  hData = map.release();
  elementInserted = carried;
  maxIndex = newMaxIndex;
  minIndex = newMinIndex;
  state = HASH;
}

template <typename TYPE>
void MutableContainer<TYPE>::hashtovect() {
  unsigned int newMinIndex = UINT_MAX;
  unsigned int newMaxIndex = 0;
  for (const auto& entry : *hData) {
    if (StoredType<TYPE>::equal(entry.second, defaultValue)) continue;
    newMinIndex = std::min(newMinIndex, entry.first);
    newMaxIndex = std::max(newMaxIndex, entry.first);
  }
  // Sized once and filled with the default, so that the gaps read as the default; a failed
  // allocation leaves the map as it was.
  std::unique_ptr<Queue> queue;
  try {
    queue = newMinIndex == UINT_MAX
                ? std::make_unique<Queue>()
                : std::make_unique<Queue>(std::size_t(newMaxIndex - newMinIndex) + 1, defaultValue);
  } catch (...) {
    // The density test that called this ends here; left set, it would never run again.
    compressing = false;
    throw;
  }
  unsigned int carried = 0;
  if (newMinIndex != UINT_MAX) {
    for (const auto& entry : *hData) {
      if (StoredType<TYPE>::equal(entry.second, defaultValue)) continue;
      (*queue)[entry.first - newMinIndex] = entry.second;
      ++carried;
    }
  } else {
    newMaxIndex = UINT_MAX;
  }
  delete hData;
  hData = nullptr;
  vData = queue.release();
  minIndex = newMinIndex;
  maxIndex = newMaxIndex;
  elementInserted = carried;
  state = VECT;
}

template <typename TYPE>
void MutableContainer<TYPE>::setAll(ReturnedConstValue value) {
  if (deferred != nullptr) settle();
  if (state == VECT) {
    vData->clear();
  } else {
    if (state != HASH) reportUnexpectedState("setAll");
    // Whatever the state claimed, the container leaves with one empty queue and no map.
    if (vData == nullptr) {
      vData = new Queue();
    } else {
      vData->clear();
    }
    delete hData;
    hData = nullptr;
  }
  defaultValue = StoredType<TYPE>::clone(value);
  state = VECT;
  maxIndex = UINT_MAX;
  minIndex = UINT_MAX;
  elementInserted = 0;
}

template <typename TYPE>
void MutableContainer<TYPE>::prefetchSlot(const unsigned int i) const {
  if (state == VECT && i >= minIndex && i <= maxIndex)
    __builtin_prefetch(&(*vData)[i - minIndex], 1);
}

template <typename TYPE>
template <typename INDEX_OF, typename VALUE_OF>
bool MutableContainer<TYPE>::setRunInQueue(std::size_t begin, std::size_t end, INDEX_OF indexOf,
                                           VALUE_OF valueOf) {
  unsigned int low = UINT_MAX;
  unsigned int high = 0;
  for (std::size_t k = begin; k < end; ++k) {
    const unsigned int i = indexOf(k);
    low = std::min(low, i);
    high = std::max(high, i);
  }
  const bool empty = maxIndex == UINT_MAX;
  const unsigned int first = empty ? low : std::min(low, minIndex);
  const unsigned int last = empty ? high : std::max(high, maxIndex);
  const std::size_t length = end - begin;
  const std::size_t covered = empty ? 0 : std::size_t(maxIndex - minIndex) + 1;
  // The queue first covers every index of the run; an index far outside, which only a reset
  // could leave uncovered again, sends the run to one set per entry rather than into a queue
  // that large.
  if (std::size_t(last - first) + 1 > covered + 2 * length) return false;
  // The test range of every store of the run lies within [first, last], and no store before it
  // in the run can have lowered the count by more than one per store: if even that count passes
  // the test for that range, every test of the run keeps the queue.
  if (last - first >= 10) {
    const unsigned int lowest = elementInserted > length ? elementInserted - unsigned(length) : 0;
    if (double(lowest) < ratio * (double(last - first) + 1.0)) return false;
  }

  // Each growth allocates once; should the second fail, the first is undone, so that running
  // out of memory leaves the container as it was.
  if (empty) {
    vData->assign(std::size_t(last - first) + 1, defaultValue);
  } else if (last > maxIndex) {
    vData->growBack(last - maxIndex, defaultValue);
    try {
      if (first < minIndex) vData->growFront(minIndex - first, defaultValue);
    } catch (...) {
      vData->dropBack(last - maxIndex);
      throw;
    }
  } else if (first < minIndex) {
    vData->growFront(minIndex - first, defaultValue);
  }
  const unsigned int oldMin = minIndex;
  const unsigned int oldMax = maxIndex;
  minIndex = first;
  maxIndex = last;

  // Locals, so that stores of byte-sized values cannot make the compiler reload them. A reset
  // outside the range that one set per entry would cover at that point finds the default that
  // the growth wrote, and stores nothing new.
  Value* const slots = &(*vData)[0];
  const Value byDefault = defaultValue;
  long long inserted = elementInserted;
  unsigned int storedLow = UINT_MAX;
  unsigned int storedHigh = 0;
  for (std::size_t k = begin; k < end; ++k) {
    const unsigned int i = indexOf(k);
    Value& stored = slots[i - first];
    const Value value = StoredType<TYPE>::clone(valueOf(k));
    const bool isDefault = StoredType<TYPE>::equal(byDefault, value);
    inserted += int(!isDefault) - int(!StoredType<TYPE>::equal(byDefault, stored));
    stored = isDefault ? byDefault : value;
    storedLow = isDefault ? storedLow : std::min(storedLow, i);
    storedHigh = isDefault ? storedHigh : std::max(storedHigh, i);
  }
  elementInserted = static_cast<unsigned int>(inserted);

  // One set per entry widens the range with its non-default values only.
  if (empty && storedLow == UINT_MAX) {
    vData->clear();
    minIndex = UINT_MAX;
    maxIndex = UINT_MAX;
    return true;
  }
  minIndex = empty ? storedLow : std::min(oldMin, storedLow);
  maxIndex = empty ? storedHigh : std::max(oldMax, storedHigh);
  vData->dropFront(minIndex - first);
  vData->dropBack(last - maxIndex);
  return true;
}

template <typename TYPE>
template <typename INDEX_OF, typename VALUE_OF>
void MutableContainer<TYPE>::setBatch(std::size_t count, INDEX_OF indexOf, VALUE_OF valueOf) {
  // Runs of about half the count, so that a growing queue soon takes long runs, and short
  // enough for their indexes to be read a second time from the cache.
  constexpr std::size_t shortest = 64;
  constexpr std::size_t longest = 2048;
  if (deferred != nullptr) settle();
  for (std::size_t begin = 0; begin < count;) {
    const std::size_t length =
        std::min(count - begin, std::clamp<std::size_t>(elementInserted / 2, shortest, longest));
    const std::size_t end = begin + length;
    if (state != VECT || !setRunInQueue(begin, end, indexOf, valueOf))
      for (std::size_t k = begin; k < end; ++k) set(indexOf(k), valueOf(k));
    begin = end;
  }
}

template <typename TYPE>
long long MutableContainer<TYPE>::densityThreshold(State from, unsigned int min,
                                                   unsigned int max) const {
  // Above any count; a limit that is not a number never changes the representation.
  constexpr double beyond = 8589934592.0;
  if (max == UINT_MAX || (max - min) < 10) return from == VECT ? 0 : (long long)beyond;
  // The same limit as the test's: a count is below a limit exactly when it is below the limit
  // rounded up, and above it exactly when it is above the limit rounded down.
  const double limitValue = ratio * (double(max - min) + 1.0);
  if (from == VECT) {
    const double below = std::ceil(limitValue);
    return below > 0 ? (long long)std::min(below, beyond) : 0;
  }
  const double above = std::floor(limitValue * 1.5);
  if (std::isnan(above)) return (long long)beyond;
  return above < 0 ? -1 : (long long)std::min(above, beyond);
}

template <typename TYPE>
void MutableContainer<TYPE>::setDeferred(Deferred& batch, const unsigned int i,
                                         const Value& value) {
  Value& stored = (*vData)[i - minIndex];
  ++batch.stored;
  const bool wasDefault = StoredType<TYPE>::equal(defaultValue, stored);
  // Every non-default value is in the queue, and, in either representation, within the bounds
  // that one set per entry would have: a reset takes a value away exactly when the slot holds one.
  if (StoredType<TYPE>::equal(defaultValue, value)) {
    if (!wasDefault) {
      stored = defaultValue;
      --elementInserted;
    }
    return;
  }
  const long long count = elementInserted;
  const bool keeps = count >= batch.keepFrom && count <= batch.keepUpTo;
  if (!keeps || i < batch.minIndex || i > batch.maxIndex) {
    if (!keeps || i < batch.fastMin || i > batch.fastMax)
      reachDeferred(i);
    else if (i < batch.minIndex)
      batch.minIndex = i;
    else
      batch.maxIndex = i;
  }
  stored = value;
  elementInserted += wasDefault;
}

template <typename TYPE>
void MutableContainer<TYPE>::reachDeferred(const unsigned int i) {
  Deferred& batch = *deferred;
  if (densityMoves(batch.state, std::min(i, batch.minIndex), std::max(i, batch.maxIndex),
                   elementInserted)) {
    // Either change of representation bounds the range by the values it carries over.
    unsigned int low = batch.minIndex;
    unsigned int high = batch.maxIndex;
    while (low <= high && StoredType<TYPE>::equal(defaultValue, (*vData)[low - minIndex])) ++low;
    while (high >= low && StoredType<TYPE>::equal(defaultValue, (*vData)[high - minIndex])) --high;
    const bool none = low > high;
    batch.state = batch.state == VECT ? HASH : VECT;
    batch.minIndex = none ? UINT_MAX : low;
    batch.maxIndex = none ? (batch.state == HASH ? 0 : UINT_MAX) : high;
  }
  // A queue with no range takes i as both bounds; otherwise, queue and map alike, the bounds
  // widen to i (a map's maxIndex is never UINT_MAX).
  batch.minIndex = std::min(batch.minIndex, i);
  batch.maxIndex = batch.maxIndex == UINT_MAX ? i : std::max(batch.maxIndex, i);
  // Stores a little beyond the bounds widen the range: the queue's limit only grows with it, so
  // that of the widest range holds for all of them; the map's too, so that of the narrowest
  // range that is tested holds.
  const unsigned int slack = (batch.maxIndex - batch.minIndex) / 8 + 64;
  batch.fastMin = batch.minIndex > slack ? batch.minIndex - slack : 0;
  batch.fastMax = batch.maxIndex < UINT_MAX - 1 - slack ? batch.maxIndex + slack : UINT_MAX - 1;
  constexpr long long unbounded = 1LL << 40;
  if (batch.state == VECT) {
    batch.keepFrom = densityThreshold(VECT, batch.fastMin, batch.fastMax);
    batch.keepUpTo = unbounded;
  } else {
    batch.keepFrom = -unbounded;
    batch.keepUpTo = densityThreshold(HASH, 0, std::max(batch.maxIndex - batch.minIndex, 10u));
  }
}

template <typename TYPE>
void MutableContainer<TYPE>::settle() {
  const Deferred batch = *deferred;
  deferred = nullptr;
  if (batch.state == VECT && batch.maxIndex == UINT_MAX) {
    vData->clear();
    minIndex = UINT_MAX;
    maxIndex = UINT_MAX;
  } else if (batch.state == VECT) {
    // Outside the bounds that one set per entry would have, the queue holds the default.
    vData->dropFront(batch.minIndex - minIndex);
    vData->dropBack(maxIndex - batch.maxIndex);
    minIndex = batch.minIndex;
    maxIndex = batch.maxIndex;
  } else {
    // A map's order is that of its history, so the entries so far are set again one by one
    // into the empty container that the batch started from.
    vData->clear();
    minIndex = UINT_MAX;
    maxIndex = UINT_MAX;
    elementInserted = 0;
    batch.setAgain(*this, batch.batch, batch.stored);
  }
}

template <typename TYPE>
template <typename INDEX_OF, typename VALUE_OF, typename AROUND>
void MutableContainer<TYPE>::setBatch(std::size_t count, INDEX_OF indexOf, VALUE_OF valueOf,
                                      AROUND around) {
  if (deferred != nullptr) settle();
  struct Entries {
    INDEX_OF& indexOf;
    VALUE_OF& valueOf;
  } entries{indexOf, valueOf};
  // On the heap, as the container points at it; the pointer goes before the batch returns.
  const auto batch = std::make_unique<Deferred>(
      Deferred{VECT, UINT_MAX, UINT_MAX, UINT_MAX, 0, 0, 0, 0,
               [](MutableContainer& container, const void* entries, std::size_t stored) {
                 const Entries& again = *static_cast<const Entries*>(entries);
                 for (std::size_t k = 0; k < stored; ++k)
                   container.set(again.indexOf(k), again.valueOf(k));
               },
               &entries});
  // Deferred only into an empty container, which setting the entries again can start from, and
  // only for a batch whose indexes a queue covers at no more than two slots per entry.
  if (state == VECT && maxIndex == UINT_MAX && count > 0) {
    unsigned int low = UINT_MAX;
    unsigned int high = 0;
    for (std::size_t k = 0; k < count; ++k) {
      low = std::min(low, indexOf(k));
      high = std::max(high, indexOf(k));
    }
    if (std::size_t(high - low) < 2 * count) {
      vData->assign(std::size_t(high - low) + 1, defaultValue);
      minIndex = low;
      maxIndex = high;
      deferred = batch.get();
    }
  }
  // A bracketed batch comes in the caller's order, which may be any order over the queue: each
  // store's slot is fetched a few stores early, while the notifications in between run.
  constexpr std::size_t ahead = 8;
  try {
    for (std::size_t k = 0; k < count; ++k) {
      if (k + ahead < count) prefetchSlot(indexOf(k + ahead));
      const unsigned int i = indexOf(k);
      const Value value = StoredType<TYPE>::clone(valueOf(k));
      around(k, [this, i, &value, &batch] {
        if (deferred == batch.get())
          setDeferred(*batch, i, value);
        else
          set(i, value);
      });
    }
  } catch (...) {
    if (deferred == batch.get()) settle();
    throw;
  }
  if (deferred == batch.get()) settle();
}

template <typename TYPE>
Iterator<unsigned int>* MutableContainer<TYPE>::findAll(ReturnedConstValue value,
                                                        bool equal) const {
  // The order of the listing is the representation's: a deferred batch settles it first, which
  // changes how the values are kept but none of them.
  if (deferred != nullptr) const_cast<MutableContainer*>(this)->settle();
  if (equal && StoredType<TYPE>::equal(defaultValue, value)) return nullptr;
  if (state == HASH) return new detail::MapIndexIterator<TYPE, IndexMap>(*hData, value, equal);
  return new detail::QueueIndexIterator<TYPE>(*vData, minIndex, value, equal);
}

}  // namespace grv
