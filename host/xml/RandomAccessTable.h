#ifndef GRIVANE_HOST_RANDOMACCESSTABLE_H
#define GRIVANE_HOST_RANDOMACCESSTABLE_H

#include <algorithm>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "files/UsableCores.h"

namespace grvhost {

// A zeroed array for a table that is read at random, such as an index of a million names: mapped
// on its own and, when large, asked to live on huge pages, so that reads spread over many
// megabytes do not each miss the address translation cache as well as the data cache.
template <typename Entry>
class RandomAccessTable {
  static_assert(std::is_trivially_copyable_v<Entry> && std::is_trivially_destructible_v<Entry>,
                "entries start as zero bytes and are never destroyed");

 public:
  RandomAccessTable() = default;
  explicit RandomAccessTable(std::size_t count) : count(count) {
    if (count == 0) return;
    bytes = count * sizeof(Entry);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    if (bytes >= hugePage) madvise(mapped, bytes, MADV_HUGEPAGE);
    entries = static_cast<Entry*>(mapped);
  }
  RandomAccessTable(const RandomAccessTable&) = delete;
  RandomAccessTable& operator=(const RandomAccessTable&) = delete;
  RandomAccessTable(RandomAccessTable&& other) noexcept { swap(other); }
  RandomAccessTable& operator=(RandomAccessTable&& other) noexcept {
    RandomAccessTable(std::move(other)).swap(*this);
    return *this;
  }
  ~RandomAccessTable() {
    if (entries != nullptr) munmap(entries, bytes);
  }

  // Faults its pages in on several threads at once, before the table is used: a page, huge or
  // not, is zeroed by the thread that first writes it, and a table of many megabytes would
  // otherwise be zeroed a page at a time by the one thread that fills it. A small table is
  // written here on the calling thread: a page read before it is written is first the shared
  // zero page, and the write that replaces it flushes the page from every core running the
  // process, which many small tables made side by side (windows of a stream) pay for dearly.
  void faultIn() {
    constexpr std::size_t page = 4096;
    if (bytes < hugePage) {
      volatile unsigned char* const first = reinterpret_cast<unsigned char*>(entries);
      for (std::size_t at = 0; at < bytes; at += page) first[at] = 0;
      return;
    }
    const unsigned int threads = std::min(UsableCores::count(), 8u);
    const std::size_t share = (bytes / threads + hugePage - 1) / hugePage * hugePage;
    const auto touch = [this](std::size_t from, std::size_t to) {
      volatile unsigned char* const first = reinterpret_cast<unsigned char*>(entries);
      for (std::size_t at = from; at < to; at += page) first[at] = 0;
    };
    std::vector<std::thread> workers;
    std::size_t from = share;
    try {
      for (; from < bytes; from += share)
        workers.emplace_back(touch, from, std::min(bytes, from + share));
    } catch (const std::system_error&) {
      // What no thread took is touched here.
      touch(from, bytes);
    }
    touch(0, std::min(bytes, share));
    for (std::thread& worker : workers) worker.join();
  }

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  Entry& operator[](std::size_t index) { return entries[index]; }
  const Entry& operator[](std::size_t index) const { return entries[index]; }
  Entry* begin() { return entries; }
  Entry* end() { return entries + count; }
  const Entry* begin() const { return entries; }
  const Entry* end() const { return entries + count; }

 private:
  static constexpr std::size_t hugePage = std::size_t(2) << 20;

  void swap(RandomAccessTable& other) noexcept {
    std::swap(entries, other.entries);
    std::swap(count, other.count);
    std::swap(bytes, other.bytes);
  }

  Entry* entries = nullptr;
  std::size_t count = 0;
  std::size_t bytes = 0;
};

}  // namespace grvhost

#endif
