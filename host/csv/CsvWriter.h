#ifndef GRIVANE_HOST_CSVWRITER_H
#define GRIVANE_HOST_CSVWRITER_H

#include <cstdio>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// Writes the edges as a CSV table (the ends' node ids and every edge column, a header first), in
// the separator and the column order the document was read with; a field is quoted only where
// RFC 4180 needs it. An element without a value of a column has an empty field.
bool writeCsvEdges(const GraphDocument& document, std::FILE* stream, std::string& error);
// The nodes as a CSV table: the id and every node column, the run's colour among them.
bool writeCsvNodes(const GraphDocument& document, std::FILE* stream, std::string& error);

// What a CSV table cannot hold of the document, as one clause ("3 graph attributes"), empty
// when nothing is lost.
std::string csvLosses(const GraphDocument& document);

}  // namespace grvhost

#endif
