/*
 * Recognises gzip data and names, decompresses a whole text into memory under a limit, and
 * compresses output on its way to a stream. decompressionLimit derives a limit from the memory
 * available, and gunzip grows its buffer no further than the one it is given. In GzipOutput, plain
 * text enters through `front`, which either feeds State::write directly or is a temporary file
 * compressed in finish(). finish() has to be called for a complete result, since only it ends the
 * gzip data; the destructor just releases what is held.
 */
#include "files/Gzip.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace grvhost {

bool isGzip(std::string_view head) {
  return head.size() >= 2 && head.compare(0, 2, "\x1f\x8b") == 0;
}

bool hasGzipSuffix(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // At least one character must stand before the suffix: "a.gz" counts, a file named ".gz" does
  // not.
  if (path.size() - start < 4) return false;
  std::string suffix = path.substr(path.size() - 3);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return suffix == ".gz";
}

std::string withoutGzipSuffix(const std::string& path) {
  return hasGzipSuffix(path) ? path.substr(0, path.size() - 3) : path;
}

namespace {

// A number of bytes from the first line of a file of the system's, or SIZE_MAX.
std::size_t bytesIn(const char* path, const char* label) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // Without a label the first line is taken.
    if (label != nullptr && line.rfind(label, 0) != 0) continue;
    const std::size_t start = line.find_first_of("0123456789");
    // A line without digits, such as the "max" of a cgroup without a limit, reads as SIZE_MAX.
    if (start == std::string::npos) break;
    const std::size_t number = std::strtoull(line.c_str() + start, nullptr, 10);
    // /proc/meminfo counts kilobytes.
    return line.find(" kB") != std::string::npos ? number * 1024 : number;
  }
  return SIZE_MAX;
}

std::string shownBytes(std::size_t bytes) {
  // Decimal units: 999999 stays in bytes, 1500000 becomes "1.5 MB".
  if (bytes < 1000000) return std::to_string(bytes) + " bytes";
  char text[32];
  const bool giga = bytes >= 1000000000;
  std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / (giga ? 1e9 : 1e6),
                giga ? "GB" : "MB");
  return text;
}

}  // namespace

std::size_t decompressionLimit() {
  std::size_t available = bytesIn("/proc/meminfo", "MemAvailable:");
  if (available == SIZE_MAX)
    available = static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES)) *
                static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t group = bytesIn("/sys/fs/cgroup/memory.max", nullptr);
  const std::size_t used = bytesIn("/sys/fs/cgroup/memory.current", nullptr);
  // Usage can stand above the limit, and the unsigned difference would then wrap to a huge number;
  // it counts as 0 instead.
  if (group != SIZE_MAX && used != SIZE_MAX)
    available = std::min(available, group > used ? group - used : 0);
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
    available = std::min<std::size_t>(available, space.rlim_cur);
  // 8 GB available gives 4 GB. The floor of 1 MiB keeps small files readable when almost nothing
  // is free.
  return std::max<std::size_t>(available / 2, std::size_t(1) << 20);
}

bool gunzip(std::string_view compressed, const std::string& displayName, std::string& text,
            std::string& error, std::size_t limit) {
  z_stream stream{};
  // 16 + the largest window: gzip's header and trailer, not zlib's.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    error = displayName + ": cannot start decompressing";
    return false;
  }
  std::string out;
  // gzip's trailer holds the text's size (modulo 4 GiB): room for that at once, doubled as needed
  // for a larger text or one of several members.
  std::size_t expected = compressed.size() * 4;
  // A gzip header takes 10 bytes and the trailer 8, so anything shorter has no size to read.
  if (compressed.size() >= 18) {
    const auto* trailer =
        reinterpret_cast<const unsigned char*>(compressed.data()) + compressed.size() - 4;
    // The size is stored lowest byte first: 00 00 01 00 is 65536. The top byte is widened before
    // its shift, which could overflow an int.
    const std::size_t stated =
        trailer[0] | trailer[1] << 8 | trailer[2] << 16 | std::size_t(trailer[3]) << 24;
    // Deflate packs at most 1032 bytes into one: a larger size stated is not believed.
    expected = std::max(expected, std::min(stated, compressed.size() * 1032));
  }
  // 1000 compressed bytes ask for at least 4000, raised here to 65536; a stated size of 5000000 is
  // first cut to 1032000. The limit has the last word.
  out.resize(std::min(std::max<std::size_t>(expected, 1 << 16), limit));
  std::size_t produced = 0;
  std::size_t consumed = 0;
  int status = Z_OK;
  while (true) {
    // zlib counts in 32 bits, so input and room are handed over in pieces of at most 1 GiB. The
    // pointers are set anew from the totals on each turn, as a resize may move the buffer.
    const std::size_t chunk = std::min<std::size_t>(compressed.size() - consumed, 1u << 30);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
    stream.avail_in = static_cast<uInt>(chunk);
    if (produced == out.size()) {
      if (out.size() >= limit) {
        error = displayName + ": the gzip data decompresses to more than " + shownBytes(limit) +
                ", half the memory available; the graph read from it would need the rest";
        inflateEnd(&stream);
        return false;
      }
      out.resize(std::min(out.size() * 2, limit));
    }
    const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    // inflate lowers both counts by what it used, so the differences are the bytes read and
    // written.
    consumed += chunk - stream.avail_in;
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) {
      // Another member may follow, as `cat a.gz b.gz` makes; gzip -d reads them all.
      if (consumed == compressed.size()) break;
      // Anything but another member is refused, even padding with zeros.
      if (!isGzip(compressed.substr(consumed))) {
        error = displayName + ": " + std::to_string(compressed.size() - consumed) +
                " bytes after the end of the gzip data";
        inflateEnd(&stream);
        return false;
      }
      // The totals run on, so the next member's text is appended to the last one's.
      inflateReset(&stream);
      continue;
    }
    // No progress with all input used and room to spare means that the end is missing; empty input
    // stops here too. With no room left, the same status only asks for a larger buffer.
    if (status == Z_BUF_ERROR && consumed == compressed.size() && stream.avail_out != 0) {
      error = displayName + ": the gzip data ends too early (the file is truncated)";
      inflateEnd(&stream);
      return false;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      error = displayName + ": corrupt gzip data" +
              (stream.msg != nullptr ? std::string(": ") + stream.msg : std::string()) +
              " (at compressed byte " + std::to_string(consumed) + ")";
      inflateEnd(&stream);
      return false;
    }
  }
  inflateEnd(&stream);
  // Cuts off the unused room. `text` is assigned only on success, so a failure leaves the caller's
  // string alone.
  out.resize(produced);
  text = std::move(out);
  return true;
}

struct GzipOutput::State {
  std::FILE* target;
  z_stream stream{};
  std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 18);
  int systemError = 0;
  bool started = false;

  // Calls deflate until it leaves room in the buffer, since a full one may mean that more is
  // waiting. 600 KiB of output takes three passes through the 256 KiB buffer: 256, 256 and 88.
  bool pump(int flush) {
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      const std::size_t ready = buffer.size() - stream.avail_out;
      if (ready != 0 && std::fwrite(buffer.data(), 1, ready, target) != ready) {
        systemError = errno != 0 ? errno : EIO;
        return false;
      }
    } while (stream.avail_out == 0);
    return true;
  }

  static ssize_t write(void* cookie, const char* data, size_t size) {
    auto* state = static_cast<State*>(cookie);
    // After a failed write nothing more is compressed, and the first reason is kept for finish().
    if (state->systemError != 0) return -1;
    // zlib reads straight from the caller's bytes. That holds because pump() returns success only
    // when all of them are consumed, so no pointer to them is used later.
    state->stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    state->stream.avail_in = static_cast<uInt>(size);
    return state->pump(Z_NO_FLUSH) ? static_cast<ssize_t>(size) : -1;
  }
};

GzipOutput::GzipOutput(std::FILE* target, bool whole) : state(new State{target}), whole(whole) {
  // Level 6 as gzip's default; 16 + the window: a gzip header and trailer.
  if (deflateInit2(&state->stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return;
  state->started = true;
  if (whole) {
    // A temporary file can be rewound and read back, which the stream made below, with a write
    // function only, cannot.
    front = std::tmpfile();
    return;
  }
  cookie_io_functions_t functions{};
  functions.write = &State::write;
  front = fopencookie(state, "w", functions);
  // Gathers small writes into 256 KiB blocks, so that deflate is not called for each.
  if (front != nullptr) setvbuf(front, nullptr, _IOFBF, 1 << 18);
}

GzipOutput::~GzipOutput() {
  // Closed first, because closing may flush text into State::write, which still needs the
  // compressor and the state. The target is left open.
  if (front != nullptr) std::fclose(front);
  if (state->started) deflateEnd(&state->stream);
  delete state;
}

bool GzipOutput::finish(std::string& error) {
  // Pushes the text still buffered into the compressor, or into the temporary file when `whole` is
  // set.
  const bool flushed = front != nullptr && std::fflush(front) == 0;
  if (flushed && whole) {
    std::rewind(front);
    std::vector<char> chunk(1 << 18);
    std::size_t got = 0;
    while (state->systemError == 0 && (got = std::fread(chunk.data(), 1, chunk.size(), front)) > 0)
      State::write(state, chunk.data(), got);
    if (std::ferror(front)) state->systemError = errno != 0 ? errno : EIO;
  }
  if (flushed && state->systemError == 0) {
    // All input has been taken by now. Z_FINISH writes the last block and the trailer, so even an
    // empty text gives a complete gzip member.
    state->stream.avail_in = 0;
    state->pump(Z_FINISH);
  }
  errno = 0;
  if (flushed && state->systemError == 0 && std::fflush(state->target) != 0)
    state->systemError = errno != 0 ? errno : EIO;
  if (front == nullptr || !flushed || state->systemError != 0) {
    // Without a system error, as when the compressor could not start, only the general message is
    // left.
    error = state->systemError != 0 ? std::strerror(state->systemError)
                                    : "cannot write the compressed data";
    return false;
  }
  return true;
}

}  // namespace grvhost
