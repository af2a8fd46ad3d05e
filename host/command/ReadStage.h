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
  // The format the graph is written in, empty when it is not written: what that format has no
  // place for is named in one warning line.
  std::string writtenFormat;
};

// Reads the input into `document` and prints its warnings, each naming the file. Throws a
// CommandFailure on bad input, a UsageError for a file of no format known.
void readInput(const ReadRequest& request, GraphDocument& document);

}  // namespace grvhost

#endif
