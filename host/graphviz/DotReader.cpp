#include "DotReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include <graphviz/cgraph.h>

#include "files/InputFile.h"
#include "files/MappedFile.h"
#include "files/Progress.h"
#include "graphviz/CgraphConversion.h"
#include "graphviz/GraphvizMessages.h"
#include "graphviz/TextEncoding.h"

// Graphviz's DOT scanner keeps its state from one read to the next: a file that ends inside an
// HTML-like string leaves it scanning HTML, and the next file then fails. libcgraph exports the
// scanner's reset, which its header does not declare.
extern "C" int aaglex_destroy(void);

namespace grvhost {

namespace {

using FileHandle = std::unique_ptr<FILE, int (*)(FILE*)>;
using GraphHandle = std::unique_ptr<Agraph_t, int (*)(Agraph_t*)>;

std::size_t lineAt(const char* data, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(data, data + offset, '\n'));
}

// The text as Graphviz reads it, a block at a time, so that a graph it refuses early is not read
// to its end. The text ends for Graphviz at a NUL byte: its lexer ends a name there in some places
// and not in others, so that what is read would not be written back, and such a file is not DOT.
struct DotText {
  const char* data;
  std::size_t size;
  std::size_t at = 0;
  bool nul = false;
};

ssize_t readDotText(void* cookie, char* buffer, std::size_t wanted) {
  DotText& text = *static_cast<DotText*>(cookie);
  if (text.nul) return 0;
  std::size_t count = std::min(wanted, text.size - text.at);
  if (const void* nul = std::memchr(text.data + text.at, '\0', count)) {
    count = static_cast<std::size_t>(static_cast<const char*>(nul) - (text.data + text.at));
    text.nul = true;
  }
  std::memcpy(buffer, text.data + text.at, count);
  text.at += count;
  return static_cast<ssize_t>(count);
}

// Graphviz's message without the file name it starts with, since ours comes first.
std::string withoutFileName(std::string message, const std::string& displayName) {
  const std::string prefix = displayName + ": ";
  if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
  return message;
}

bool refusedForNul(const DotText& text, const std::string& displayName, std::string& error) {
  if (!text.nul) return false;
  error = displayName + ": line " + std::to_string(lineAt(text.data, text.at)) + ": byte " +
          std::to_string(text.at + 1) + " is a NUL byte, which DOT text cannot hold";
  return true;
}

// Parses one DOT graph, or says why not.
GraphHandle parseDot(const char* data, std::size_t size, const std::string& displayName,
                     std::vector<std::string>& warnings, std::string& error) {
  GraphHandle none(nullptr, &agclose);
  DotText text{data, size};
  const cookie_io_functions_t functions{&readDotText, nullptr, nullptr, nullptr};
  FileHandle stream(fopencookie(&text, "r", functions), &std::fclose);
  if (!stream) {
    error = displayName + ": cannot read: " + std::strerror(errno);
    return none;
  }
  GraphvizMessages messages;
  aaglex_destroy();
  std::vector<char> name(displayName.begin(), displayName.end());
  name.push_back('\0');
  agsetfile(name.data());
  agreadline(1);
  declareGraphvizDefaults();
  GraphHandle graph(agread(stream.get(), nullptr), &agclose);
  if (refusedForNul(text, displayName, error)) return none;
  if (!graph) {
    const std::string reported = messages.errors();
    error = reported.empty()
                ? displayName + ": no graph in the file"
                : displayName + ": malformed DOT: " + withoutFileName(reported, displayName);
    return none;
  }
  if (agerrors() > 0) {
    error = displayName + ": malformed DOT: " + withoutFileName(messages.errors(), displayName);
    return none;
  }
  GraphHandle second(agread(stream.get(), nullptr), &agclose);
  if (refusedForNul(text, displayName, error)) return none;
  if (second || agerrors() > 0) {
    error = displayName + (second ? ": a second graph follows the first; only one is supported"
                                  : ": malformed DOT after the first graph: " +
                                        withoutFileName(messages.errors(), displayName));
    return none;
  }
  warnings = messages.warnings();
  return graph;
}

// "FILE: line N: " where the text first appears in the file, else "FILE: ".
std::string placeOf(const char* data, std::size_t size, const std::string& displayName,
                    const char* text) {
  const std::size_t length = std::min<std::size_t>(std::strlen(text), 64);
  const void* found = length == 0 ? nullptr : memmem(data, size, text, length);
  if (found == nullptr) return displayName + ": ";
  return displayName + ": line " +
         std::to_string(
             lineAt(data, static_cast<std::size_t>(static_cast<const char*>(found) - data))) +
         ": ";
}

struct Oversized {
  std::string what;
  const char* value = nullptr;
};

// The first name or attribute value of `object` longer than `limit` bytes.
bool findOversized(Agraph_t* root, void* object, int kind, const char* kindName, std::size_t limit,
                   Oversized& found) {
  const char* name = agnameof(object);
  if (name != nullptr && std::strlen(name) > limit) {
    found = {std::string("the name of a ") + kindName, name};
    return true;
  }
  for (Agsym_t* symbol = agnxtattr(root, kind, nullptr); symbol != nullptr;
       symbol = agnxtattr(root, kind, symbol)) {
    const char* value = agxget(object, symbol);
    if (value != nullptr && std::strlen(value) > limit) {
      found = {std::string("attribute ") + symbol->name + " of " + kindName + " \"" +
                   (name != nullptr ? std::string(name).substr(0, 64) : std::string()) + "\"",
               value};
      return true;
    }
  }
  return false;
}

bool findOversizedIn(Agraph_t* graph, std::size_t limit, Oversized& found) {
  Agraph_t* root = agroot(graph);
  if (findOversized(root, graph, AGRAPH, "graph", limit, found)) return true;
  for (Agraph_t* sub = agfstsubg(graph); sub != nullptr; sub = agnxtsubg(sub))
    if (findOversizedIn(sub, limit, found)) return true;
  if (graph != root) return false;
  for (Agnode_t* n = agfstnode(graph); n != nullptr; n = agnxtnode(graph, n)) {
    if (findOversized(root, n, AGNODE, "node", limit, found)) return true;
    for (Agedge_t* e = agfstout(graph, n); e != nullptr; e = agnxtout(graph, e))
      if (findOversized(root, e, AGEDGE, "edge", limit, found)) return true;
  }
  return false;
}

// The first subgraph nested deeper than `limit`, when there is one.
Agraph_t* tooDeep(Agraph_t* graph, std::size_t depth, std::size_t limit) {
  for (Agraph_t* sub = agfstsubg(graph); sub != nullptr; sub = agnxtsubg(sub)) {
    if (depth + 1 > limit) return sub;
    if (Agraph_t* found = tooDeep(sub, depth + 1, limit)) return found;
  }
  return nullptr;
}

bool withinLimits(Agraph_t* graph, const char* data, std::size_t size,
                  const std::string& displayName, const ReadLimits& limits, std::string& error) {
  Oversized oversized;
  if (limits.maxValueBytes != 0 && findOversizedIn(graph, limits.maxValueBytes, oversized)) {
    error = placeOf(data, size, displayName, oversized.value) + oversized.what + " is " +
            std::to_string(std::strlen(oversized.value)) + " bytes long, more than " +
            std::to_string(limits.maxValueBytes) +
            "; give --max-value-bytes N to allow more (0: no limit)";
    return false;
  }
  if (limits.maxDepth == 0) return true;
  if (Agraph_t* deep = tooDeep(graph, 0, limits.maxDepth)) {
    const char* name = agnameof(deep);
    const bool named = name != nullptr && name[0] != '%';
    const std::string place = named ? placeOf(data, size, displayName, name) : displayName + ": ";
    error = place + (named ? "subgraph \"" + std::string(name) + "\"" : std::string("a subgraph")) +
            " is nested more than " + std::to_string(limits.maxDepth) +
            " deep; give --max-depth N to allow more (0: no limit)";
    return false;
  }
  return true;
}

// How much of a text tells whether it starts as a DOT graph.
constexpr std::size_t headBytes = 64 << 10;

// Where the first token after blanks and comments starts, or npos when the head ends before it.
std::size_t firstToken(std::string_view head) {
  std::size_t at = 0;
  while (at < head.size()) {
    if (std::isspace(static_cast<unsigned char>(head[at]))) {
      ++at;
    } else if (head.compare(at, 2, "//") == 0 || head[at] == '#') {
      at = head.find('\n', at);
    } else if (head.compare(at, 2, "/*") == 0) {
      at = head.find("*/", at + 2);
      if (at != std::string_view::npos) at += 2;
    } else {
      return at;
    }
  }
  return std::string_view::npos;
}

// A graph starts with one of DOT's keywords, in any case. A word that runs to the end of the head
// could still be one.
bool startsAsDot(std::string_view head, std::size_t at) {
  std::size_t end = at;
  while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) ||
                               head[end] == '_' || (head[end] & 0x80) != 0))
    ++end;
  if (end == head.size()) return true;
  std::string word(head.substr(at, end - at));
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "strict" || word == "graph" || word == "digraph";
}

// A text that does not start as a DOT graph is refused from its start, `head` (`whole` when that
// is all of it), with Graphviz's own message: failing at the first token, Graphviz would read on
// to the end of the text. Of a longer text only the first line of the token is read: only a
// quoted or HTML string can reach beyond it, and a message on one names the line where it ends,
// so a text whose first token is one is left to the whole read. False when the head does not tell.
bool refusedByItsStart(std::string_view head, bool whole, const std::string& displayName,
                       std::string& error) {
  const std::size_t at = firstToken(head);
  if (at == std::string_view::npos || startsAsDot(head, at)) return false;
  if (!whole) {
    const std::size_t lineEnd = head.find('\n', at);
    if (head[at] == '"' || head[at] == '<' || lineEnd == std::string_view::npos) return false;
    head = head.substr(0, lineEnd + 1);
  }
  std::vector<std::string> warnings;
  std::string refusal;
  if (parseDot(head.data(), head.size(), displayName, warnings, refusal)) return false;
  error = refusal;
  return true;
}

// The same for a file, from its first bytes, before the rest is mapped or read.
bool refusedByItsHead(const std::string& path, std::string& error) {
  std::string head;
  std::string unreadable;  // the whole read says why
  if (!readFileHead(path, headBytes, head, unreadable)) return false;
  return refusedByItsStart(head, head.size() < headBytes, path, error);
}

}  // namespace

bool readDotBuffer(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error, const ReadLimits& limits) {
  if (size == 0) {
    error = displayName + ": no graph in the file";
    return false;
  }
  if (refusedByItsStart(std::string_view(data, std::min(size, headBytes)), size <= headBytes,
                        displayName, error))
    return false;
  Progress::announceLarge("parsing " + displayName, size);
  std::vector<std::string> warnings;
  GraphHandle graph = parseDot(data, size, displayName, warnings, error);
  if (!graph) return false;
  const char* declared = agget(graph.get(), const_cast<char*>("charset"));
  const std::string charset = declared != nullptr ? declared : "";
  std::string converted;
  std::size_t badOffset = 0;
  if (TextEncoding::isUtf8(charset)) {
    if (!TextEncoding::toUtf8(data, size, charset, false, converted, badOffset)) {
      error = displayName + ": line " + std::to_string(lineAt(data, badOffset)) +
              ": the text is not UTF-8; a file in another character set must name it with the "
              "graph attribute charset (charset=latin1)";
      return false;
    }
  } else {
    // Graphviz reads bytes; the document holds UTF-8, so the file is read again converted.
    if (!TextEncoding::isKnown(charset)) {
      error =
          displayName + ": charset \"" + charset + "\" is not a character set this system knows";
      return false;
    }
    if (!TextEncoding::toUtf8(data, size, charset, true, converted, badOffset)) {
      error = displayName + ": line " + std::to_string(lineAt(data, badOffset)) +
              ": the text is not " + charset + ", the charset the graph declares";
      return false;
    }
    graph = parseDot(converted.data(), converted.size(), displayName, warnings, error);
    if (!graph) return false;
    data = converted.data();
    size = converted.size();
    agsafeset(graph.get(), const_cast<char*>("charset"), const_cast<char*>("UTF-8"),
              const_cast<char*>(""));
  }
  if (!withinLimits(graph.get(), data, size, displayName, limits, error)) return false;
  GraphDocument read;
  readCgraph(graph.get(), read);
  read.warnings.insert(read.warnings.end(), warnings.begin(), warnings.end());
  document = std::move(read);
  return true;
}

bool readDotFile(const std::string& path, GraphDocument& document, std::string& error,
                 const ReadLimits& limits) {
  try {
    if (refusedByItsHead(path, error)) return false;
    {
      // Graphviz reads the mapped file itself: the text is never copied, and the pages it
      // does not reach are never read.
      MappedFile mapped(path);
      if (mapped.data != nullptr) {
        GraphDocument read;
        const bool done = readDotBuffer(mapped.data, mapped.size, path, read, error, limits);
        // Whatever was read of a file that changed meanwhile is not the file.
        if (mapped.changed()) {
          error = path + ": changed while it was read";
          return false;
        }
        if (done) document = std::move(read);
        return done;
      }
    }
    std::string contents;
    if (!readWholeFile(path, contents, error)) return false;
    return readDotBuffer(contents.data(), contents.size(), path, document, error, limits);
  } catch (const std::bad_alloc&) {
    error = path + ": not enough memory to read it";
    return false;
  }
}

}  // namespace grvhost
