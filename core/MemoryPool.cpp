/*
 * Numbers threads from 0 in order of first call, with latecomers sharing the last slot, and
 * provides one process-wide mutex.
 */
#include <grivane/layout/memorypool.h>

#include <atomic>

namespace grv {

unsigned int poolThreadSlot() {
  static std::atomic<unsigned int> threadsSeen{0};
  thread_local const unsigned int slot = [] {
    const unsigned int ordinal = threadsSeen.fetch_add(1);
    return ordinal < MAX_POOL_THREADS ? ordinal : MAX_POOL_THREADS - 1;
  }();
  return slot;
}

std::mutex& poolSharedSlotMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace grv
