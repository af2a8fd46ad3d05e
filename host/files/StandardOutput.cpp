/*
 * Keeps the real standard output for the command's data: claim() moves it to a private descriptor
 * and points descriptor 1 at standard error; until that succeeds, stdout itself is used.
 */
#include "files/StandardOutput.h"

#include <fcntl.h>
#include <unistd.h>

namespace grvhost {

namespace {

std::FILE* claimed = nullptr;

}  // namespace

void StandardOutput::claim() {
  if (claimed != nullptr) return;
  // Text still buffered would otherwise come out on standard error.
  std::fflush(stdout);
  const int own = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (own < 0) return;
  std::FILE* stream = fdopen(own, "w");
  if (stream == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    if (stream != nullptr)
      std::fclose(stream);
    else
      close(own);
    return;
  }
  claimed = stream;
}

std::FILE* StandardOutput::stream() { return claimed != nullptr ? claimed : stdout; }

int StandardOutput::descriptor() { return claimed != nullptr ? fileno(claimed) : STDOUT_FILENO; }

}  // namespace grvhost
