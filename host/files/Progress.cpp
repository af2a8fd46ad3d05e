#include "Progress.h"

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace grvhost {

namespace {

// Below this many elements a step is over before a percentage could be read.
constexpr std::size_t largeStep = 100000;
// Inputs of this many bytes take a second or more to parse.
constexpr std::size_t largeInput = 32 << 20;

bool silenced = false;

bool standardErrorIsTerminal() { return !silenced && isatty(STDERR_FILENO) == 1; }

}  // namespace

Progress::Progress(std::string label, std::size_t total)
    : label(std::move(label)),
      total(total),
      shown(total >= largeStep && standardErrorIsTerminal()) {}

Progress::Progress(std::string label, std::size_t total, bool expectedLong)
    : label(std::move(label)),
      total(total),
      shown((expectedLong || total >= largeStep) && total > 0 && standardErrorIsTerminal()) {}

Progress::~Progress() {
  if (shown) std::fprintf(stderr, "\r%s: 100%%%s\n", label.c_str(), note.empty() ? "" : "\033[K");
}

void Progress::report(std::size_t done) {
  const std::size_t percent = done * 100 / total;
  if (note.empty())
    std::fprintf(stderr, "\r%s: %zu%%", label.c_str(), percent);
  else  // padded, so that a shorter note leaves nothing of a longer one
    std::fprintf(stderr, "\r%s: %zu%%, %-24s", label.c_str(), percent, note.c_str());
  std::fflush(stderr);
  nextReport = (percent + 1) * total / 100;
}

void Progress::silence() { silenced = true; }

void Progress::announceLarge(const std::string& message, std::size_t bytes) {
  if (bytes >= largeInput) announce(message);
}

void Progress::announce(const std::string& message) {
  if (standardErrorIsTerminal()) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace grvhost
