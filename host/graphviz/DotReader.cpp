#include "DotReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <graphviz/cgraph.h>

#include "files/InputFile.h"
#include "files/Progress.h"
#include "graphviz/CgraphConversion.h"
#include "graphviz/GraphvizMessages.h"

// Graphviz's DOT scanner keeps its state from one read to the next: a file that ends inside an
// HTML-like string leaves it scanning HTML, and the next file then fails. libcgraph exports the
// scanner's reset, which its header does not declare.
extern "C" int aaglex_destroy(void);

namespace grvhost {

namespace {

using FileHandle = std::unique_ptr<FILE, int (*)(FILE*)>;
using GraphHandle = std::unique_ptr<Agraph_t, int (*)(Agraph_t*)>;

// Graphviz's message without the file name it starts with, since ours comes first.
std::string withoutFileName(std::string message, const std::string& displayName) {
  const std::string prefix = displayName + ": ";
  if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
  return message;
}

bool readDotStream(FILE* stream, const std::string& displayName, GraphDocument& document,
                   std::string& error) {
  GraphvizMessages messages;
  aaglex_destroy();
  std::vector<char> name(displayName.begin(), displayName.end());
  name.push_back('\0');
  agsetfile(name.data());
  agreadline(1);
  declareGraphvizDefaults();
  GraphHandle graph(agread(stream, nullptr), &agclose);
  if (!graph) {
    const std::string reported = messages.errors();
    error = reported.empty()
                ? displayName + ": no graph in the file"
                : displayName + ": malformed DOT: " + withoutFileName(reported, displayName);
    return false;
  }
  if (agerrors() > 0) {
    error = displayName + ": malformed DOT: " + withoutFileName(messages.errors(), displayName);
    return false;
  }
  GraphHandle second(agread(stream, nullptr), &agclose);
  if (second || agerrors() > 0) {
    error = displayName + (second ? ": a second graph follows the first; only one is supported"
                                  : ": malformed DOT after the first graph: " +
                                        withoutFileName(messages.errors(), displayName));
    return false;
  }
  GraphDocument read;
  readCgraph(graph.get(), read);
  for (const std::string& warning : messages.warnings()) read.warnings.push_back(warning);
  document = std::move(read);
  return true;
}

}  // namespace

bool readDotBuffer(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error) {
  if (size == 0) {
    error = displayName + ": no graph in the file";
    return false;
  }
  FileHandle stream(fmemopen(const_cast<char*>(data), size, "r"), &std::fclose);
  if (!stream) {
    error = displayName + ": cannot read: " + std::strerror(errno);
    return false;
  }
  Progress::announceLarge("parsing " + displayName, size);
  return readDotStream(stream.get(), displayName, document, error);
}

bool readDotFile(const std::string& path, GraphDocument& document, std::string& error) {
  std::string contents;
  if (!readWholeFile(path, contents, error)) return false;
  return readDotBuffer(contents.data(), contents.size(), path, document, error);
}

}  // namespace grvhost
