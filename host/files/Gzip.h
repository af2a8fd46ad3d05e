#ifndef GRIVANE_HOST_GZIP_H
#define GRIVANE_HOST_GZIP_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace grvhost {

// Whether the first bytes of a file are gzip's magic number.
bool isGzip(std::string_view head);
// Whether a file name ends in ".gz", in any letter case.
bool hasGzipSuffix(const std::string& path);
// The name without its ".gz".
std::string withoutGzipSuffix(const std::string& path);

// The most text that decompressing may make: half of the memory this process can still have
// (what the system has available, within the control group's and the address space's limits),
// the rest left to the graph the text describes. A few compressed bytes can stand for gigabytes.
std::size_t decompressionLimit();

// Decompresses gzip data, every member of it as gzip -d does, into at most `limit` bytes; false
// with a message naming `displayName` and what is wrong (a truncated or corrupt stream, trailing
// bytes, more text than the limit).
bool gunzip(std::string_view compressed, const std::string& displayName, std::string& text,
            std::string& error, std::size_t limit = decompressionLimit());

// A stream that compresses what is written to it into `target`: writers take it as any other
// stream, and finish() ends the gzip data. The target is not closed. `whole` keeps the text in an
// unnamed temporary file until finish(), for a writer that writes from another process (a child
// drawing a picture), which this process's compressor would never see.
class GzipOutput {
 public:
  GzipOutput(std::FILE* target, bool whole);
  GzipOutput(const GzipOutput&) = delete;
  GzipOutput& operator=(const GzipOutput&) = delete;
  ~GzipOutput();

  // Null when no stream could be made.
  std::FILE* stream() const { return front; }
  // Flushes and ends the compressed data; false with the system's reason when the target did not
  // take it all.
  bool finish(std::string& error);

 private:
  struct State;
  State* state;
  std::FILE* front = nullptr;
  bool whole;
};

}  // namespace grvhost

#endif
