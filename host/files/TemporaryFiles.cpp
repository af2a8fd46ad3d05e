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
constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void removeTemporaryFilesAndStop(int signalNumber) {
  for (std::atomic<char*>& slot : slots)
    if (char* path = slot.load()) unlink(path);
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
}

}  // namespace

int TemporaryFiles::remember(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, installHandlers);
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
