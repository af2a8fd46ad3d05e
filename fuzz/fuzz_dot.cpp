// The DOT reader on arbitrary input: no crash, no leak, every failure an error naming the file,
// and every document it reads written and read back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <graphviz/cgraph.h>

#include "ReaderChecks.h"
#include "graphviz/DotReader.h"
#include "graphviz/DotWriter.h"

// Graphviz's scanner's reset: exported by libcgraph, not declared in its header.
extern "C" int aaglex_destroy(void);

namespace {

// Whether Graphviz itself, writing the graph it reads from the text and reading that back, fails
// or ends with other nodes or edges: it writes an edge of nested anonymous subgraphs twice, for
// one, and an attribute name that only an HTML string can hold as a quoted string; no writer
// built on its own can keep what it does not.
bool graphvizChangesToo(const char* data, std::size_t size) {
  const std::string text(data, size);
  // The scanner keeps the file name and its state from the reader's last read: both start anew.
  static char fileName[] = "graphviz-round-trip";
  aaglex_destroy();
  agsetfile(fileName);
  Agraph_t* first = agmemread(text.c_str());
  if (first == nullptr) return false;
  char* written = nullptr;
  std::size_t writtenSize = 0;
  std::FILE* stream = open_memstream(&written, &writtenSize);
  const bool wrote = stream != nullptr && agwrite(first, stream) == 0;
  if (stream != nullptr) std::fclose(stream);
  aaglex_destroy();
  Agraph_t* second = wrote ? agmemread(written) : nullptr;
  const bool changed = second == nullptr || agnnodes(second) != agnnodes(first) ||
                       agnedges(second) != agnedges(first);
  if (second != nullptr) agclose(second);
  agclose(first);
  std::free(written);
  return changed;
}

// The file reader refuses a text that does not start as DOT from its first bytes, and from the
// first line of its first token when the file is longer than what it looks at: either way it must
// say what the reader of the whole text says, and read what that reads.
void checkFileReadsAsText(const std::string& text) {
  static const std::string path = [] {
    std::string name = (std::filesystem::temp_directory_path() / "fuzz-dot-XXXXXX").string();
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) readerchecks::fail("no temporary file");
    close(descriptor);
    std::atexit([] { std::remove(path.c_str()); });
    return name;
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  grvhost::GraphDocument fromFile;
  grvhost::GraphDocument fromText;
  std::string fileError;
  std::string textError;
  const bool fileRead = grvhost::readDotFile(path, fromFile, fileError);
  const bool textRead = grvhost::readDotBuffer(text.data(), text.size(), path, fromText, textError);
  // Graphviz names a node whose name starts with % by a count of its own, which goes on from one
  // read to the next: the counts of nodes and edges are compared, not the names.
  if (fileRead != textRead || fileError != textError ||
      fromFile.graph().numberOfNodes() != fromText.graph().numberOfNodes() ||
      fromFile.graph().numberOfEdges() != fromText.graph().numberOfEdges())
    readerchecks::fail("the file reader says \"" + fileError + "\" where the text's says \"" +
                       textError + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool read = readerchecks::checkReader(
      data, size,
      [](const char* text, std::size_t length, grvhost::GraphDocument& document,
         std::string& error) {
        return grvhost::readDotBuffer(text, length, readerchecks::displayName, document, error);
      },
      [](const grvhost::GraphDocument& document, std::FILE* stream, std::string& error) {
        return grvhost::writeDot(document, nullptr, stream, error);
      },
      graphvizChangesToo);
  // Only a refusal can come from the file reader's look at the start, which the text's reader
  // shares; the text again, longer than that look, is refused from the first line of its token.
  if (read) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkFileReadsAsText(text);
  checkFileReadsAsText(text + "\n" + std::string(std::size_t(1) << 16, ' '));
  return 0;
}
