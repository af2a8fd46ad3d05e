#include "OrderedChunks.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace grvhost {

namespace {

// The size of a worker's buffers, and how many full ones a chunk may hold before they are written.
constexpr std::size_t pieceSize = std::size_t(256) << 10;
constexpr std::size_t piecesWaiting = 2;
// How many chunks ahead of the one being written the workers may format.
constexpr std::size_t chunksPerWorker = 2;

// Thrown inside a worker to leave its chunk once the writing has stopped.
struct Stopped {};

// One mutex guards the slots; each waiting party has a condition of its own, so that a buffer
// written wakes only the worker that waits for room in that chunk.
class Pipeline {
 public:
  Pipeline(XmlOutput& out, std::size_t chunks, unsigned int workers,
           const std::function<void(std::size_t, XmlOutput&)>& format)
      : out(out), chunks(chunks), format(format), slots(chunksPerWorker * workers) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() { stopAndJoin(); }

  // Starts up to `workers` threads, fewer when the system refuses more; false when none started.
  bool start(unsigned int workers) {
    threads.reserve(workers);
    try {
      for (unsigned int index = 0; index < workers; ++index)
        threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
    return !threads.empty();
  }

  // Writes the chunks in order on the calling thread.
  void write(const std::function<void(std::size_t)>& written) {
    std::vector<char> done;
    for (std::size_t head = 0; head < chunks;) {
      Piece piece;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.empty()) spare.push_back(std::move(done));
        Slot& slot = slotOf(head);
        writerWake.wait(lock, [&] { return failure || !slot.pieces.empty() || slot.finished; });
        if (failure) break;
        if (slot.pieces.empty()) {
          // Cleared here, not when the slot's next chunk is taken: until then the flag would
          // tell the writer that a chunk no worker has begun is complete.
          slot.finished = false;
          writing = ++head;
          claimWake.notify_one();
          lock.unlock();
          written(head - 1);
          continue;
        }
        piece = std::move(slot.pieces.front());
        slot.pieces.pop_front();
        slot.room.notify_one();
      }
      out.raw(std::string_view(piece.bytes.data(), piece.size));
      done = std::move(piece.bytes);
      if (!out.good()) break;
    }
    stopAndJoin();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  struct Piece {
    std::vector<char> bytes;
    std::size_t size = 0;
  };
  struct Slot {
    std::deque<Piece> pieces;
    bool finished = false;
    std::condition_variable room;
  };

  // Hands a worker's full buffers to the slot of the chunk it formats.
  struct ChunkSink : XmlOutput::Sink {
    explicit ChunkSink(Pipeline& pipeline) : pipeline(pipeline) {}
    void take(std::vector<char>& buffer, std::size_t used) override {
      pipeline.take(chunk, buffer, used);
    }

    Pipeline& pipeline;
    std::size_t chunk = 0;
  };

  Slot& slotOf(std::size_t chunk) { return slots[chunk % slots.size()]; }

  void work() {
    try {
      ChunkSink sink(*this);
      XmlOutput into(sink);
      for (;;) {
        std::size_t chunk = 0;
        {
          std::unique_lock<std::mutex> lock(mutex);
          claimWake.wait(lock, [&] {
            return stopped || claimed >= chunks || claimed < writing + slots.size();
          });
          if (stopped || claimed >= chunks) return;
          chunk = claimed++;
        }
        sink.chunk = chunk;
        format(chunk, into);
        into.flush();
        const std::lock_guard<std::mutex> lock(mutex);
        slotOf(chunk).finished = true;
        if (chunk == writing) writerWake.notify_one();
      }
    } catch (const Stopped&) {
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      wakeAllLocked();
    }
  }

  void take(std::size_t chunk, std::vector<char>& buffer, std::size_t used) {
    std::vector<char> fresh;
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (used > 0) {
        Slot& slot = slotOf(chunk);
        // A chunk ahead of the one being written waits here until its turn comes.
        slot.room.wait(lock, [&] { return stopped || slot.pieces.size() < piecesWaiting; });
        if (stopped) throw Stopped();
        slot.pieces.push_back(Piece{std::move(buffer), used});
        if (chunk == writing) writerWake.notify_one();
      }
      if (!spare.empty()) {
        fresh = std::move(spare.back());
        spare.pop_back();
      }
    }
    if (fresh.size() < pieceSize) fresh.resize(pieceSize);
    buffer = std::move(fresh);
  }

  void wakeAllLocked() {
    stopped = true;
    claimWake.notify_all();
    for (Slot& slot : slots) slot.room.notify_all();
    writerWake.notify_one();
  }

  void stopAndJoin() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      wakeAllLocked();
    }
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }

  XmlOutput& out;
  const std::size_t chunks;
  const std::function<void(std::size_t, XmlOutput&)>& format;
  std::vector<std::thread> threads;

  std::mutex mutex;
  std::condition_variable claimWake;
  std::condition_variable writerWake;
  std::vector<Slot> slots;
  std::vector<std::vector<char>> spare;
  std::size_t claimed = 0;
  // The chunk being written: the workers format up to slots.size() chunks ahead of it.
  std::size_t writing = 0;
  bool stopped = false;
  std::exception_ptr failure;
};

}  // namespace

void writeChunksInOrder(XmlOutput& out, std::size_t chunks, unsigned int workers,
                        const std::function<void(std::size_t, XmlOutput&)>& format,
                        const std::function<void(std::size_t)>& written) {
  Pipeline pipeline(out, chunks, workers, format);
  if (pipeline.start(workers)) {
    pipeline.write(written);
    return;
  }
  for (std::size_t chunk = 0; chunk < chunks && out.good(); ++chunk) {
    format(chunk, out);
    written(chunk);
  }
}

}  // namespace grvhost
