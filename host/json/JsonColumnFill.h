#ifndef GRIVANE_HOST_JSONCOLUMNFILL_H
#define GRIVANE_HOST_JSONCOLUMNFILL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "document/GraphDocument.h"

namespace grvhost {

// The columns of a JSON document filled from the values read for them, on threads beside the
// one that reads on: each thread takes the next column no other has taken, and the reading
// thread waits for a column only when it needs it, filling any that no thread has taken yet.
class JsonColumnFill {
 public:
  // A value as read, left where the parse put it (the text, or simdjson's buffer of unescaped
  // strings, both kept until the document is made), and its type. simdjson parses at most 4 GiB.
  struct Piece {
    Piece() = default;
    Piece(std::string_view text, JsonType type)
        : data(text.data()), size(static_cast<std::uint32_t>(text.size())), type(type) {}
    std::string_view text() const { return std::string_view(data, size); }

    const char* data = nullptr;
    std::uint32_t size = 0;
    JsonType type = JsonType::Absent;
  };

  // A column to fill with its values by element, `count` elements long; `booleans` tells
  // afterwards whether every value present was true or false.
  struct Job {
    AttributeColumn* column = nullptr;
    std::vector<Piece>* values = nullptr;
    std::size_t count = 0;
    bool booleans = true;
    std::exception_ptr failure;
  };

  // Up to `threads` threads beside the calling one, fewer where they cannot be started.
  JsonColumnFill(std::vector<Job>& jobs, unsigned int threads);
  JsonColumnFill(const JsonColumnFill&) = delete;
  JsonColumnFill& operator=(const JsonColumnFill&) = delete;
  ~JsonColumnFill();

  // Job `k` once done, done here if no thread had taken it; a failure of it is thrown here.
  Job& wait(std::size_t k);

 private:
  void run(std::size_t k);

  std::vector<Job>& jobs;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<bool> done;
  std::vector<std::thread> threads;
};

}  // namespace grvhost

#endif
