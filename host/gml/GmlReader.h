#ifndef GRIVANE_HOST_GMLREADER_H
#define GRIVANE_HOST_GMLREADER_H

#include <cstddef>
#include <string>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

// Reads a GML graph: a node's `id` is its name, an edge's `source` and `target` name its ends;
// every other key of nodes and edges becomes a column, numbers (integers and reals) a double
// property when all of a key's values are numbers, strings text as the file typed them. Lists
// (`graphics [ ... ]`) and the entries around the graph are kept for the GML writer. On failure
// `error` names the file, the line and column, and what is wrong, and `document` is left as it
// was.
bool readGmlFile(const std::string& path, GraphDocument& document, std::string& error,
                 const ReadLimits& limits = ReadLimits());
// The same from memory; `displayName` stands for the file in messages.
bool readGmlBuffer(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error,
                   const ReadLimits& limits = ReadLimits());

}  // namespace grvhost

#endif
