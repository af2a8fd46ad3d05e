// The value container's get and set in both representations, each against its limit: a plain
// std::vector for dense data (every index holds a value), the bare hash map for sparse data
// (one index in 16 holds a value, every index is read). Each read's value is consumed with
// DoNotOptimize, as a caller would use it; each figure is per operation.

#include <benchmark/benchmark.h>

#include <vector>

#include <grivane/Color.h>
#include <grivane/MutableContainer.h>

namespace {

// An index holds a value when it is a multiple of this stride, so a sparse read pass finds a value
// once and misses fifteen times in every 16 indexes.
constexpr unsigned int sparseStride = 16;

// Declared without a body, so only the types specialized below can be benchmarked; a further TYPE
// needs its own specialization.
template <typename TYPE>
TYPE valueFor(unsigned int i);
template <>
grv::Color valueFor<grv::Color>(unsigned int i) {
  // Red is the low byte of i and green the next one: i = 1000 gives (232, 3, 1). Colors therefore
  // repeat after 65536 indexes, but neighbouring indexes always differ.
  return grv::Color(i & 255, (i >> 8) & 255, 1);
}
template <>
double valueFor<double>(unsigned int i) {
  // The sum is done in double and starts at 1.0, so no index gets 0.0, the value of double().
  return 1.0 + i;
}

// range(0) is a 64-bit size given by the registrations at the end; the largest, 10000000, fits an
// unsigned int.
unsigned int indexes(const benchmark::State& state) {
  return static_cast<unsigned int>(state.range(0));
}

// The library wants the total over all iterations, so this is called after the timed loop. The
// cast comes first to keep the product in 64 bits: 10000 iterations of 10000000 operations would
// overflow 32.
void perOperation(benchmark::State& state, unsigned int operations) {
  state.SetItemsProcessed(int64_t(state.iterations()) * operations);
}

// Dense: indexes 0 to n - 1 all hold a value.

template <typename TYPE>
void DenseReadVector(benchmark::State& state) {
  const unsigned int n = indexes(state);
  std::vector<TYPE> values(n);
  // Filled before the loop over state, so the writes are not timed.
  for (unsigned int i = 0; i < n; ++i) values[i] = valueFor<TYPE>(i);
  for (auto _ : state)
    for (unsigned int i = 0; i < n; ++i) benchmark::DoNotOptimize(values[i]);
  perOperation(state, n);
}

template <typename TYPE>
void DenseReadContainer(benchmark::State& state) {
  const unsigned int n = indexes(state);
  grv::MutableContainer<TYPE> values;
  for (unsigned int i = 0; i < n; ++i) values.set(i, valueFor<TYPE>(i));
  for (auto _ : state)
    for (unsigned int i = 0; i < n; ++i) benchmark::DoNotOptimize(values.get(i));
  perOperation(state, n);
}

template <typename TYPE>
void DenseOverwriteVector(benchmark::State& state) {
  const unsigned int n = indexes(state);
  // Sized up front, so the timed passes only assign and never allocate.
  std::vector<TYPE> values(n);
  for (auto _ : state) {
    for (unsigned int i = 0; i < n; ++i) values[i] = valueFor<TYPE>(i);
    // One barrier per pass, outside the inner loop, so its cost is not added to each write.
    benchmark::ClobberMemory();
  }
  perOperation(state, n);
}

template <typename TYPE>
void DenseOverwriteContainer(benchmark::State& state) {
  const unsigned int n = indexes(state);
  grv::MutableContainer<TYPE> values;
  // Starts with the neighbour's value, so the first timed pass changes every entry: with double,
  // index 0 goes from 2.0 to 1.0. Later passes write the value already held.
  for (unsigned int i = 0; i < n; ++i) values.set(i, valueFor<TYPE>(i + 1));
  for (auto _ : state) {
    for (unsigned int i = 0; i < n; ++i) values.set(i, valueFor<TYPE>(i));
    benchmark::ClobberMemory();
  }
  perOperation(state, n);
}

// Filling a new structure in index order, as a run fills its result.
template <typename TYPE>
void DenseFillVector(benchmark::State& state) {
  const unsigned int n = indexes(state);
  for (auto _ : state) {
    // Built and destroyed within the iteration, so growth and release of the memory count in the
    // figure. There is no reserve, which leaves push_back to reallocate as it grows.
    std::vector<TYPE> values;
    for (unsigned int i = 0; i < n; ++i) values.push_back(valueFor<TYPE>(i));
    benchmark::DoNotOptimize(values.data());
  }
  perOperation(state, n);
}

template <typename TYPE>
void DenseFillContainer(benchmark::State& state) {
  const unsigned int n = indexes(state);
  for (auto _ : state) {
    grv::MutableContainer<TYPE> values;
    for (unsigned int i = 0; i < n; ++i) values.set(i, valueFor<TYPE>(i));
    // Reads one value back so that the filled container is used; index 0 is written at every
    // registered size.
    benchmark::DoNotOptimize(values.get(0));
  }
  perOperation(state, n);
}

// Sparse: one index in 16 holds a value; reads visit every index of the range.

template <typename TYPE>
using IndexMap = typename grv::MutableContainer<TYPE>::IndexMap;

template <typename TYPE>
void SparseReadMap(benchmark::State& state) {
  const unsigned int n = indexes(state);
  IndexMap<TYPE> values;
  for (unsigned int i = 0; i < n; i += sparseStride) values[i] = valueFor<TYPE>(i);
  const TYPE absent = TYPE();
  for (auto _ : state)
    for (unsigned int i = 0; i < n; ++i) {
      // find leaves the map as it is, whereas operator[] would insert an entry for each missing
      // index and make the map dense during the first pass.
      const auto found = values.find(i);
      benchmark::DoNotOptimize(found != values.end() ? found->second : absent);
    }
  // Counts lookups, misses included, and not the values held.
  perOperation(state, n);
}

template <typename TYPE>
void SparseReadContainer(benchmark::State& state) {
  const unsigned int n = indexes(state);
  grv::MutableContainer<TYPE> values;
  for (unsigned int i = 0; i < n; i += sparseStride) values.set(i, valueFor<TYPE>(i));
  for (auto _ : state)
    for (unsigned int i = 0; i < n; ++i) benchmark::DoNotOptimize(values.get(i));
  perOperation(state, n);
}

template <typename TYPE>
void SparseOverwriteMap(benchmark::State& state) {
  const unsigned int n = indexes(state);
  IndexMap<TYPE> values;
  for (unsigned int i = 0; i < n; i += sparseStride) values[i] = valueFor<TYPE>(i + 1);
  for (auto _ : state) {
    for (unsigned int i = 0; i < n; i += sparseStride) values[i] = valueFor<TYPE>(i);
    benchmark::ClobberMemory();
  }
  // Rounded up because index 0 is written too: n = 1000 writes indexes 0, 16, ... 992, which is
  // (1000 + 15) / 16 = 63 operations.
  perOperation(state, (n + sparseStride - 1) / sparseStride);
}

template <typename TYPE>
void SparseOverwriteContainer(benchmark::State& state) {
  const unsigned int n = indexes(state);
  grv::MutableContainer<TYPE> values;
  // As in the dense case, the values differ from those of the first timed pass, and all the
  // indexes exist before timing starts.
  for (unsigned int i = 0; i < n; i += sparseStride) values.set(i, valueFor<TYPE>(i + 1));
  for (auto _ : state) {
    for (unsigned int i = 0; i < n; i += sparseStride) values.set(i, valueFor<TYPE>(i));
    benchmark::ClobberMemory();
  }
  perOperation(state, (n + sparseStride - 1) / sparseStride);
}

template <typename TYPE>
void SparseFillMap(benchmark::State& state) {
  const unsigned int n = indexes(state);
  for (auto _ : state) {
    // A new map each time, so rehashing while it grows and its destruction are part of the cost
    // per value.
    IndexMap<TYPE> values;
    for (unsigned int i = 0; i < n; i += sparseStride) values[i] = valueFor<TYPE>(i);
    benchmark::DoNotOptimize(values.size());
  }
  perOperation(state, (n + sparseStride - 1) / sparseStride);
}

template <typename TYPE>
void SparseFillContainer(benchmark::State& state) {
  const unsigned int n = indexes(state);
  for (auto _ : state) {
    grv::MutableContainer<TYPE> values;
    for (unsigned int i = 0; i < n; i += sparseStride) values.set(i, valueFor<TYPE>(i));
    benchmark::DoNotOptimize(values.get(0));
  }
  perOperation(state, (n + sparseStride - 1) / sparseStride);
}

// Registers one benchmark for both value types at 1000, 10000, and so on up to 10000000. The last
// line has no semicolon; the one after each use supplies it.
#define GRIVANE_BENCHMARK_BOTH(name)                                                \
  BENCHMARK_TEMPLATE(name, grv::Color)->RangeMultiplier(10)->Range(1000, 10000000); \
  BENCHMARK_TEMPLATE(name, double)->RangeMultiplier(10)->Range(1000, 10000000)

// Each bound is registered just before its container counterpart, so the two appear next to each
// other in the output.
GRIVANE_BENCHMARK_BOTH(DenseReadVector);
GRIVANE_BENCHMARK_BOTH(DenseReadContainer);
GRIVANE_BENCHMARK_BOTH(DenseOverwriteVector);
GRIVANE_BENCHMARK_BOTH(DenseOverwriteContainer);
GRIVANE_BENCHMARK_BOTH(DenseFillVector);
GRIVANE_BENCHMARK_BOTH(DenseFillContainer);
GRIVANE_BENCHMARK_BOTH(SparseReadMap);
GRIVANE_BENCHMARK_BOTH(SparseReadContainer);
GRIVANE_BENCHMARK_BOTH(SparseOverwriteMap);
GRIVANE_BENCHMARK_BOTH(SparseOverwriteContainer);
GRIVANE_BENCHMARK_BOTH(SparseFillMap);
GRIVANE_BENCHMARK_BOTH(SparseFillContainer);

}  // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
