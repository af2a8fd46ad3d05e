#ifndef GRIVANE_HOST_READSTAGE_H
#define GRIVANE_HOST_READSTAGE_H

#include <string>

#include "command/FormatTable.h"
#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

struct ReadRequest {
  std::string path;
  ReadLimits limits;
  // The graph is written as GraphML, which has no place for DOT's subgraphs.
  bool writtenAsGraphML = false;
  // The format --from names; null: told by the name or the content.
  const FormatEntry* format = nullptr;
  // The node table read with a format of two tables (--nodes); empty: none.
  std::string nodesPath;
  // The format the graph is written in, whose losses are said; null when it is not written.
  const FormatEntry* writtenAs = nullptr;
};

// Reads the input into `document` and prints its warnings, each naming the file. Throws a
// CommandFailure on bad input, a UsageError for a file of no format known.
void readInput(const ReadRequest& request, GraphDocument& document);

}  // namespace grvhost

#endif
