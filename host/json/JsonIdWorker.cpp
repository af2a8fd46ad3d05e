#include "JsonIdWorker.h"

#include <algorithm>
#include <system_error>

namespace grvhost {

JsonIdWorker::JsonIdWorker(NodeIdIndex& index, bool threaded) : index(index), mayStart(threaded) {
  ids.reserve(idBatch);
}

JsonIdWorker::~JsonIdWorker() {
  if (!thread.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    tasks.clear();
    stopping = true;
  }
  wake.notify_one();
  thread.join();
}

void JsonIdWorker::handOverIds() {
  if (ids.empty()) return;
  std::vector<Id> batch = std::move(ids);
  ids = std::vector<Id>();
  ids.reserve(idBatch);
  if (mayStart) startFor(batch);
  if (!thread.joinable()) {
    if (!found.load(std::memory_order_relaxed)) indexBatch(batch);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    tasks.push_back({std::move(batch), nullptr});
  }
  wake.notify_one();
}

// Ids that are numbers below the index's bound take a slot of a small flat array each, which
// the reading thread fills as fast as it hands them over: the thread starts for the first batch
// of ids only when it holds a name.
void JsonIdWorker::startFor(const std::vector<Id>& batch) {
  mayStart = false;
  bool named = false;
  for (const Id& id : batch) named = named || !index.key(id.text).numbered;
  if (!named) return;
  try {
    thread = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // The reading thread indexes the ids itself.
  }
}

void JsonIdWorker::newPiece() {
  if (thread.joinable() && !pieces.empty()) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      tasks.push_back({{}, pieces.back().get()});
    }
    wake.notify_one();
  }
  pieces.push_back(std::make_unique<JsonEndPiece>());
  // A piece handed to the thread is read there as it is, so it never grows once it is full.
  if (thread.joinable()) pieces.back()->ends.reserve(JsonEndPiece::capacity);
}

// A group at a time, the memory of its slots fetched first, then that of the names they point to.
void JsonIdWorker::indexBatch(const std::vector<Id>& batch) {
  constexpr std::size_t group = 64;
  NodeIdIndex::Key keys[group];
  for (std::size_t first = 0; first < batch.size(); first += group) {
    const std::size_t last = std::min(first + group, batch.size());
    for (std::size_t k = first; k < last; ++k) {
      keys[k - first] = index.key(batch[k].text);
      index.fetch(keys[k - first]);
    }
    for (std::size_t k = first; k < last; ++k) index.fetchName(keys[k - first]);
    for (std::size_t k = first; k < last; ++k)
      if (!index.insert(keys[k - first], batch[k].node)) {
        duplicate = {batch[k], index.find(keys[k - first])};
        found.store(true, std::memory_order_release);
        return;
      }
  }
}

void JsonIdWorker::work() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wake.wait(lock, [this] { return stopping || !tasks.empty(); });
    if (tasks.empty()) return;
    const Task task = std::move(tasks.front());
    tasks.pop_front();
    // Once the reader has stopped, what is left of the ends is looked up by lookUpRest; after a
    // second node of an id or a failure, nothing more is needed.
    if ((task.piece != nullptr && stopping) || found.load(std::memory_order_relaxed) || failure)
      continue;
    lock.unlock();
    try {
      if (task.piece != nullptr)
        lookUpPiece(index, *task.piece);
      else
        indexBatch(task.ids);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
  }
}

const JsonIdWorker::Duplicate* JsonIdWorker::finish() {
  // The last batch is indexed here when no thread has started: one would wait for nothing else.
  mayStart = false;
  handOverIds();
  if (thread.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
  }
  if (failure) std::rethrow_exception(failure);
  return found.load(std::memory_order_acquire) ? &duplicate : nullptr;
}

}  // namespace grvhost
