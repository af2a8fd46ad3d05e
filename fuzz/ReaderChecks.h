#ifndef GRIVANE_FUZZ_READERCHECKS_H
#define GRIVANE_FUZZ_READERCHECKS_H

// What a graph reader must hold to, whatever its input: a failure is an error message naming the
// file and leaves the document as it was; a success gives a document whose parts agree, which the
// matching writer writes and the reader reads back with the same elements.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/GraphDocument.h"

namespace readerchecks {

const std::string displayName = "fuzzed-input";

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

inline void checkFailure(const grvhost::GraphDocument& document, const std::string& error) {
  if (error.rfind(displayName + ":", 0) != 0)
    fail("a failure whose message does not name the file: \"" + error + "\"");
  if (document.graph().numberOfNodes() != 0 || !document.nodeIds.empty() ||
      !document.columns(grvhost::Domain::Node).empty() ||
      !document.columns(grvhost::Domain::Edge).empty())
    fail("a failure that left a part of the graph in the document: " + error);
}

inline void checkColumns(const grvhost::GraphDocument& document, grvhost::Domain domain,
                         std::size_t count) {
  for (const grvhost::AttributeColumn& column : document.columns(domain))
    if (column.text.size() != count || column.present.size() != count)
      fail("column \"" + column.name + "\" holds " + std::to_string(column.text.size()) +
           " values for " + std::to_string(count) + " elements");
}

inline void checkConsistent(const grvhost::GraphDocument& document) {
  const grv::Graph& graph = document.graph();
  if (document.nodeIds.size() != graph.numberOfNodes())
    fail(std::to_string(document.nodeIds.size()) + " node names for " +
         std::to_string(graph.numberOfNodes()) + " nodes");
  if (!document.edgeIds.empty() && document.edgeIds.size() != graph.numberOfEdges())
    fail(std::to_string(document.edgeIds.size()) + " edge names for " +
         std::to_string(graph.numberOfEdges()) + " edges");
  for (const grv::edge e : graph.getEdgeVector())
    if (!graph.containsNode(graph.source(e)) || !graph.containsNode(graph.target(e)))
      fail("an edge whose end is no node of the graph");
  checkColumns(document, grvhost::Domain::Node, graph.numberOfNodes());
  checkColumns(document, grvhost::Domain::Edge, graph.numberOfEdges());
}

// Reads the input with READ, checks the outcome, writes a read document with WRITE and reads that
// back. A text that does not read back, or reads back with other elements, is a failure unless
// `libraryChangesToo` says that the library the writer is built on, writing the input's graph
// itself, does not keep it either.
// Says whether the input was read.
template <typename READ, typename WRITE, typename LIBRARY_CHANGES>
bool checkReader(const std::uint8_t* data, std::size_t size, READ read, WRITE write,
                 LIBRARY_CHANGES libraryChangesToo) {
  grvhost::GraphDocument document;
  std::string error;
  if (!read(reinterpret_cast<const char*>(data), size, document, error)) {
    checkFailure(document, error);
    return false;
  }
  if (!error.empty()) fail("a success with an error message: " + error);
  checkConsistent(document);

  char* written = nullptr;
  std::size_t writtenSize = 0;
  std::FILE* stream = open_memstream(&written, &writtenSize);
  if (stream == nullptr) fail("no memory stream");
  const bool wrote = write(document, stream, error);
  std::fclose(stream);
  const std::string text(written, writtenSize);
  std::free(written);
  if (!wrote) fail("a document read could not be written: " + error);

  grvhost::GraphDocument again;
  if (!read(text.data(), text.size(), again, error)) {
    if (libraryChangesToo(reinterpret_cast<const char*>(data), size)) return true;
    fail("what the writer wrote does not read back: " + error + "\n" + text);
  }
  if ((again.graph().numberOfNodes() != document.graph().numberOfNodes() ||
       again.graph().numberOfEdges() != document.graph().numberOfEdges()) &&
      !libraryChangesToo(reinterpret_cast<const char*>(data), size))
    fail("what the writer wrote reads back with other elements:\n" + text);
  return true;
}

template <typename READ, typename WRITE>
bool checkReader(const std::uint8_t* data, std::size_t size, READ read, WRITE write) {
  return checkReader(data, size, read, write, [](const char*, std::size_t) { return false; });
}

// What the writer writes of a document, whole.
template <typename WRITE>
std::string written(const grvhost::GraphDocument& document, WRITE write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) fail("no memory stream");
  std::string error;
  const bool wrote = write(document, stream, error);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  if (!wrote) fail("a document read could not be written: " + error);
  return text;
}

// For a format that keeps what it reads: what the writer wrote, read and written again, is the
// same text, so that no value, type or order moves in a round trip of the format's own.
template <typename READ, typename WRITE>
void checkFixedPoint(const std::uint8_t* data, std::size_t size, READ read, WRITE write) {
  grvhost::GraphDocument document;
  std::string error;
  if (!read(reinterpret_cast<const char*>(data), size, document, error)) return;
  const std::string once = written(document, write);
  grvhost::GraphDocument again;
  if (!read(once.data(), once.size(), again, error))
    fail("what the writer wrote does not read back: " + error + "\n" + once);
  const std::string twice = written(again, write);
  if (twice != once)
    fail("written, read and written again, the text changed:\n" + once + "\n---\n" + twice);
}

}  // namespace readerchecks

#endif
