#ifndef GRIVANE_TESTS_FAILINGALLOCATION_H
#define GRIVANE_TESTS_FAILINGALLOCATION_H

// Included by exactly one source file of a test executable: it replaces the global allocator.

#include <cstddef>
#include <cstdlib>
#include <new>

// Allocation failure on demand: the next `failingAllocation` allocations succeed and the one
// after throws. Replaces the program's allocator, so the core library's allocations count too.
namespace {
long failingAllocation = -1;
long allocations = 0;
}  // namespace

__attribute__((visibility("default"), noinline)) void* operator new(std::size_t size) {
  if (failingAllocation == 0) {
    failingAllocation = -1;
    throw std::bad_alloc();
  }
  if (failingAllocation > 0) --failingAllocation;
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
__attribute__((visibility("default"), noinline)) void operator delete(void* memory) noexcept {
  std::free(memory);
}
__attribute__((visibility("default"), noinline)) void operator delete(void* memory,
                                                                      std::size_t) noexcept {
  std::free(memory);
}

#endif
