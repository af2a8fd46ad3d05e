/*
 * Builds a cgraph graph from the document, writes it to the caller's stream and turns a failure
 * into one message, preferring Graphviz's own words to the system's.
 */
#include "DotWriter.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "graphviz/GraphvizMessages.h"

namespace grvhost {

bool writeDot(const GraphDocument& document, const ResultStyle* style, std::FILE* stream,
              std::string& error) {
  GraphvizMessages messages;
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(buildCgraph(document, style), &agclose);
  // Cleared so that a value left by an earlier call is not reported; if still 0, EIO stands in.
  errno = 0;
  if (agwrite(graph.get(), stream) != 0 || std::fflush(stream) != 0 || std::ferror(stream)) {
    const std::string reported = messages.errors();
    error = "cannot write DOT: " +
            (reported.empty() ? std::string(std::strerror(errno != 0 ? errno : EIO)) : reported);
    return false;
  }
  return true;
}

}  // namespace grvhost
