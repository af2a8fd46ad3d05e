#ifndef GRIVANE_TESTS_DOCUMENTTEXT_H
#define GRIVANE_TESTS_DOCUMENTTEXT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

// A format's text read into a document, expected to succeed, for the tests of its reader.
template <typename BufferReader>
grvhost::GraphDocument documentOf(BufferReader read, const std::string& text,
                                  const std::string& displayName) {
  grvhost::GraphDocument document;
  std::string error;
  EXPECT_TRUE(read(text.data(), text.size(), displayName, document, error, grvhost::ReadLimits()))
      << error;
  return document;
}

// What a format's writer makes of a document, expected to succeed.
template <typename Writer>
std::string textOf(Writer write, const grvhost::GraphDocument& document) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  std::string error;
  EXPECT_TRUE(write(document, stream, error)) << error;
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

#endif
