// Gzip in and out: what is compressed decompresses to the same bytes, in a stream or whole, with
// every member of a file; a damaged file and a full disk are failures with their reason.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
