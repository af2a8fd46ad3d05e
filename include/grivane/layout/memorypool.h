// Kept for the binary layout of plug-ins built for this framework release, not part of the SDK:
// each plug-in library holds the pool managers of the iterator types below, built at load and
// torn down at unload. New code has no use for it.
#ifndef GRIVANE_MEMORYPOOL_H
#define GRIVANE_MEMORYPOOL_H

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <grivane/CoreExport.h>

namespace grv {

constexpr unsigned int MAX_POOL_THREADS = 128;

// The pool slot of the calling thread: its own slot for each of the first threads, the last slot
// shared (under poolSharedSlotMutex()) by all later ones.
GRIVANE_CORE_EXPORT unsigned int poolThreadSlot();
GRIVANE_CORE_EXPORT std::mutex& poolSharedSlotMutex();

// Recycles the storage of TYPE objects per thread: objects come from chunks obtained with
// malloc, freed objects go back to the freeing thread's list, and the chunks are released only
// when the manager is destroyed, at unload.
template <typename TYPE>
class MemoryPool {
 public:
  static constexpr std::size_t OBJECTS_PER_CHUNK = 64;

  class MemoryChunkManager {
   public:
    std::vector<void*> _allocatedChunks[MAX_POOL_THREADS];
    std::vector<void*> _freeObject[MAX_POOL_THREADS];

    ~MemoryChunkManager() {
      for (unsigned int slot = 0; slot < MAX_POOL_THREADS; ++slot)
        for (void* chunk : _allocatedChunks[slot]) std::free(chunk);
    }

    void* take() {
      const unsigned int slot = poolThreadSlot();
      if (slot + 1 < MAX_POOL_THREADS) return takeFrom(slot);
      std::lock_guard<std::mutex> lock(poolSharedSlotMutex());
      return takeFrom(slot);
    }

    void give(void* object) {
      const unsigned int slot = poolThreadSlot();
      if (slot + 1 < MAX_POOL_THREADS) {
        _freeObject[slot].push_back(object);
        return;
      }
      std::lock_guard<std::mutex> lock(poolSharedSlotMutex());
      _freeObject[slot].push_back(object);
    }

   private:
    static constexpr std::size_t objectSize() {
      return (sizeof(TYPE) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
             alignof(std::max_align_t);
    }
    void* takeFrom(unsigned int slot) {
      std::vector<void*>& free = _freeObject[slot];
      if (free.empty()) {
        free.reserve(free.size() + OBJECTS_PER_CHUNK);
        _allocatedChunks[slot].reserve(_allocatedChunks[slot].size() + 1);
        char* chunk = static_cast<char*>(std::malloc(objectSize() * OBJECTS_PER_CHUNK));
        if (chunk == nullptr) throw std::bad_alloc();
        _allocatedChunks[slot].push_back(chunk);
        for (std::size_t i = OBJECTS_PER_CHUNK; i-- > 0;) free.push_back(chunk + i * objectSize());
      }
      void* object = free.back();
      free.pop_back();
      return object;
    }
  };

  static void* operator new(std::size_t size) {
    if (size != sizeof(TYPE)) return ::operator new(size);
    return _memoryChunkManager.take();
  }
  static void operator delete(void* object, std::size_t size) {
    if (object == nullptr) return;
    if (size != sizeof(TYPE)) {
      ::operator delete(object);
      return;
    }
    _memoryChunkManager.give(object);
  }

  static MemoryChunkManager _memoryChunkManager;
};

template <typename TYPE>
typename MemoryPool<TYPE>::MemoryChunkManager MemoryPool<TYPE>::_memoryChunkManager;

}  // namespace grv

#endif
