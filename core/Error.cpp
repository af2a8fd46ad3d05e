/*
 * Chooses where error messages go: the stream set last, or std::cerr while that is null.
 */
#include <grivane/Error.h>

#include <atomic>
#include <iostream>

namespace grv {

namespace {
std::atomic<std::ostream*> redirected{nullptr};
}

std::ostream& error() {
  std::ostream* stream = redirected.load();
  return stream != nullptr ? *stream : std::cerr;
}

void setErrorStream(std::ostream* stream) { redirected.store(stream); }

}  // namespace grv
