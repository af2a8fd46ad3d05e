// Gzip in and out: what is compressed decompresses to the same bytes, in a stream or whole, with
// every member of a file; a damaged file and a full disk are failures with their reason.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "files/Gzip.h"

namespace {

std::string compressed(const std::string& text, bool whole) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  {
    grvhost::GzipOutput out(memory, whole);
    // In pieces, as a writer writes.
    for (std::size_t at = 0; at < text.size(); at += 1000)
      std::fwrite(text.data() + at, 1, std::min<std::size_t>(1000, text.size() - at), out.stream());
    std::string error;
    EXPECT_TRUE(out.finish(error)) << error;
  }
  std::fclose(memory);
  std::string bytes(data, size);
  std::free(data);
  return bytes;
}

TEST(Gzip, WhatIsWrittenReadsBackTheSame) {
  std::string text;
  for (int k = 0; k < 200000; ++k) text += std::to_string(k * 7919 % 1000) + (k % 9 ? " " : "\n");
  for (const bool whole : {false, true}) {
    const std::string bytes = compressed(text, whole);
    EXPECT_TRUE(grvhost::isGzip(bytes));
    EXPECT_LT(bytes.size(), text.size() / 2);
    std::string back;
    std::string error;
    ASSERT_TRUE(grvhost::gunzip(bytes, "f.gz", back, error)) << error;
    EXPECT_EQ(back, text);
  }
  // `cat a.gz b.gz` is one file of two members.
  std::string back;
  std::string error;
  ASSERT_TRUE(
      grvhost::gunzip(compressed("a\n", false) + compressed("", true) + compressed("b\n", false),
                      "f.gz", back, error))
      << error;
  EXPECT_EQ(back, "a\nb\n");
}

TEST(Gzip, DamageIsNamedWithTheFile) {
  const std::string bytes = compressed(std::string(5000, 'x') + "tail", false);
  std::string corrupt = bytes;
  corrupt[12] = static_cast<char>(corrupt[12] ^ 0x55);
  const struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {bytes.substr(0, bytes.size() - 5), "f.gz: the gzip data ends too early"},
      {bytes + "\n", "f.gz: 1 bytes after the end of the gzip data"},
      {corrupt, "f.gz: corrupt gzip data"},
  };
  for (const auto& test : cases) {
    std::string text;
    std::string error;
    EXPECT_FALSE(grvhost::gunzip(test.bytes, "f.gz", text, error));
    EXPECT_EQ(error.rfind(test.message, 0), 0u) << error;
  }
}

// A few kilobytes can stand for gigabytes: the text may not grow past the limit, whatever the
// trailer states, and the limit is a share of the memory there is.
TEST(Gzip, DecompressionStopsAtTheLimit) {
  const std::string zeros(std::size_t(8) << 20, '\0');
  const std::string bomb = compressed(zeros, false);
  ASSERT_LT(bomb.size(), 64u << 10);
  std::string text;
  std::string error;
  EXPECT_FALSE(grvhost::gunzip(bomb, "bomb.gz", text, error, 1u << 20));
  EXPECT_EQ(error,
            "bomb.gz: the gzip data decompresses to more than 1.0 MB, half the memory available; "
            "the graph read from it would need the rest");
  // Two members of 8 MiB each: the limit holds across members.
  EXPECT_FALSE(grvhost::gunzip(bomb + bomb, "bomb.gz", text, error, 12u << 20));
  ASSERT_TRUE(grvhost::gunzip(bomb, "bomb.gz", text, error, zeros.size())) << error;
  EXPECT_EQ(text, zeros);
  const std::size_t physical = static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES)) *
                               static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  EXPECT_GE(grvhost::decompressionLimit(), std::size_t(1) << 20);
  EXPECT_LE(grvhost::decompressionLimit(), physical / 2);
}

TEST(Gzip, AFullDiskFailsTheOutput) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  for (const bool whole : {false, true}) {
    grvhost::GzipOutput out(full, whole);
    std::string text(1 << 20, 'y');
    for (char& c : text) c = static_cast<char>('a' + (&c - text.data()) * 2654435761u % 26);
    std::fwrite(text.data(), 1, text.size(), out.stream());
    std::string error;
    EXPECT_FALSE(out.finish(error));
    EXPECT_EQ(error, "No space left on device");
  }
  std::fclose(full);
}

}  // namespace
