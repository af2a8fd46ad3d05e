#ifndef GRIVANE_HOST_PAJEKREADER_H
#define GRIVANE_HOST_PAJEKREADER_H

#include <cstddef>
#include <string>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

// Reads a Pajek network (.net): `*Vertices N` with each vertex's number, label, coordinates
// (x, y, z), shape and parameters; `*Arcs` and `*Edges` with weights and parameters;
// `*Arcslist` and `*Edgeslist`. Nodes are named by their numbers; labels, coordinates and
// parameters become columns, numbers a double property where all of a column's values are
// numbers. A network with arcs is directed. On failure `error` names the file, the line and
// column, and what is wrong, and `document` is left as it was.
bool readPajekFile(const std::string& path, GraphDocument& document, std::string& error,
                   const ReadLimits& limits = ReadLimits());
// The same from memory; `displayName` stands for the file in messages.
bool readPajekBuffer(const char* data, std::size_t size, const std::string& displayName,
                     GraphDocument& document, std::string& error,
                     const ReadLimits& limits = ReadLimits());

}  // namespace grvhost

#endif
