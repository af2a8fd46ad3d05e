// Drives grv::MutableContainer through random sequences of set, batches, get and setAll beside a
// plain model of one value per index, and stops at the first read, count or listing of non-default
// indexes in which the two differ. Indexes fall near 0, in the thousands and just below
// 4294967295, so that both representations and the switches between them are met. An input
// drives at most `maxOperations` operations (a batch counts as one): the listing walks every
// stored index, so longer inputs cost ever more per execution and find nothing a shorter
// sequence does not.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <grivane/Color.h>
#include <grivane/MutableContainer.h>

namespace grv {

// Reads the representation the container is in; the rest is checked through its interface.
class MutableContainerTestAccess {
 public:
  template <typename TYPE>
  static bool hasKnownState(const MutableContainer<TYPE>& container) {
    return container.state == MutableContainer<TYPE>::VECT ||
           container.state == MutableContainer<TYPE>::HASH;
  }
};

}  // namespace grv

namespace {

constexpr int maxOperations = 128;

// The values each container type is given: few, so that resets to the default are frequent.
const grv::Color colours[] = {grv::Color(0, 0, 0, 255), grv::Color(255, 0, 0, 255),
                              grv::Color(0, 255, 0, 255), grv::Color(1, 2, 3, 4),
                              grv::Color(0, 0, 0, 0)};
const double numbers[] = {0.0,
                          -0.0,
                          1.5,
                          -7.25,
                          1e300,
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
const double ratios[] = {grv::MutableContainer<grv::Color>::defaultRatio(), 0.01, 0.5, 1.0};

template <typename TYPE>
struct Values;
template <>
struct Values<grv::Color> {
  static grv::Color pick(std::uint8_t byte) { return colours[byte % std::size(colours)]; }
  static bool same(const grv::Color& a, const grv::Color& b) { return a == b; }
  static void print(const grv::Color& value) { std::fprintf(stderr, "%s", value.toHex().c_str()); }
};
template <>
struct Values<double> {
  static double pick(std::uint8_t byte) { return numbers[byte % std::size(numbers)]; }
  // Bit for bit: the container hands back what it was given, signed zeros and NaN included.
  static bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  static void print(double value) { std::fprintf(stderr, "%.17g", value); }
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data(data), size(size), position(0) {}
  bool empty() const { return position >= size; }
  std::uint8_t byte() { return position < size ? data[position++] : 0; }
  unsigned int index() {
    const std::uint8_t region = byte() % 3;
    const unsigned int offset = byte() | (unsigned(byte()) << 8);
    switch (region) {
      case 0:
        return offset % 64;
      case 1:
        return 1000 + offset % 4096;
      default:
        return std::numeric_limits<unsigned int>::max() - 1 - offset % 64;
    }
  }

 private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

template <typename TYPE>
class Differential {
 public:
  Differential(TYPE defaultValue, double ratio)
      : container(defaultValue, ratio), defaultValue(defaultValue) {}

  void run(Input& input) {
    for (int done = 0; done < maxOperations && !input.empty(); ++done) {
      const std::uint8_t operation = input.byte() % 9;
      if (operation < 4) {
        const unsigned int i = input.index();
        const TYPE value = Values<TYPE>::pick(input.byte());
        container.set(i, value);
        if (grv::StoredType<TYPE>::equal(defaultValue, value))
          model.erase(i);
        else
          model[i] = value;
        touched.push_back(i);
      } else if (operation < 6) {
        compareAt(input.index(), "get");
      } else if (operation == 6) {
        const TYPE value = Values<TYPE>::pick(input.byte());
        container.setAll(value);
        defaultValue = value;
        model.clear();
      } else if (operation == 7) {
        compareListing();
      } else {
        batch(input);
      }
      if (!grv::MutableContainerTestAccess::hasKnownState(container))
        fail("the container is in a state other than VECT and HASH");
      if (container.numberOfNonDefaultValues() != model.size()) fail("the counts differ");
    }
    for (const unsigned int i : touched) compareAt(i, "final get");
    compareListing();
  }

 private:
  // A batch of up to 63 entries, plain or with each store bracketed by another set, against
  // the same entries set one by one in the model.
  void batch(Input& input) {
    const std::uint8_t shape = input.byte();
    const std::size_t count = shape % 64;
    const bool bracketed = shape & 64;
    std::vector<unsigned int> indexes, extraIndexes;
    std::vector<TYPE> values, extraValues;
    for (std::size_t k = 0; k < count; ++k) {
      indexes.push_back(input.index());
      values.push_back(Values<TYPE>::pick(input.byte()));
      if (bracketed) {
        extraIndexes.push_back(input.index());
        extraValues.push_back(Values<TYPE>::pick(input.byte()));
      }
    }
    const auto indexOf = [&](std::size_t k) { return indexes[k]; };
    const auto valueOf = [&](std::size_t k) { return values[k]; };
    if (bracketed)
      container.setBatch(count, indexOf, valueOf, [&](std::size_t k, auto store) {
        store();
        container.set(extraIndexes[k], extraValues[k]);
      });
    else
      container.setBatch(count, indexOf, valueOf);
    for (std::size_t k = 0; k < count; ++k) {
      remember(indexes[k], values[k]);
      if (bracketed) remember(extraIndexes[k], extraValues[k]);
    }
  }

  void remember(unsigned int i, const TYPE& value) {
    if (grv::StoredType<TYPE>::equal(defaultValue, value))
      model.erase(i);
    else
      model[i] = value;
    touched.push_back(i);
  }

  TYPE expectedAt(unsigned int i) const {
    const auto found = model.find(i);
    return found == model.end() ? defaultValue : found->second;
  }

  void compareAt(unsigned int i, const char* what) {
    const TYPE actual = container.get(i);
    const TYPE expected = expectedAt(i);
    if (Values<TYPE>::same(actual, expected)) return;
    std::fprintf(stderr, "%s at index %u: the container holds ", what, i);
    Values<TYPE>::print(actual);
    std::fprintf(stderr, ", the model ");
    Values<TYPE>::print(expected);
    std::fprintf(stderr, "\n");
    std::abort();
  }

  // The indexes that differ from the default, as a property's copy walks them.
  void compareListing() {
    std::unique_ptr<grv::Iterator<unsigned int>> listed(container.findAll(defaultValue, false));
    if (!listed) fail("no listing of the non-default indexes");
    std::vector<unsigned int> indexes;
    while (listed->hasNext()) indexes.push_back(listed->next());
    std::sort(indexes.begin(), indexes.end());
    std::vector<unsigned int> expected;
    for (const auto& entry : model) expected.push_back(entry.first);
    if (indexes != expected) {
      std::fprintf(stderr, "the container lists %zu non-default indexes, the model %zu\n",
                   indexes.size(), expected.size());
      std::abort();
    }
  }

  [[noreturn]] void fail(const char* what) const {
    std::fprintf(stderr, "%s (container %u, model %zu non-default values)\n", what,
                 container.numberOfNonDefaultValues(), model.size());
    std::abort();
  }

  grv::MutableContainer<TYPE> container;
  TYPE defaultValue;
  std::map<unsigned int, TYPE> model;
  std::vector<unsigned int> touched;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const std::uint8_t setup = input.byte();
  const double ratio = ratios[(setup >> 1) % std::size(ratios)];
  const std::uint8_t defaultByte = input.byte();
  if (setup & 1) {
    Differential<double> differential(Values<double>::pick(defaultByte), ratio);
    differential.run(input);
  } else {
    Differential<grv::Color> differential(Values<grv::Color>::pick(defaultByte), ratio);
    differential.run(input);
  }
  return 0;
}
