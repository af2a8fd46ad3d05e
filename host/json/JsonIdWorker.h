#ifndef GRIVANE_HOST_JSONIDWORKER_H
#define GRIVANE_HOST_JSONIDWORKER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "JsonEndLookup.h"
#include "xml/NodeIdIndex.h"

namespace grvhost {

// The nodes' ids indexed and the edges' ends looked up in the order the reader hands them over.
// For a large text whose ids are names this runs on a thread of its own, so that the index's
// memory, reached at random, is waited for beside the reading rather than after it; the thread
// indexes the ids it is given in their order and looks up the pieces of ends that come after
// them. Otherwise the ids are indexed on the reading thread as each batch is full. Either way the
// first id met a second time is the one told, and the index is complete once `finish` returns.
class JsonIdWorker {
 public:
  struct Id {
    std::string_view text;
    const char* at;
    unsigned int node;
  };
  // An id met a second time, and the node that had it first.
  struct Duplicate {
    Id id;
    unsigned int before;
  };

  JsonIdWorker(NodeIdIndex& index, bool threaded);
  JsonIdWorker(const JsonIdWorker&) = delete;
  JsonIdWorker& operator=(const JsonIdWorker&) = delete;
  ~JsonIdWorker();

  void addId(std::string_view text, const char* at, unsigned int node) {
    ids.push_back({text, at, node});
    if (ids.size() == idBatch) handOverIds();
  }
  void addEnd(std::string_view end) {
    if (pieces.empty() || pieces.back()->ends.size() == JsonEndPiece::capacity) newPiece();
    pieces.back()->ends.push_back(end);
    ++endCount;
  }
  std::size_t ends() const { return endCount; }
  std::string_view end(std::size_t k) const {
    return pieces[k / JsonEndPiece::capacity]->ends[k % JsonEndPiece::capacity];
  }
  // The node of end `k` as looked up, UINT_MAX for none, once `lookUpRest` has returned.
  unsigned int endNode(std::size_t k) const {
    return pieces[k / JsonEndPiece::capacity]->nodes[k % JsonEndPiece::capacity];
  }

  // The first id met a second time that is known so far, or null; the thread may find one later.
  const Duplicate* duplicateSoFar() const {
    return found.load(std::memory_order_acquire) ? &duplicate : nullptr;
  }
  // Every id handed over indexed, the thread stopped: the first id met a second time, or null.
  // A failure of the index (its memory) is thrown here.
  const Duplicate* finish();
  // After `finish`: the ends not looked up yet, on up to `threads` threads beside this one.
  void lookUpRest(unsigned int threads) { lookUpEnds(index, pieces, threads); }

 private:
  // A batch of ids, or a piece of ends, in the order handed over.
  struct Task {
    std::vector<Id> ids;
    JsonEndPiece* piece = nullptr;
  };
  static constexpr std::size_t idBatch = 1024;

  void handOverIds();
  void startFor(const std::vector<Id>& batch);
  void newPiece();
  void indexBatch(const std::vector<Id>& batch);
  void work();

  NodeIdIndex& index;
  bool mayStart;
  std::vector<Id> ids;
  std::vector<std::unique_ptr<JsonEndPiece>> pieces;
  std::size_t endCount = 0;
  Duplicate duplicate{};
  std::atomic<bool> found{false};
  std::exception_ptr failure;

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;
  bool stopping = false;
  std::thread thread;
};

}  // namespace grvhost

#endif
