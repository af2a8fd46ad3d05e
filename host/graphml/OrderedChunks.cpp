#include "OrderedChunks.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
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

class Pipeline {
 public:
  Pipeline(XmlOutput& out, std::size_t chunks, unsigned int workers,
           const std::function<void(std::size_t, XmlOutput&)>& format)
      : out(out), chunks(chunks), format(format), slots(chunksPerWorker * workers) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() { stopAndJoin(); }

  void start(unsigned int workers) {
    threads.reserve(workers);
    for (unsigned int index = 0; index < workers; ++index) threads.emplace_back([this] { work(); });
  }

  // Writes the chunks in order on the calling thread.
  void write(const std::function<void(std::size_t)>& written) {
    for (std::size_t head = 0; head < chunks;) {
      Piece piece;
      {
        std::unique_lock<std::mutex> lock(mutex);
        Slot& slot = slotOf(head);
        writerWake.wait(lock, [&] { return failure || !slot.pieces.empty() || slot.finished; });
        if (failure) break;
        if (slot.pieces.empty()) {
          writing = ++head;
          workerWake.notify_all();
          lock.unlock();
          written(head - 1);
          continue;
        }
        piece = std::move(slot.pieces.front());
        slot.pieces.pop_front();
        workerWake.notify_all();
      }
      out.raw(std::string_view(piece.bytes.data(), piece.size));
      {
        const std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(std::move(piece.bytes));
      }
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
          workerWake.wait(lock, [&] {
            return stopped || claimed >= chunks || claimed < writing + slots.size();
          });
          if (stopped || claimed >= chunks) return;
          chunk = claimed++;
          slotOf(chunk).finished = false;
        }
        sink.chunk = chunk;
        format(chunk, into);
        into.flush();
        const std::lock_guard<std::mutex> lock(mutex);
        slotOf(chunk).finished = true;
        writerWake.notify_one();
      }
    } catch (const Stopped&) {
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      stopped = true;
      workerWake.notify_all();
      writerWake.notify_one();
    }
  }

  void take(std::size_t chunk, std::vector<char>& buffer, std::size_t used) {
    std::vector<char> fresh;
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (used > 0) {
        Slot& slot = slotOf(chunk);
        // A chunk ahead of the one being written waits here until its turn comes.
        workerWake.wait(lock, [&] { return stopped || slot.pieces.size() < piecesWaiting; });
        if (stopped) throw Stopped();
        slot.pieces.push_back(Piece{std::move(buffer), used});
        writerWake.notify_one();
      }
      if (!spare.empty()) {
        fresh = std::move(spare.back());
        spare.pop_back();
      }
    }
    if (fresh.size() < pieceSize) fresh.resize(pieceSize);
    buffer = std::move(fresh);
  }

  void stopAndJoin() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopped = true;
    }
    workerWake.notify_all();
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }

  XmlOutput& out;
  const std::size_t chunks;
  const std::function<void(std::size_t, XmlOutput&)>& format;
  std::vector<std::thread> threads;

  std::mutex mutex;
  std::condition_variable workerWake;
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
  pipeline.start(workers);
  pipeline.write(written);
}

}  // namespace grvhost
