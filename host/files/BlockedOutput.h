#ifndef GRIVANE_HOST_BLOCKEDOUTPUT_H
#define GRIVANE_HOST_BLOCKEDOUTPUT_H

#include <cstddef>
#include <cstdio>
#include <string>

namespace grvhost {

// Text a writer formats element by element, handed to its stream in large blocks rather than a
// call per value. A failed write is remembered with its reason, so that the end reports it once.
class BlockedOutput {
 public:
  BlockedOutput(std::FILE* stream, std::size_t blockBytes)
      : stream(stream), blockBytes(blockBytes) {}

  // The text not yet written; writers append to it.
  std::string text;

  void flushIfFull() {
    if (text.size() >= blockBytes) flush();
  }
  void flush();
  // Writes what is left and flushes the stream; false with "cannot write FORMAT: reason".
  bool finish(const char* format, std::string& error);

 private:
  std::FILE* stream;
  const std::size_t blockBytes;
  int failure = 0;  // the errno of the first failed write
};

}  // namespace grvhost

#endif
