/*
 * Hands the gathered text to the stream and keeps the first error until finish() reports it.
 */
#include "files/BlockedOutput.h"

#include <cerrno>
#include <cstring>

namespace grvhost {

void BlockedOutput::flush() {
  // Cleared so that an older error is not taken for this write's.
  errno = 0;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size() &&
      failure == 0)
    failure = errno != 0 ? errno : EIO;
  // Dropped even after a failure, which keeps the buffer from growing.
  text.clear();
}

bool BlockedOutput::finish(const char* format, std::string& error) {
  flush();
  errno = 0;
  if (failure == 0 && std::fflush(stream) != 0) failure = errno != 0 ? errno : EIO;
  if (failure == 0 && std::ferror(stream)) failure = EIO;
  if (failure == 0) return true;
  error = std::string("cannot write ") + format + ": " + std::strerror(failure);
  return false;
}

}  // namespace grvhost
