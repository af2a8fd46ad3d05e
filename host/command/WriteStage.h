#ifndef GRIVANE_HOST_WRITESTAGE_H
#define GRIVANE_HOST_WRITESTAGE_H

#include <future>
#include <optional>
#include <string>

#include "command/FormatTable.h"
#include "command/RunStage.h"
#include "document/GraphDocument.h"
#include "document/NodeSizes.h"
#include "files/OutputTransaction.h"

namespace grvhost {

struct WriteRequest {
  std::string output;  // empty or "-": GraphML on standard output
  std::string legend;  // empty: none; "-": standard output
  // The file the graph was read from, named in pictures and messages.
  std::string input;
  std::string layout;  // a Graphviz layout engine for pictures; empty: chosen by size
  bool allowLocalFiles = false;
  std::string resultName;
  // The format --to names; empty: told by the output's name.
  std::string format;
};

// The output's format by its extension (before a ".gz", which compresses it); standard output
// ("-"), and a device, a FIFO or a descriptor file named without one (/dev/stdout, a named pipe),
// get GraphML. Null when none fits.
const FormatEntry* outputFormatOf(const std::string& path);

// The outputs of one run, opened before the input is read, so that a run that could not be
// written costs nothing and no output is replaced unless all can be. Standard output carries one
// thing: the legend when it goes there, else the graph.
class WriteStage {
 public:
  // Checks and opens every output; throws a CommandFailure naming the one that cannot be.
  explicit WriteStage(WriteRequest request);

  // Whether the graph is written as GraphML.
  bool writesGraphML() const;
  // The format the graph is written in; null when it is not written.
  const FormatEntry* graphFormat() const { return graphOutput ? format : nullptr; }
  // The graph's output when it is the one output, a GraphML file written as it is, so that it
  // can be written a piece at a time; null otherwise.
  std::FILE* streamedGraph() const;
  bool graphSynced() const { return graphOutput && outputs.synced(*graphOutput); }
  // Writes the graph and the legend of the run into the outputs' temporary files; throws a
  // CommandFailure naming the output that cannot be written.
  void write(const GraphDocument& document, const RunResult& run, const NodeSizes& sizes);
  // Syncs and renames the outputs into place on a thread of its own, so that the caller can free
  // the document meanwhile; the future tells whether all were, `error` why not.
  std::future<bool> commit(std::string& error);

 private:
  WriteRequest request;
  std::string graphPath;
  const FormatEntry* format;
  // The graph is written compressed with gzip: the output is named .gz.
  bool compressed;
  OutputTransaction outputs;
  std::optional<std::size_t> graphOutput;
  std::optional<std::size_t> legendOutput;
  // The node table of a format of two tables, beside the graph's output.
  std::optional<std::size_t> nodesOutput;
};

}  // namespace grvhost

#endif
