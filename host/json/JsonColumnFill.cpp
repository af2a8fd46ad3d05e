/*
 * Fills columns from parsed values on several threads that draw job numbers from one atomic
 * counter, so no job runs twice. A finished job is flagged under the mutex, which is what wait
 * blocks on. The job list is held by reference and must outlive this object unresized.
 */
#include "JsonColumnFill.h"

#include <system_error>

namespace grvhost {

JsonColumnFill::JsonColumnFill(std::vector<Job>& jobs, unsigned int threads)
    : jobs(jobs), done(jobs.size(), false) {
  const auto work = [this] {
    for (std::size_t k = next++; k < this->jobs.size(); k = next++) run(k);
  };
  try {
    for (unsigned int t = 0; t < threads; ++t) this->threads.emplace_back(work);
  } catch (const std::system_error&) {
    // The jobs no thread takes are done by the calling thread as it waits.
  }
}

JsonColumnFill::~JsonColumnFill() {
  for (std::thread& thread : threads) thread.join();
}

JsonColumnFill::Job& JsonColumnFill::wait(std::size_t k) {
  std::size_t taken = next.load();
  while (taken <= k) {
    // Advances the counter only if it still holds `taken`, so the caller never takes a job past
    // `k`; on failure `taken` is reloaded. It may run earlier jobs first.
    if (next.compare_exchange_weak(taken, taken + 1)) {
      run(taken);
      taken = next.load();
    }
  }
  std::unique_lock<std::mutex> lock(mutex);
  finished.wait(lock, [&] { return bool(done[k]); });
  if (jobs[k].failure) std::rethrow_exception(jobs[k].failure);
  return jobs[k];
}

void JsonColumnFill::run(std::size_t k) {
  Job& job = jobs[k];
  try {
    AttributeColumn& column = *job.column;
    const std::vector<Piece>& values = *job.values;
    column.text.resize(job.count);
    column.present.assign(job.count, false);
    column.json.types.assign(job.count, JsonType::Absent);
    for (std::size_t id = 0; id < values.size(); ++id) {
      const Piece& piece = values[id];
      if (piece.type == JsonType::Absent) continue;
      column.text[id].assign(piece.data, piece.size);
      column.present[id] = piece.type != JsonType::Null;
      column.json.types[id] = piece.type;
      job.booleans = job.booleans && piece.type == JsonType::Boolean;
    }
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<Piece>().swap(*job.values);
  } catch (...) {
    // Kept for wait to rethrow, so the job is still flagged done and no waiter hangs.
    job.failure = std::current_exception();
  }
  const std::lock_guard<std::mutex> lock(mutex);
  done[k] = true;
  finished.notify_all();
}

}  // namespace grvhost
