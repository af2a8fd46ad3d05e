#include "MappedFile.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grvhost {

namespace {

// The mappings alive, one slot each: a command maps one file at a time.
constexpr int slotCount = 8;
std::atomic<std::uintptr_t> begins[slotCount];
std::atomic<std::uintptr_t> ends[slotCount];
std::atomic<bool> lost[slotCount];
std::uintptr_t pageSize = 4096;
struct sigaction previous {};

// Outside a mapping the signal is a crash, or was sent: what was there before handles it.
void passOn(int signalNumber, siginfo_t* info, void* context) {
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signalNumber, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signalNumber);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signalNumber, &fallback, nullptr);
  // A fault comes again when the handler returns; a sent signal is sent again.
  if (info->si_code <= 0) raise(signalNumber);
}

extern "C" void replaceLostPage(int signalNumber, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (int slot = 0; slot < slotCount; ++slot) {
    const std::uintptr_t begin = begins[slot].load();
    if (begin == 0 || at < begin || at >= ends[slot].load()) continue;
    // mmap is a plain system call on Linux, safe here; the page of zeros ends the fault.
    void* page = reinterpret_cast<void*>(at / pageSize * pageSize);
    if (mmap(page, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
             0) == MAP_FAILED)
      break;
    lost[slot].store(true);
    return;
  }
  passOn(signalNumber, info, context);
}

void installHandler() {
  pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  struct sigaction handler {};
  handler.sa_sigaction = replaceLostPage;
  handler.sa_flags = SA_SIGINFO;
  sigemptyset(&handler.sa_mask);
  sigaction(SIGBUS, &handler, &previous);
}

int remember(const char* data, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, installHandler);
  for (int slot = 0; slot < slotCount; ++slot) {
    if (begins[slot].load() != 0) continue;
    ends[slot].store(reinterpret_cast<std::uintptr_t>(data) + size);
    lost[slot].store(false);
    std::uintptr_t empty = 0;
    if (begins[slot].compare_exchange_strong(empty, reinterpret_cast<std::uintptr_t>(data)))
      return slot;
  }
  return -1;
}

}  // namespace

MappedFile::MappedFile(const std::string& path) {
  // Only regular files: opening a FIFO here would block, or take a writer's data twice.
  struct stat named {};
  if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
  descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return;
  // Private and writable, so that a parse in place changes only this process's copy of a page;
  // nothing is reserved for the pages it leaves alone.
  void* mapped = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_NORESERVE, descriptor, 0);
  if (mapped == MAP_FAILED) return;
  const int kept =
      remember(static_cast<const char*>(mapped), static_cast<std::size_t>(status.st_size));
  if (kept < 0) {
    // Without a slot a lost page could not be replaced.
    munmap(mapped, static_cast<std::size_t>(status.st_size));
    return;
  }
  slot = kept;
  data = static_cast<char*>(mapped);
  size = static_cast<std::size_t>(status.st_size);
  modified = status.st_mtim;
}

MappedFile::~MappedFile() {
  if (data != nullptr) {
    begins[slot].store(0);
    munmap(data, size);
  }
  if (descriptor >= 0) ::close(descriptor);
}

void MappedFile::release(std::size_t from, std::size_t to) const {
  const std::size_t page = static_cast<std::size_t>(pageSize);
  from = (from + page - 1) / page * page;
  to = to / page * page;
  if (from < to) madvise(data + from, to - from, MADV_DONTNEED);
}

bool MappedFile::changed() const {
  if (data == nullptr) return false;
  if (lost[slot].load()) return true;
  struct stat status {};
  return fstat(descriptor, &status) != 0 || static_cast<std::size_t>(status.st_size) != size ||
         status.st_mtim.tv_sec != modified.tv_sec || status.st_mtim.tv_nsec != modified.tv_nsec;
}

}  // namespace grvhost
