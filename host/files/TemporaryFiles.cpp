#include "TemporaryFiles.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace grvhost {

namespace {

// A command has a few outputs at a time; one slot each, with room to spare.
constexpr int slotCount = 32;
std::atomic<char*> slots[slotCount];
// The process that made the files: a child forked from it (to run a library apart) inherits the
// handler and the slots, and must not remove its parent's files when it is stopped or crashes.
std::atomic<pid_t> owner{0};
// Signals that stop the process from outside, handled unless the caller ignores them.
constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// Signals of a crash, handled only where nobody else handles them (a sanitizer's reports stay).
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

void removeRemembered() {
  if (getpid() != owner.load()) return;
  for (std::atomic<char*>& slot : slots)
    if (char* path = slot.load()) unlink(path);
}

// A library that ends the process with exit() leaves no temporary file either.
extern "C" void removeTemporaryFilesAtExit() { removeRemembered(); }

extern "C" void removeTemporaryFilesAndStop(int signalNumber) {
  removeRemembered();
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  sigaction(signalNumber, &original, nullptr);
  // Delivered, with its default action, once the handler returns and unblocks it.
  raise(signalNumber);
}

void installHandlers() {
  struct sigaction cleanup {};
  cleanup.sa_handler = removeTemporaryFilesAndStop;
  sigemptyset(&cleanup.sa_mask);
  for (const int signalNumber : stopSignals) sigaddset(&cleanup.sa_mask, signalNumber);
  for (const int signalNumber : stopSignals) {
    struct sigaction previous {};
    sigaction(signalNumber, nullptr, &previous);
    // A signal the caller chose to ignore (nohup, a shell's background job) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signalNumber, &cleanup, nullptr);
  }
  for (const int signalNumber : crashSignals) {
    struct sigaction previous {};
    sigaction(signalNumber, nullptr, &previous);
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
    sigaction(signalNumber, &cleanup, nullptr);
  }
  std::atexit(removeTemporaryFilesAtExit);
}

}  // namespace

int TemporaryFiles::remember(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, installHandlers);
  owner.store(getpid());
  char* copy = strdup(path.c_str());
  if (copy == nullptr) return -1;
  for (int slot = 0; slot < slotCount; ++slot) {
    char* empty = nullptr;
    if (slots[slot].compare_exchange_strong(empty, copy)) return slot;
  }
  std::free(copy);
  return -1;
}

void TemporaryFiles::forget(int slot) {
  if (slot < 0 || slot >= slotCount) return;
  std::free(slots[slot].exchange(nullptr));
}

}  // namespace grvhost
