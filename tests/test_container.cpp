// The value container: its two representations and the moves between them, the error line for
// a state that cannot arise, and running out of memory part-way through an operation.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <grivane/Color.h>
#include <grivane/Error.h>
#include <grivane/MutableContainer.h>

#include "FailingAllocation.h"

namespace grv {

// Reads and forces the container's internal state, for the tests only.
class MutableContainerTestAccess {
 public:
  // A copy of the container's fields at one moment, so later operations on the container don't
  // alter a snapshot already taken. The state is held as a plain int because some tests force
  // numbers that are no enumerator.
  struct Snapshot {
    int state;
    unsigned int minIndex;
    unsigned int maxIndex;
    unsigned int elementInserted;
    bool hasQueue;
    bool hasMap;
    // Queue length in state VECT, map entries in state HASH.
    std::size_t stored;
  };

  // Reads the fields directly and runs none of the container's own operations, so taking a
  // snapshot can't itself settle or change the representation.
  template <typename TYPE>
  static Snapshot snapshot(const MutableContainer<TYPE>& container) {
    // Every state other than HASH reads the queue's length, so a container with a forced state
    // must still own its queue. The tests keep to this: they force the state from VECT before
    // taking a snapshot, or let `setAll` rebuild the queue first.
    const bool inMap = container.state == MutableContainer<TYPE>::HASH;
    return {container.state,
            container.minIndex,
            container.maxIndex,
            container.elementInserted,
            container.vData != nullptr,
            container.hData != nullptr,
            inMap ? container.hData->size() : container.vData->size()};
  }
  // Changes the state field alone. The queue or map, the bounds and the count stay as they were,
  // which is what lets a test ask how each operation copes when the state disagrees with the
  // stored data.
  template <typename TYPE>
  static void forceState(MutableContainer<TYPE>& container, int state) {
    container.state = static_cast<typename MutableContainer<TYPE>::State>(state);
  }
};

}  // namespace grv

namespace {

using Access = grv::MutableContainerTestAccess;
// Both bounds hold this value while the container has no range. The reads in the case table go up
// to NONE - 1, the largest index below the marker.
constexpr unsigned int NONE = UINT_MAX;
// VECT and HASH must equal the container's own enumerators, since snapshots carry the state as an
// int and are compared with these numbers. The forced states 2 and 7 lie outside both.
constexpr int VECT = 0;
constexpr int HASH = 1;

// Values by number: 0 is the container's initial default, every other number a distinct value.
template <typename TYPE>
TYPE valueOf(int number);
// The general template has no definition, so adding a type to the typed tests needs a
// specialization like these two; without it the test doesn't link.
template <>
grv::Color valueOf<grv::Color>(int number) {
  if (number == 0) return grv::Color();
  // The channels grow with the number, so number 7 gives (7, 14, 21, 200). Keep numbers at 85 or
  // below, so that the third channel, three times the number, stays within 255.
  return grv::Color(number, 2 * number, 3 * number, 200);
}
template <>
double valueOf<double>(int number) {
  // A quarter is exact in binary, so number 5 is exactly 5.25 and the tests can compare doubles
  // with == and need no tolerance.
  return number == 0 ? 0.0 : number + 0.25;
}

// One step of a test sequence, holding a value number instead of a value, so that the same
// sequence serves each element type through `valueOf`.
struct Operation {
  bool all;  // setAll(value) rather than set(index, value)
  unsigned int index;
  int value;
};
Operation set(unsigned int index, int value) { return {false, index, value}; }
Operation setAll(int value) { return {true, 0, value}; }
// Includes `last`: setRange(0, 4, 1) makes five operations. `last` must stay below UINT_MAX, or
// the counter wraps to 0 and the loop doesn't end. A `first` above `last` gives an empty list.
std::vector<Operation> setRange(unsigned int first, unsigned int last, int value) {
  std::vector<Operation> operations;
  for (unsigned int i = first; i <= last; ++i) operations.push_back(set(i, value));
  return operations;
}
// `head` is taken by value, so the caller's list is left alone and chained sums extend a
// temporary. The order of operations is kept, which matters because the representation depends on
// the order of the stores.
std::vector<Operation> operator+(std::vector<Operation> head, const std::vector<Operation>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// An expected read: `get(index)` must give the value with this number, where 0 stands for the
// initial default even after `setAll` has changed the default.
struct Read {
  unsigned int index;
  int value;
};

// A sequence of operations on a new container and the full state it must end in. `stored` differs
// from `elementInserted` in a queue with gaps: values at 4 and 9 give a count of 2 but a length of
// 6.
struct Case {
  const char* what;
  double ratio;  // 0 for the container's own
  std::vector<Operation> operations;
  int state;
  unsigned int minIndex;
  unsigned int maxIndex;
  unsigned int elementInserted;
  std::size_t stored;
  std::vector<Read> reads;
};

// The table holds only numbers, so it is built once, on first use, and shared by the runs for both
// element types.
const std::vector<Case>& cases() {
  // The density test looks at the count before the new value is added, over the range that already
  // includes the new index. For the map above its upper threshold, `set(9, 3)` finds 10 values
  // over 24 indexes; the limit is 24 * 0.25 * 1.5 = 9, so the map turns into a queue and the count
  // ends at 11. One store earlier there were 9 values, which isn't above 9, and the map stayed.
  // Resets don't widen the bounds.
  static const std::vector<Case> table = {
      {"new container", 0, {}, VECT, NONE, NONE, 0, 0, {{0, 0}, {7, 0}, {NONE - 1, 0}}},
      {"reset on an empty container", 0, {set(3, 0)}, VECT, NONE, NONE, 0, 0, {{3, 0}}},
      {"first value", 0, {set(4, 1)}, VECT, 4, 4, 1, 1, {{3, 0}, {4, 1}, {5, 0}}},
      {"gap at the back filled with the default",
       0,
       {set(4, 1), set(9, 2)},
       VECT,
       4,
       9,
       2,
       6,
       {{4, 1}, {6, 0}, {9, 2}, {10, 0}}},
      {"growth at the front",
       0,
       {set(9, 1), set(4, 2)},
       VECT,
       4,
       9,
       2,
       6,
       {{3, 0}, {4, 2}, {5, 0}, {9, 1}}},
      {"overwrite keeps the count", 0, {set(4, 1), set(4, 2)}, VECT, 4, 4, 1, 1, {{4, 2}}},
      {"reset keeps bounds and length",
       0,
       {set(4, 1), set(9, 2), set(4, 0)},
       VECT,
       4,
       9,
       1,
       6,
       {{4, 0}, {9, 2}}},
      {"reset outside the range or of a default changes nothing",
       0,
       {set(4, 1), set(9, 2), set(40, 0), set(6, 0), set(4, 0), set(4, 0)},
       VECT,
       4,
       9,
       1,
       6,
       {{4, 0}, {9, 2}, {40, 0}}},
      {"dense values stay in the queue",
       0,
       setRange(0, 99, 1) + setRange(200, 299, 2),
       VECT,
       0,
       299,
       200,
       300,
       {{0, 1}, {150, 0}, {299, 2}}},
      {"sparse values go to the map",
       0,
       {set(0, 1), set(1000, 2)},
       HASH,
       0,
       1000,
       2,
       2,
       {{0, 1}, {500, 0}, {1000, 2}}},
      {"range of 10 indexes is never tested",
       1.0,
       {set(0, 1), set(9, 2)},
       VECT,
       0,
       9,
       2,
       10,
       {{0, 1}, {9, 2}}},
      {"range of 11 indexes is tested",
       1.0,
       {set(0, 1), set(10, 2)},
       HASH,
       0,
       10,
       2,
       2,
       {{0, 1}, {5, 0}, {10, 2}, {11, 0}, {NONE - 1, 0}}},
      {"overwrite in the map keeps the count",
       1.0,
       {set(0, 1), set(10, 2), set(10, 3)},
       HASH,
       0,
       10,
       2,
       2,
       {{10, 3}}},
      {"reset in the map keeps the bounds",
       1.0,
       {set(0, 1), set(10, 2), set(10, 0), set(5, 0)},
       HASH,
       0,
       10,
       1,
       1,
       {{0, 1}, {10, 0}}},
      // 5 values over 20 indexes at 0.25: the count equals the limit.
      {"queue at the lower threshold stays",
       0.25,
       setRange(0, 4, 1) + std::vector<Operation>{set(19, 2)},
       VECT,
       0,
       19,
       6,
       20,
       {{4, 1}, {10, 0}, {19, 2}}},
      {"queue just below the lower threshold turns into a map",
       0.25,
       setRange(0, 4, 1) + std::vector<Operation>{set(20, 2)},
       HASH,
       0,
       20,
       6,
       6,
       {{4, 1}, {10, 0}, {20, 2}}},
      // Range 24 at 0.25: the map goes back above 9 values; at 9 it stays.
      {"map at the upper threshold stays",
       0.25,
       setRange(0, 4, 1) + std::vector<Operation>{set(23, 2)} + setRange(5, 8, 3),
       HASH,
       0,
       23,
       10,
       10,
       {{8, 3}, {12, 0}, {23, 2}}},
      {"map above the upper threshold turns into a queue",
       0.25,
       setRange(0, 4, 1) + std::vector<Operation>{set(23, 2)} + setRange(5, 9, 3),
       VECT,
       0,
       23,
       11,
       24,
       {{9, 3}, {12, 0}, {23, 2}}},
      {"queue from a map covers only the keys",
       0.25,
       setRange(0, 4, 1) + std::vector<Operation>{set(23, 2), set(0, 0), set(23, 0)} +
           setRange(5, 11, 3),
       VECT,
       1,
       11,
       11,
       11,
       {{0, 0}, {1, 1}, {11, 3}, {23, 0}}},
      {"fully reset queue turns into a map",
       0,
       {set(0, 1), set(5, 2), set(0, 0), set(5, 0), set(30, 3)},
       HASH,
       30,
       30,
       1,
       1,
       {{0, 0}, {5, 0}, {30, 3}}},
      {"setAll on a queue",
       0,
       {set(4, 1), set(9, 2), setAll(7)},
       VECT,
       NONE,
       NONE,
       0,
       0,
       {{0, 7}, {4, 7}, {9, 7}}},
      {"setAll on a map, then a reset to the new default",
       1.0,
       {set(0, 1), set(10, 2), setAll(7), set(3, 7)},
       VECT,
       NONE,
       NONE,
       0,
       0,
       {{0, 7}, {3, 7}, {10, 7}}},
      {"values after setAll",
       0,
       {set(4, 1), setAll(7), set(6, 0), set(8, 2)},
       VECT,
       6,
       8,
       2,
       3,
       {{4, 7}, {6, 0}, {7, 7}, {8, 2}}},
  };
  return table;
}

// For `setAll` the operation's index is ignored. This is the helper to use when a sequence may
// contain `setAll`; `setEach` looks only at index and value.
template <typename TYPE>
void apply(grv::MutableContainer<TYPE>& container, const Operation& operation) {
  if (operation.all)
    container.setAll(valueOf<TYPE>(operation.value));
  else
    container.set(operation.index, valueOf<TYPE>(operation.value));
}

// Each TYPED_TEST below runs once for every type in the list, so its expectations must hold for
// both and its values have to come from `valueOf<TypeParam>`.
template <typename TYPE>
class Container : public ::testing::Test {};
using ValueTypes = ::testing::Types<grv::Color, double>;
TYPED_TEST_SUITE(Container, ValueTypes);

// Checks the state before the reads, so a failure shows whether the container took the wrong shape
// or gave wrong values from the right one. The trace names the case, since all of them share these
// lines.
TYPED_TEST(Container, OperationSequences) {
  for (const Case& expected : cases()) {
    SCOPED_TRACE(expected.what);
    // A new container for each case: the representation depends on the whole history, so a case
    // mustn't inherit bounds or a map from the one before.
    grv::MutableContainer<TypeParam> container(
        valueOf<TypeParam>(0),
        expected.ratio > 0 ? expected.ratio : grv::MutableContainer<TypeParam>::defaultRatio());
    for (const Operation& operation : expected.operations) apply(container, operation);

    const Access::Snapshot state = Access::snapshot(container);
    EXPECT_EQ(state.state, expected.state);
    EXPECT_EQ(state.minIndex, expected.minIndex);
    EXPECT_EQ(state.maxIndex, expected.maxIndex);
    EXPECT_EQ(state.elementInserted, expected.elementInserted);
    EXPECT_EQ(state.stored, expected.stored);
    // With the next line this asks for exactly one store: a conversion has to release the old one,
    // and the queue exists even when the container is empty.
    EXPECT_EQ(state.hasQueue, expected.state == VECT);
    EXPECT_EQ(state.hasMap, expected.state == HASH);
    EXPECT_EQ(container.numberOfNonDefaultValues(), expected.elementInserted);
    for (const Read& read : expected.reads)
      EXPECT_EQ(container.get(read.index), valueOf<TypeParam>(read.value))
          << "index " << read.index;
  }
}

// Random operations over dense and sparse stretches, checked against a plain model: every read,
// the count, and the shape that each representation promises.
TYPED_TEST(Container, AgreesWithAModelThroughRandomOperations) {
  // The fixed seed makes a failing step repeatable. Adding or removing a draw anywhere in the loop
  // shifts all the operations after it.
  std::mt19937 random(20121027);
  // The ratios run from one that favours the queue to one that favours the map, so the random
  // steps meet the thresholds at different densities.
  for (const double ratio : {0.05, 0.27, 0.6}) {
    SCOPED_TRACE(ratio);
    grv::MutableContainer<TypeParam> container(valueOf<TypeParam>(0), ratio);
    std::map<unsigned int, int> model;  // index -> value number, non-default only
    int defaultNumber = 0;
    for (int step = 0; step < 4000; ++step) {
      // Each thousand steps spend 500 on 64 indexes and 500 on 5000. The narrow stretch packs
      // values densely and the wide one spreads them out, which pushes the container from one
      // representation towards the other and back.
      const unsigned int span = step % 1000 < 500 ? 64 : 5000;
      const unsigned int index = 1000 + random() % span;
      // A quarter of the draws reset on purpose. The others give 1 to 5, which after a `setAll`
      // can also be the current default, so the model below compares numbers and doesn't rely on
      // which branch was drawn.
      const int number = random() % 4 == 0 ? defaultNumber : 1 + int(random() % 5);
      // Comes up about four times in 4000 steps. The model is emptied because `setAll` drops every
      // value, and its map holds only what differs from the default.
      if (random() % 1000 == 0) {
        container.setAll(valueOf<TypeParam>(number));
        defaultNumber = number;
        model.clear();
        continue;
      }
      container.set(index, valueOf<TypeParam>(number));
      if (number == defaultNumber)
        model.erase(index);
      else
        model[index] = number;

      const Access::Snapshot state = Access::snapshot(container);
      ASSERT_EQ(state.elementInserted, model.size()) << "step " << step;
      // An empty container is left out because its bounds are both NONE: the formula would give
      // NONE - NONE + 1 = 1 while the queue's length is 0. Otherwise the queue has one slot for
      // each index in its bounds, gaps included.
      if (state.state == VECT && state.minIndex != NONE) {
        ASSERT_EQ(state.stored, std::size_t(state.maxIndex - state.minIndex) + 1);
      }
      // The map must hold non-default values only. A reset that stored the default instead of
      // erasing the entry would leave `stored` above the model's size.
      if (state.state == HASH) {
        ASSERT_EQ(state.stored, model.size());
      }
      // The full sweep makes 5020 reads, so it runs on every 97th step only. As 97 doesn't divide
      // 1000, the sweeps fall at changing points of the dense and sparse stretches.
      if (step % 97 != 0) continue;
      // Stores reach from 1000 to 5999, so this range also reads ten indexes on either side, where
      // the default must come back.
      for (unsigned int i = 990; i < 6010; ++i) {
        const auto found = model.find(i);
        ASSERT_EQ(container.get(i),
                  valueOf<TypeParam>(found == model.end() ? defaultNumber : found->second))
            << "index " << i << " at step " << step;
      }
    }
  }
}

// What decides how a container goes on and what it shows: the representation, bounds, count
// and stored length, and the order in which it lists its non-default indexes.
template <typename TYPE>
struct State {
  Access::Snapshot snapshot;
  std::vector<unsigned int> listed;
};

// Listed first: a batch in progress settles its representation when asked for the listing.
template <typename TYPE>
State<TYPE> stateOf(const grv::MutableContainer<TYPE>& container) {
  // `findAll` with the default and false lists the indexes whose value differs from the default.
  // The caller owns the iterator it returns, hence the unique_ptr.
  State<TYPE> state;
  std::unique_ptr<grv::Iterator<unsigned int>> listed(
      container.findAll(container.getDefault(), false));
  while (listed->hasNext()) state.listed.push_back(listed->next());
  state.snapshot = Access::snapshot(container);
  return state;
}

template <typename TYPE>
bool operator==(const State<TYPE>& a, const State<TYPE>& b) {
  // The lists are compared in order, not as sets: two maps with the same entries that list them
  // differently count as different states. Values aren't compared here, so tests that need them
  // read them separately.
  return a.snapshot.state == b.snapshot.state && a.snapshot.minIndex == b.snapshot.minIndex &&
         a.snapshot.maxIndex == b.snapshot.maxIndex &&
         a.snapshot.elementInserted == b.snapshot.elementInserted &&
         a.snapshot.stored == b.snapshot.stored && a.listed == b.listed;
}

template <typename TYPE>
std::string describe(const State<TYPE>& state) {
  std::ostringstream text;
  text << (state.snapshot.state == HASH ? "HASH" : "VECT") << " [" << state.snapshot.minIndex
       << ", " << state.snapshot.maxIndex << "] count " << state.snapshot.elementInserted
       << " stored " << state.snapshot.stored << ", lists";
  // Twelve indexes are enough to tell two states apart in a message; the batches can list a
  // thousand.
  for (std::size_t k = 0; k < state.listed.size() && k < 12; ++k) text << ' ' << state.listed[k];
  if (state.listed.size() > 12) text << " ...";
  return text.str();
}

// One store per entry, as a batch must leave it.
template <typename TYPE>
void setEach(grv::MutableContainer<TYPE>& container, const std::vector<Operation>& entries) {
  // The `all` flag isn't looked at, so a `setAll` entry would be stored as a plain value at index
  // 0. Pass lists made of `set` operations only.
  for (const Operation& entry : entries) container.set(entry.index, valueOf<TYPE>(entry.value));
}

// The entries as one batch, plain or with each store bracketed: `after(k)` runs after the
// store of entry k, as an observer's callback would.
template <typename TYPE>
void setAsBatch(grv::MutableContainer<TYPE>& container, const std::vector<Operation>& entries) {
  // The batch takes a length and two functions that answer by position. Both read from `entries`
  // without changing it, so the list must outlive the call, and asking twice for the same k gives
  // the same answer.
  container.setBatch(
      entries.size(), [&](std::size_t k) { return entries[k].index; },
      [&](std::size_t k) { return valueOf<TYPE>(entries[k].value); });
}
template <typename TYPE, typename AFTER>
void setAsBracketedBatch(grv::MutableContainer<TYPE>& container,
                         const std::vector<Operation>& entries, AFTER after) {
  // The fourth argument is the bracket: the container hands it the position and a `store`
  // function, and nothing is stored for entry k until that function is called. `after` therefore
  // sees the container with entry k already in, and may use the container or throw.
  container.setBatch(
      entries.size(), [&](std::size_t k) { return entries[k].index; },
      [&](std::size_t k) { return valueOf<TYPE>(entries[k].value); },
      [&](std::size_t k, auto store) {
        store();
        after(k);
      });
}

// A batch leaves the values and the state that one `set` per entry leaves, whatever the
// representation it starts from.
TYPED_TEST(Container, BatchLeavesWhatOneSetPerEntryLeaves) {
  std::mt19937 random(20261222);
  // The starts cover an empty queue, a filled one, a map, a map whose values were all reset but
  // whose bounds remain, and a changed default. A batch has to go on from each of them as single
  // stores would.
  const struct {
    const char* what;
    std::vector<Operation> before;
  } starts[] = {
      {"empty", {}},
      {"dense queue", setRange(100, 400, 1)},
      {"sparse map", {set(0, 1), set(3000, 2), set(9000, 3)}},
      {"map without values", {set(0, 1), set(3000, 2), set(0, 0), set(3000, 0)}},
      {"new default", {set(5, 1), setAll(2)}},
  };
  const struct {
    const char* what;
    unsigned int first, span, count;
    int defaultsInFour;  // how many draws in four give the default
  } batches[] = {
      {"dense, every index once", 0, 1000, 1000, 0},
      {"dense with defaults and repeats", 200, 500, 2000, 1},
      {"mostly defaults", 0, 1000, 1000, 3},
      {"sparse over a wide range", 0, 100000, 50, 0},
      {"below the range", 0, 90, 90, 0},
      {"small", 7, 3, 3, 1},
  };
  for (const auto& start : starts)
    for (const auto& batch : batches) {
      SCOPED_TRACE(std::string(start.what) + ", " + batch.what);
      grv::MutableContainer<TypeParam> container(valueOf<TypeParam>(0));
      grv::MutableContainer<TypeParam> reference(valueOf<TypeParam>(0));
      int defaultNumber = 0;
      // Both containers replay the same operations, so any difference found later comes from the
      // batch. `defaultNumber` follows `setAll`: for the "new default" start it becomes 2, and the
      // default draws below then store value 2.
      for (const Operation& operation : start.before) {
        apply(container, operation);
        apply(reference, operation);
        if (operation.all) defaultNumber = operation.value;
      }
      std::vector<unsigned int> indexes;
      std::vector<TypeParam> values;
      for (unsigned int k = 0; k < batch.count; ++k) {
        // When span and count are equal the indexes run in order, each once; otherwise they are
        // drawn and may repeat. "small" has span 3 and count 3 but is kept out by the test for
        // more than 3, so its three draws fall anywhere in 7 to 9.
        indexes.push_back(batch.span == batch.count && batch.span > 3
                              ? batch.first + k
                              : batch.first + unsigned(random() % batch.span));
        const int number =
            int(random() % 4) < batch.defaultsInFour ? defaultNumber : 1 + int(random() % 5);
        values.push_back(valueOf<TypeParam>(number));
      }
      for (unsigned int k = 0; k < batch.count; ++k) reference.set(indexes[k], values[k]);
      container.setBatch(
          indexes.size(), [&](std::size_t k) { return indexes[k]; },
          [&](std::size_t k) { return values[k]; });

      // The highest index a batch can store is 99999 and the highest in a start is 9000, so this
      // reads everything either container may hold and some indexes beyond.
      for (unsigned int i = 0; i < 101000; ++i)
        ASSERT_EQ(container.get(i), reference.get(i)) << "index " << i;
      EXPECT_TRUE(stateOf(container) == stateOf(reference))
          << describe(stateOf(container))
          << "\none set per entry: " << describe(stateOf(reference));
    }
}

// The cases where one density decision for the whole batch ends elsewhere than one per store.
TYPED_TEST(Container, BatchEndsInTheStateOfOneSetPerEntry) {
  // The second store, at 99, finds one value over 100 indexes and moves to the map. The other 32
  // fill in every third index, and the map is kept to the end, although the values could also have
  // been packed in a queue from the start.
  std::vector<Operation> spread{set(0, 1), set(99, 2)};
  for (unsigned int i = 3; i <= 96; i += 3) spread.push_back(set(i, 1 + int(i % 4)));
  // Resets run no density test, so a queue stays a queue however few values are left: 10 of its
  // 100 slots hold one here, and the bounds remain 0 to 99.
  std::vector<Operation> resetMost;
  for (unsigned int i = 0; i < 90; ++i) resetMost.push_back(set(i, 0));
  // After the resets the queue covers 0 to 5 with no values. `set(30, 3)` then finds 0 values over
  // 31 indexes and turns it into a map, whose bounds shrink to its only key, 30.
  const std::vector<Operation> mapOfOne{set(0, 1), set(5, 2), set(0, 0), set(5, 0), set(30, 3)};
  // At 0.25, each within the bounds it has: 5 values over 21 indexes are below the queue's
  // limit of 5.25, 9 values over 23 indexes above the map's limit of 8.625 (and the queue then
  // keeps its bounds through a reset).
  std::vector<Operation> intoTheMap = setRange(0, 20, 1);
  // Leaves the values at 0 and 17 to 20, five in all, in a queue that still covers 0 to 20. The
  // store at 10 that follows tests 5 against 21 * 0.25 = 5.25 and moves to the map, which then
  // holds six.
  for (unsigned int i = 1; i <= 16; ++i) intoTheMap.push_back(set(i, 0));
  intoTheMap.push_back(set(10, 2));
  // `set(22, 2)` makes a map over 23 indexes. When `set(8, 3)` runs, nine values are there, above
  // 23 * 0.25 * 1.5 = 8.625, so the queue comes back with bounds 0 to 22. The reset of 0 that
  // follows keeps those bounds, and the last two stores bring the count to 11.
  const std::vector<Operation> backIntoTheQueue =
      std::vector<Operation>{set(0, 1), set(22, 2)} + setRange(1, 8, 3) +
      std::vector<Operation>{set(0, 0), set(9, 4), set(10, 5)};
  const struct {
    const char* what;
    double ratio;  // 0 for the container's own
    std::vector<Operation> before;
    std::vector<Operation> batch;
    int state;
    unsigned int minIndex, maxIndex, elementInserted;
    std::size_t stored;
  } cases[] = {
      {"resets over a wide range of an empty container",
       0,
       {},
       {set(0, 0), set(500, 0)},
       VECT,
       NONE,
       NONE,
       0,
       0},
      {"resets over a narrow range of an empty container",
       0,
       {},
       {set(3, 0), set(7, 0)},
       VECT,
       NONE,
       NONE,
       0,
       0},
      {"two values beside a map of one", 0, mapOfOne, {set(31, 4), set(32, 5)}, HASH, 30, 32, 3, 3},
      {"90 resets of a full queue of 100", 0, setRange(0, 99, 1), resetMost, VECT, 0, 99, 10, 100},
      {"34 values over 100 indexes, the second at the far end", 0, {}, spread, HASH, 0, 99, 34, 34},
      {"values in order into an empty container", 0, {}, setRange(0, 99, 1), VECT, 0, 99, 100, 100},
      {"a queue just below its limit turns into a map", 0.25, {}, intoTheMap, HASH, 0, 20, 6, 6},
      {"a map just above its limit turns back into a queue",
       0.25,
       {},
       backIntoTheQueue,
       VECT,
       0,
       22,
       11,
       23},
  };
  // Each case runs plain and bracketed, because a bracketed batch must show every store to its
  // caller and yet has to end in the same state.
  for (const auto& expected : cases)
    for (const bool bracketed : {false, true}) {
      SCOPED_TRACE(std::string(expected.what) + (bracketed ? ", bracketed" : ""));
      const double ratio =
          expected.ratio > 0 ? expected.ratio : grv::MutableContainer<TypeParam>::defaultRatio();
      grv::MutableContainer<TypeParam> container(valueOf<TypeParam>(0), ratio);
      grv::MutableContainer<TypeParam> reference(valueOf<TypeParam>(0), ratio);
      setEach(container, expected.before);
      setEach(reference, expected.before);
      setEach(reference, expected.batch);
      if (bracketed)
        setAsBracketedBatch(container, expected.batch, [](std::size_t) {});
      else
        setAsBatch(container, expected.batch);

      // Checked twice over: against the numbers in the table, and against a container filled one
      // `set` at a time. If both containers went wrong in the same way, the comparison alone
      // wouldn't notice.
      const State<TypeParam> state = stateOf(container);
      EXPECT_EQ(state.snapshot.state, expected.state);
      EXPECT_EQ(state.snapshot.minIndex, expected.minIndex);
      EXPECT_EQ(state.snapshot.maxIndex, expected.maxIndex);
      EXPECT_EQ(state.snapshot.elementInserted, expected.elementInserted);
      EXPECT_EQ(state.snapshot.stored, expected.stored);
      EXPECT_TRUE(state == stateOf(reference))
          << describe(state) << "\none set per entry: " << describe(stateOf(reference));
    }
}

// Random batches from random starting containers against one `set` per entry: the same state,
// and the same value at every index either one touched. Bracketed, with nothing in between,
// with a store of another index after each entry, with the state compared now and then while
// the batch runs, or with the bracket throwing part-way.
TYPED_TEST(Container, RandomBatchesEndInTheStateOfOneSetPerEntry) {
  std::mt19937 random(20261225);
  // `n` must not be 0, since it is a divisor. Callers whose size can be 0 add one to it or test
  // for it first.
  const auto below = [&](unsigned int n) { return unsigned(random() % n); };
  // Number 0 is the initial default. Where the start contains `setAll` with another number, 0
  // becomes an ordinary value and that other number is the reset. An argument of 8 makes every
  // draw 0.
  const auto someValue = [&](unsigned int defaultsInEight) {
    return int(below(8)) < int(defaultsInEight) ? 0 : 1 + int(below(5));
  };
  // Indexes about `base`: runs in order, scattered over a span, or both ends of a span.
  const auto entries = [&](unsigned int base, std::size_t count, unsigned int defaultsInEight) {
    const unsigned int spans[] = {4, 11, 40, 300, 5000, 1000000};
    const unsigned int span = spans[below(6)];
    const unsigned int shape = below(3);
    std::vector<Operation> made;
    for (std::size_t k = 0; k < count; ++k) {
      // Shape 0 runs in order and wraps round after `span` entries, so a span of 4 repeats its
      // indexes many times. Shape 2 draws from three neighbouring indexes at either end: with span
      // 300 the offsets are 0 to 2 and 299 to 301, which widens the range at once while few values
      // are in it.
      const unsigned int offset = shape == 0   ? unsigned(k) % span
                                  : shape == 1 ? below(span)
                                               : (below(2) == 0 ? 0 : span - 1) + below(3);
      made.push_back(set(base + offset, someValue(defaultsInEight)));
    }
    return made;
  };
  // The values index `brackets` and `differing`, so a new way of running the batch needs an entry
  // in both and in the two loops that name them all.
  enum Bracket { PLAIN, BRACKETED, STORING_BETWEEN, COMPARED_BETWEEN, THROWING };
  const char* const brackets[] = {"plain", "bracketed", "storing in between", "compared in between",
                                  "throwing part-way"};
  // A type of its own, so that the catch below takes only the exception thrown on purpose;
  // anything else raised by a batch still fails the test.
  struct Stop {};
  // 0.25 makes limits that are whole numbers, where the tests keep the representation.
  const double ratios[] = {grv::MutableContainer<TypeParam>::defaultRatio(), 0.05, 0.25, 0.6};
  const int runs = 20000;
  int differing[5] = {0, 0, 0, 0, 0};
  for (int run = 0; run < runs; ++run) {
    const double ratio = ratios[below(4)];
    grv::MutableContainer<TypeParam> started(valueOf<TypeParam>(0), ratio);
    std::vector<Operation> start = entries(below(2000), below(4) * below(60), below(5));
    // `setAll` goes in at any position, the end included, hence the size plus one. The operations
    // before it are wiped, while those after it build on the new default.
    if (below(8) == 0)
      start.insert(start.begin() + below(unsigned(start.size()) + 1), setAll(someValue(4)));
    for (const Operation& operation : start) apply(started, operation);
    // About the bounds of the start, below them, above them, or far away.
    const Access::Snapshot begun = Access::snapshot(started);
    // A start with no range has NONE for both bounds. Using that as a base would overflow the
    // index arithmetic, so 1000 takes its place.
    const unsigned int low = begun.minIndex == NONE ? 1000 : begun.minIndex;
    const unsigned int bases[] = {low, low > 50 ? low - 50 : 0, low + 100, 3000000};
    // A quarter of the runs use 0 to 3 entries, so empty and tiny batches come up often; the
    // others go up to 149.
    const std::size_t count = below(4) == 0 ? below(4) : below(150);
    const std::vector<Operation> batch = entries(bases[below(4)], count, below(9));
    // As long as the batch, because the callback uses the same k for both lists. The indexes lie
    // about the start's lower bound, so they may hit what the batch stores or fall well outside
    // it.
    const std::vector<Operation> between = entries(low, count, below(9));
    const std::size_t every = 1 + below(40);
    const std::size_t stopAt = count == 0 ? 0 : below(unsigned(count));
    for (const Bracket bracket : {PLAIN, BRACKETED, STORING_BETWEEN, COMPARED_BETWEEN, THROWING}) {
      // Each container replays the start from nothing, since the bracket variants change it. With
      // the same history on both sides, the order in which they list their indexes can be compared
      // too.
      const auto made = [&] {
        auto container =
            std::make_unique<grv::MutableContainer<TypeParam>>(valueOf<TypeParam>(0), ratio);
        for (const Operation& operation : start) apply(*container, operation);
        return container;
      };
      const auto container = made();
      const auto expected = made();
      bool same = true;
      std::vector<unsigned int> touched;
      // Brings the expected container up to entry k just after the batch has stored it, so the two
      // can be compared at any point. It also notes every index it touches, for the reads at the
      // end.
      const auto after = [&](std::size_t k) {
        setEach(*expected, {batch[k]});
        touched.push_back(batch[k].index);
        // Stores into the container while its own batch is still running. The batch must carry on
        // from the bounds, count and representation this leaves, and not from those it had before
        // the callback.
        if (bracket == STORING_BETWEEN) {
          apply(*container, between[k]);
          apply(*expected, between[k]);
          touched.push_back(between[k].index);
        }
        // With `every` at 40 this compares after entries 39, 79 and 119; with 1, after each entry.
        // The comparison lists the indexes, which makes the running batch settle, and later
        // entries must still end as single stores would.
        if (bracket == COMPARED_BETWEEN && k % every == every - 1)
          same = same && stateOf(*container) == stateOf(*expected);
        // Thrown after entry `stopAt` is in both containers. The batch must therefore leave
        // entries 0 to `stopAt` stored, in the state that single stores give, and none of the
        // later ones.
        if (bracket == THROWING && k == stopAt) throw Stop();
      };
      if (bracket == PLAIN) {
        setAsBatch(*container, batch);
        // Without a bracket `after` never runs, so the expected container is filled here in one
        // go.
        setEach(*expected, batch);
      } else {
        try {
          setAsBracketedBatch(*container, batch, after);
        } catch (const Stop&) {
        }
      }

      same = same && stateOf(*container) == stateOf(*expected);
      for (const Operation& operation : start)
        same = same && container->get(operation.index) == expected->get(operation.index);
      // Reads the indexes of the whole batch, also after a throw: the entries that weren't reached
      // must still read as they did before.
      for (const Operation& operation : batch)
        same = same && container->get(operation.index) == expected->get(operation.index);
      for (const unsigned int i : touched) same = same && container->get(i) == expected->get(i);
      if (same) continue;
      // Counts every difference but describes only the first three for each bracket, as one
      // mistake can show in thousands of runs. The totals are checked after the loop.
      if (differing[bracket]++ < 3)
        ADD_FAILURE() << "run " << run << ", " << brackets[bracket] << ", " << count
                      << " entries from " << start.size() << " operations, ratio " << ratio
                      << ":\n batch:             " << describe(stateOf(*container))
                      << "\n one set per entry: " << describe(stateOf(*expected));
    }
  }
  for (const Bracket bracket : {PLAIN, BRACKETED, STORING_BETWEEN, COMPARED_BETWEEN, THROWING})
    EXPECT_EQ(differing[bracket], 0) << "of " << runs << " batches, " << brackets[bracket];
}

// The line for a state that cannot arise, written where the operation meets it.
class UnexpectedState : public ::testing::Test {
 protected:
  void SetUp() override { grv::setErrorStream(&captured); }
  // `captured` dies with the fixture, so the error stream has to be taken back before that.
  void TearDown() override { grv::setErrorStream(nullptr); }
  // Returns what was written since the last call and empties the buffer, so each expectation sees
  // the lines of one step only.
  std::string take() {
    const std::string text = captured.str();
    captured.str("");
    return text;
  }
  std::ostringstream captured;
};

// Follows the function's signature directly, with no separator, and ends the line. The strings
// below are compared letter by letter, so changing the signature of one of these operations means
// changing its string as well.
const std::string diagnosis = "unexpected state value (serious bug)\n";
const std::string colorGet =
    "typename grv::StoredType<TYPE>::ReturnedConstValue grv::MutableContainer<TYPE>::get(unsigned "
    "int) const [with TYPE = grv::Color; typename grv::StoredType<TYPE>::ReturnedConstValue = "
    "grv::Color]";
const std::string colorSet =
    "void grv::MutableContainer<TYPE>::set(unsigned int, typename "
    "grv::StoredType<TYPE>::ReturnedConstValue) [with TYPE = grv::Color; typename "
    "grv::StoredType<TYPE>::ReturnedConstValue = grv::Color]";
const std::string colorSetAll =
    "void grv::MutableContainer<TYPE>::setAll(typename grv::StoredType<TYPE>::ReturnedConstValue) "
    "[with TYPE = grv::Color; typename grv::StoredType<TYPE>::ReturnedConstValue = grv::Color]";
const std::string colorCompress =
    "void grv::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int) [with "
    "TYPE = grv::Color]";
const std::string doubleGet =
    "typename grv::StoredType<TYPE>::ReturnedConstValue grv::MutableContainer<TYPE>::get(unsigned "
    "int) const [with TYPE = double; typename grv::StoredType<TYPE>::ReturnedConstValue = double]";

// The steps build on each other: bounds 3 to 3 and a count of 1 from the first store are what the
// later expectations start from.
TEST_F(UnexpectedState, EachOperationWritesItsLineAndAnswersTheDefault) {
  const grv::Color red(255, 0, 0);
  grv::MutableContainer<grv::Color> colors;
  colors.set(3, red);
  // 2 is neither VECT nor HASH, so each operation falls through to its error line. The queue with
  // the value at 3 is still there, yet `get` must answer the default.
  Access::forceState(colors, 2);

  EXPECT_EQ(colors.get(3), grv::Color());
  EXPECT_EQ(take(), colorGet + diagnosis);

  colors.set(3, grv::Color());
  EXPECT_EQ(take(), colorSet + diagnosis);
  // Neither a reset nor a store may touch the count while the state is unknown, since nothing was
  // erased or added.
  EXPECT_EQ(Access::snapshot(colors).elementInserted, 1u);

  // A range under 11 indexes runs no test, so only set writes; its index widens the bounds.
  colors.set(5, red);
  EXPECT_EQ(take(), colorSet + diagnosis);
  EXPECT_EQ(Access::snapshot(colors).minIndex, 3u);
  EXPECT_EQ(Access::snapshot(colors).maxIndex, 5u);

  colors.set(30, red);
  // The bounds 3 to 30 span 28 indexes, so the density test runs first and writes its own line
  // before `set` writes one. The new bound is kept though the value isn't stored.
  EXPECT_EQ(take(), colorCompress + diagnosis + colorSet + diagnosis);
  EXPECT_EQ(Access::snapshot(colors).maxIndex, 30u);
  EXPECT_EQ(Access::snapshot(colors).elementInserted, 1u);

  // setAll leaves a sound empty container behind, whatever the state had claimed.
  colors.setAll(red);
  EXPECT_EQ(take(), colorSetAll + diagnosis);
  const Access::Snapshot reset = Access::snapshot(colors);
  EXPECT_EQ(reset.state, VECT);
  EXPECT_EQ(reset.minIndex, NONE);
  EXPECT_EQ(reset.maxIndex, NONE);
  EXPECT_EQ(reset.stored, 0u);
  EXPECT_FALSE(reset.hasMap);
  colors.set(8, grv::Color(1, 2, 3));
  // Red here is the new default from `setAll`, not the value once stored at 3.
  EXPECT_EQ(colors.get(3), red);
  EXPECT_EQ(colors.get(8), grv::Color(1, 2, 3));
  EXPECT_EQ(take(), "");

  grv::MutableContainer<double> numbers;
  numbers.set(3, 1.5);
  // Another number and another type: the line names the element type, and the answer is this
  // container's default, 0.0.
  Access::forceState(numbers, 7);
  EXPECT_EQ(numbers.get(3), 0.0);
  EXPECT_EQ(take(), doubleGet + diagnosis);
}

TEST_F(UnexpectedState, EmptyContainerAndMapStateAreHandledToo) {
  // An empty container answers get before looking at its state.
  grv::MutableContainer<grv::Color> empty;
  Access::forceState(empty, 2);
  EXPECT_EQ(empty.get(0), grv::Color());
  EXPECT_EQ(take(), "");

  // A map container whose state is lost still ends setAll with one empty queue and no map.
  grv::MutableContainer<grv::Color> sparse(grv::Color(), 1.0);
  // At ratio 1.0 the second store finds one value over 101 indexes and moves to the map, so the
  // state is forced while the container owns a map and no queue.
  sparse.set(0, grv::Color(9, 9, 9));
  sparse.set(100, grv::Color(9, 9, 9));
  ASSERT_EQ(Access::snapshot(sparse).state, HASH);
  Access::forceState(sparse, 2);
  sparse.setAll(grv::Color(5, 5, 5));
  EXPECT_EQ(take(), colorSetAll + diagnosis);
  EXPECT_TRUE(Access::snapshot(sparse).hasQueue);
  EXPECT_FALSE(Access::snapshot(sparse).hasMap);
  sparse.set(2, grv::Color(1, 1, 1));
  EXPECT_EQ(sparse.get(2), grv::Color(1, 1, 1));
  // Index 100 held a value in the old map. Reading the new default shows that `setAll` let go of
  // it even though the state didn't say there was a map.
  EXPECT_EQ(sparse.get(100), grv::Color(5, 5, 5));
}

// Every allocation of an operation is made to fail in turn. The exception reaches the caller,
// the container still reads as before, and the operation then succeeds as on a fresh container.
struct FailureCase {
  const char* what;
  double ratio;
  std::vector<Operation> setup;
  Operation operation;
};

// Sparse values, one every 1000 indexes, up to the count at which one more makes the map's table
// grow: when that happens is the map's own policy, so it is found by counting allocations.
std::vector<Operation> sparseUntilTheMapGrows() {
  // The list always holds one value at each multiple of 1000 from 0, so its size times 1000 is the
  // next index to store. The caller relies on that to find the index that makes the table grow.
  std::vector<Operation> setup = {set(0, 1), set(1000, 1)};
  for (unsigned int next = 2000;; next += 1000) {
    // Built afresh each round, so the probe holds exactly the values in `setup` and its
    // allocations are those the real test will meet.
    grv::MutableContainer<grv::Color> probe(grv::Color(), 0.25);
    for (const Operation& operation : setup) apply(probe, operation);
    // Taken after the probe is filled, so only the allocations of the one store that follows are
    // counted.
    const long before = allocations;
    probe.set(next, valueOf<grv::Color>(2));
    if (allocations > before) return setup;
    setup.push_back(set(next, 1));
  }
}

// Makes `change` fail at each of its allocations in turn until it succeeds, checking after each
// failure that the container reads as before up to `probedUpTo`; `failed` counts the failures.
template <typename CHANGE>
void failEachAllocation(grv::MutableContainer<grv::Color>& container, unsigned int probedUpTo,
                        const CHANGE& change, int& failed) {
  // The expected values are copied before any failure is armed, so the vector's own allocations
  // don't count among those made to fail.
  std::vector<grv::Color> before;
  for (unsigned int i = 0; i <= probedUpTo; ++i) before.push_back(container.get(i));
  const unsigned int count = container.numberOfNonDefaultValues();
  // `allowed` is how many allocations may pass before one fails. The first round fails at the
  // first allocation, the next at the second, until the operation needs no more than it is
  // allowed. Each retry uses the same container, so damage from an earlier failure would show up.
  for (long allowed = 0;; ++allowed) {
    failingAllocation = allowed;
    try {
      change();
      // -1 switches the failures off, so that the checks and messages after a success can
      // allocate.
      failingAllocation = -1;
      return;
    } catch (const std::bad_alloc&) {
      ++failed;
    }
    EXPECT_EQ(container.numberOfNonDefaultValues(), count);
    for (unsigned int i = 0; i <= probedUpTo; ++i)
      ASSERT_EQ(container.get(i), before[i]) << "index " << i << " after failure " << failed;
  }
}

TEST(ContainerMemory, FailedAllocationsLoseNothing) {
  const std::vector<FailureCase> failures = {
      {"first value", 0.25, {}, set(5, 1)},
      // 64 values fill the queue's array exactly, so the next growth reallocates.
      {"growth at the back", 0.25, setRange(0, 63, 1), set(70, 2)},
      {"growth at the front", 0.25, setRange(10, 50, 1), set(5, 2)},
      {"queue into map", 0.25, setRange(0, 4, 1), set(100, 2)},
      {"map into queue", 0.25,
       setRange(0, 4, 1) + std::vector<Operation>{set(23, 2)} + setRange(5, 8, 3), set(9, 3)},
      {"insertion into the map", 0.25, sparseUntilTheMapGrows(),
       set(1000 * static_cast<unsigned int>(sparseUntilTheMapGrows().size()), 2)},
      {"setAll on a map", 0.25, {set(0, 1), set(1000, 1)}, setAll(3)},
  };
  for (const FailureCase& failure : failures) {
    SCOPED_TRACE(failure.what);
    // Reads go at least 100 indexes past the highest one used, where a wrong bound after a failed
    // growth would show as something other than the default.
    unsigned int probedUpTo = failure.operation.index + 100;
    for (const Operation& operation : failure.setup)
      probedUpTo = std::max(probedUpTo, operation.index + 100);
    auto build = [&](grv::MutableContainer<grv::Color>& container) {
      for (const Operation& operation : failure.setup) apply(container, operation);
    };
    grv::MutableContainer<grv::Color> reference(grv::Color(), failure.ratio);
    build(reference);
    apply(reference, failure.operation);

    grv::MutableContainer<grv::Color> container(grv::Color(), failure.ratio);
    build(container);
    int failed = 0;
    // The asserts inside the helper leave only the helper. Without this wrapper the test would
    // carry on with a container already known to be wrong. They also need a void function, which
    // is why the count of failures comes back by reference.
    ASSERT_NO_FATAL_FAILURE(failEachAllocation(
        container, probedUpTo, [&] { apply(container, failure.operation); }, failed));
    // If the operation never allocated, the loop would pass without testing anything. This guards
    // a case whose setup no longer leads to an allocation.
    EXPECT_GT(failed, 0);
    // The container that went through every failure must end like one that never failed, in
    // representation and bounds as well as in values.
    const Access::Snapshot expected = Access::snapshot(reference);
    const Access::Snapshot actual = Access::snapshot(container);
    EXPECT_EQ(actual.state, expected.state);
    EXPECT_EQ(actual.minIndex, expected.minIndex);
    EXPECT_EQ(actual.maxIndex, expected.maxIndex);
    EXPECT_EQ(actual.elementInserted, expected.elementInserted);
    for (unsigned int i = 0; i <= probedUpTo; ++i) ASSERT_EQ(container.get(i), reference.get(i));
  }
}

// A batch that runs out of memory part-way leaves what one set per entry leaves for the entries
// before some point, in state as in values, and nothing of the entries after; retried, it
// leaves every value that one set per entry leaves.
TEST(ContainerMemory, FailedBatchKeepsAPrefixOfItsEntries) {
  // Value numbers 2 to 4, none of them the default, so each entry adds to the count unless its
  // index already held a value.
  const auto spaced = [](unsigned int first, unsigned int step, unsigned int count) {
    std::vector<Operation> entries;
    for (unsigned int k = 0; k < count; ++k) entries.push_back(set(first + k * step, 2 + k % 3));
    return entries;
  };
  // Goes down from 99 and up from 300 by turns, so the queue over 100 to 299 has to grow at both
  // ends within one batch. Every fourth entry at the back is a reset, which must not widen the
  // bounds: 300 itself, the first, lies outside them.
  std::vector<Operation> bothEnds;
  for (unsigned int k = 0; k < 40; ++k) {
    bothEnds.push_back(set(99 - k, 2));
    bothEnds.push_back(set(300 + k, k % 4 == 0 ? 0 : 3));
  }
  const struct {
    const char* what;
    std::vector<Operation> setup;
    std::vector<Operation> batch;
  } failures[] = {
      {"into an empty queue", {}, spaced(0, 1, 300)},
      {"sparse, into an empty container", {}, spaced(7, 5000, 40)},
      {"growing the queue at the front", setRange(100, 200, 1), spaced(50, 1, 300)},
      {"growing the queue at both ends at once", setRange(100, 299, 1), bothEnds},
      {"into the map", {set(0, 1), set(100000, 1)}, spaced(10, 997, 40)},
      {"map into queue", {set(0, 1), set(1000, 1)}, spaced(0, 1, 1000)},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.what);
    const auto made = [&] {
      auto container = std::make_unique<grv::MutableContainer<grv::Color>>(valueOf<grv::Color>(0));
      setEach(*container, failure.setup);
      return container;
    };
    unsigned int probedUpTo = 0;
    for (const Operation& entry : failure.batch) probedUpTo = std::max(probedUpTo, entry.index);
    probedUpTo += 100;
    const auto sameReads = [&](const grv::MutableContainer<grv::Color>& a,
                               const grv::MutableContainer<grv::Color>& b) {
      for (unsigned int i = 0; i <= probedUpTo; ++i)
        if (!(a.get(i) == b.get(i))) return false;
      return true;
    };
    const auto reference = made();
    setEach(*reference, failure.batch);

    int failed = 0;
    for (long allowed = 0;; ++allowed) {
      // A new container for every round, since a batch that fails may keep some of its entries and
      // the next failure has to start from the same setup.
      const auto container = made();
      failingAllocation = allowed;
      try {
        setAsBatch(*container, failure.batch);
        // Must come before `stateOf`, which allocates for its listing and could otherwise be made
        // to fail itself.
        failingAllocation = -1;
        EXPECT_TRUE(stateOf(*container) == stateOf(*reference));
        break;
      } catch (const std::bad_alloc&) {
        failingAllocation = -1;
        ++failed;
      }
      // Finds the point the failed batch reached by storing one entry at a time until state and
      // reads agree. The state is compared first because it is the cheaper test: the sparse batch
      // reaches index 195007, and all of those would be read at each step.
      const auto prefix = made();
      std::size_t stored = 0;
      while (stored < failure.batch.size() &&
             !(stateOf(*prefix) == stateOf(*container) && sameReads(*prefix, *container)))
        setEach(*prefix, {failure.batch[stored++]});
      // The search also ends when the entries run out, so the match is checked once more.
      ASSERT_TRUE(stateOf(*prefix) == stateOf(*container) && sameReads(*prefix, *container))
          << "after failure " << failed << ": " << describe(stateOf(*container));
      // Runs the whole batch again over the entries already kept. Only count and values are
      // compared, since storing the first entries a second time can lead to another representation
      // than a single pass.
      setAsBatch(*container, failure.batch);
      EXPECT_EQ(container->numberOfNonDefaultValues(), reference->numberOfNonDefaultValues());
      ASSERT_TRUE(sameReads(*container, *reference)) << "retried after failure " << failed;
    }
    EXPECT_GT(failed, 0);
  }
}

// A batch value equal to the default is a reset, as in `set`: the container keeps the default
// itself, so a -0 default stays -0 and a NaN default keeps its own bits.
TEST(ContainerValues, BatchResetKeepsTheDefaultItself) {
  const double defaultNaN = -std::numeric_limits<double>::quiet_NaN();
  for (const double byDefault : {-0.0, defaultNaN}) {
    // A value that counts as equal to the default but has other bits: +0 for the -0 default, and
    // the NaN with the opposite sign for the NaN default. NaN == 0.0 is false, so the one test
    // picks the right partner for both.
    const double equalToIt = byDefault == 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    grv::MutableContainer<double> container(byDefault);
    container.set(3, 1.5);
    const std::vector<unsigned int> indexes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    container.setBatch(
        indexes.size(), [&](std::size_t k) { return indexes[k]; },
        [&](std::size_t k) { return k % 2 == 0 ? equalToIt : 2.5; });
    for (const unsigned int i : indexes) {
      const double read = container.get(i);
      if (i % 2 != 0) {
        EXPECT_EQ(read, 2.5) << i;
        continue;
      }
      // Compares bytes because == can't tell here: it holds between -0 and +0, and fails between a
      // NaN and itself.
      EXPECT_EQ(std::memcmp(&read, &byDefault, sizeof read), 0) << i;
    }
    EXPECT_EQ(container.numberOfNonDefaultValues(), 6u);
  }
}

// A NaN default is the default like any other: the queue's gaps hold it, a reset stores it, and
// neither counts nor lists as a value, nor moves to the map.
TEST(ContainerValues, NaNDefaultCountsAndListsLikeAnyOther) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // At 0.01 the 21 indexes from 0 to 20 have a limit of 0.21, so one value is enough to stay in
  // the queue, and the gap between the two values has to be filled with the NaN default.
  grv::MutableContainer<double> container(0.0, 0.01);
  container.setAll(nan);
  container.set(0, 1.0);
  container.set(20, 2.0);
  container.set(5, nan);
  EXPECT_EQ(container.numberOfNonDefaultValues(), 2u);
  // Index 7 was never set; its slot holds the NaN that filled the gap. A plain comparison with the
  // default would call it different, because NaN doesn't equal itself.
  EXPECT_FALSE(container.hasNonDefaultValue(7));
  std::unique_ptr<grv::Iterator<unsigned int>> listed(container.findAll(nan, false));
  std::vector<unsigned int> indexes;
  while (listed->hasNext()) indexes.push_back(listed->next());
  EXPECT_EQ(indexes, (std::vector<unsigned int>{0, 20}));

  // Two values over 5001 indexes are below the limit of 50.01. If the slots holding NaN were taken
  // for values on the way to the map, the count would no longer be 3.
  container.set(5000, 3.0);  // sparse enough for the map: only the three values go there
  EXPECT_EQ(container.numberOfNonDefaultValues(), 3u);
  EXPECT_TRUE(std::isnan(container.get(7)));
  EXPECT_EQ(container.get(20), 2.0);
}

}  // namespace
