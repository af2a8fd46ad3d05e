#ifndef GRIVANE_HOST_PIECEQUEUE_H
#define GRIVANE_HOST_PIECEQUEUE_H

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace grvhost {

// Parses the pieces of a text ahead of their reading, on threads of its own; the reader takes
// them in the order of the text. A piece is a run of a document's children: its text, parsed in
// place, and what the format lists of them (`Listing`).
// Piece k is parsed by thread k mod threads into place k mod places, so that each place is parsed
// by one thread only and its tree's memory, freed, goes back to where that thread takes memory
// from for the next tree. At most `places` pieces are parsed and not yet read. Without threads
// the reader parses each piece itself when it takes it. A piece's failure reaches the reader when
// it takes that piece, so that the first failure in the order of the text is the one it meets.
// After its parse, each piece takes its turn at `inOrder`, one piece after the other in the order
// of the text; a piece that needs no more than to have had its turn lets the next one in early
// (`letNextIn`) and goes on beside it.
template <typename Listing>
class PieceQueue {
 public:
  // One piece of the text: its bounds, its text, parsed in place, and its children listed.
  struct Piece {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string text;
    std::unique_ptr<pugi::xml_document> xml = std::make_unique<pugi::xml_document>();
    Listing listed;
    std::exception_ptr failure;
    bool ready = false;
  };
  using InOrder = std::function<void(Piece&, const std::function<void()>& letNextIn)>;
  PieceQueue(const PieceQueue&) = delete;
  PieceQueue& operator=(const PieceQueue&) = delete;
  // `places` is a multiple of `threads`.
  PieceQueue(std::vector<std::pair<std::size_t, std::size_t>> bounds,
             std::function<void(Piece&)> parse, InOrder inOrder, unsigned int threads,
             std::size_t places)
      : bounds(std::move(bounds)),
        parse(std::move(parse)),
        inOrder(std::move(inOrder)),
        pieces(places) {
    workers.reserve(threads);
    try {
      for (unsigned int index = 0; index < threads; ++index)
        workers.emplace_back([this, index, threads] { work(index, threads); });
    } catch (const std::system_error&) {
      // Without all of its threads the reader parses every piece itself.
      stop();
      workers.clear();
      stopping = false;
    } catch (...) {
      stop();
      throw;
    }
  }
  ~PieceQueue() { stop(); }

  std::size_t size() const { return bounds.size(); }
  // The next piece in the order of the text, parsed; throws what its parse threw.
  Piece& next() {
    Piece& piece = pieces[taken % pieces.size()];
    if (workers.empty()) {
      run(taken);
    } else {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return piece.ready; });
    }
    if (piece.failure) std::rethrow_exception(piece.failure);
    return piece;
  }
  // Lets the first piece take its turn at inOrder: until then pieces are parsed, not indexed.
  void openTurns() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      turnsOpen = true;
    }
    changed.notify_all();
  }
  // The piece from next() is read: its place may take another.
  void done() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      pieces[taken % pieces.size()].ready = false;
      ++taken;
    }
    changed.notify_all();
  }

 private:
  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) worker.join();
  }
  void work(std::size_t first, std::size_t step) {
    for (std::size_t index = first; index < bounds.size(); index += step) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stopping || index < taken + pieces.size(); });
        if (stopping) return;
      }
      run(index);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        pieces[index % pieces.size()].ready = true;
      }
      changed.notify_all();
    }
  }
  void run(std::size_t index) {
    Piece& piece = pieces[index % pieces.size()];
    piece.start = bounds[index].first;
    piece.end = bounds[index].second;
    piece.failure = nullptr;
    try {
      parse(piece);
    } catch (...) {
      piece.failure = std::current_exception();
    }
    if (!awaitTurn(index)) return;
    bool letIn = false;
    const std::function<void()> letNextIn = [&] {
      if (letIn) return;
      letIn = true;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ++turn;
      }
      changed.notify_all();
    };
    // A piece that failed still lets the next in: every failure has the text parsed whole.
    if (!piece.failure) {
      try {
        inOrder(piece, letNextIn);
      } catch (...) {
        piece.failure = std::current_exception();
      }
    }
    letNextIn();
  }
  // False when the queue stops first.
  bool awaitTurn(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return stopping || (turnsOpen && turn == index); });
    return !stopping;
  }

  const std::vector<std::pair<std::size_t, std::size_t>> bounds;
  const std::function<void(Piece&)> parse;
  const InOrder inOrder;
  std::vector<Piece> pieces;
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  // The pieces the reader has read.
  std::size_t taken = 0;
  // The pieces that have had their turn at inOrder, or let the next one in.
  std::size_t turn = 0;
  bool turnsOpen = false;
};

}  // namespace grvhost

#endif
