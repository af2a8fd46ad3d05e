// Copying a data set when memory runs out part-way.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include <grivane/DataSet.h>

#include "FailingAllocation.h"

namespace {

// A value that counts its live copies, so that a copy left behind shows.
struct Counted {
  static int live;
  int number;
  explicit Counted(int number) : number(number) { ++live; }
  Counted(const Counted& other) : number(other.number) { ++live; }
  ~Counted() { --live; }
};
int Counted::live = 0;

TEST(DataSetCopy, AFailedCopyLeavesNoValueBehind) {
  grv::DataSet original;
  for (int i = 0; i < 4; ++i) original.set("value" + std::to_string(i), Counted(i));
  ASSERT_EQ(Counted::live, 4);

  int failures = 0;
  for (long allowed = 0;; ++allowed) {
    failingAllocation = allowed;
    try {
      const grv::DataSet copy(original);
      failingAllocation = -1;
      EXPECT_EQ(copy.size(), 4u);
      EXPECT_EQ(Counted::live, 8);
      break;
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    EXPECT_EQ(Counted::live, 4) << "after a failure at allocation " << allowed;
  }
  // Each entry takes several allocations, so failures fall between entries and inside them.
  EXPECT_GT(failures, 4);

  // Assignment copies first, so a failure leaves the target as it was.
  grv::DataSet target;
  target.set("kept", Counted(9));
  failingAllocation = 3;
  EXPECT_THROW(target = original, std::bad_alloc);
  failingAllocation = -1;
  EXPECT_EQ(target.getNames(), std::vector<std::string>{"kept"});
  EXPECT_EQ(Counted::live, 5);
}

}  // namespace
