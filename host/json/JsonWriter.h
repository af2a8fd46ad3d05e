#ifndef GRIVANE_HOST_JSONWRITER_H
#define GRIVANE_HOST_JSONWRITER_H

#include <cstdio>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// Writes the graph as JSON: in NetworkX's node-link form, or in Cytoscape's form when the document
// was read in it, for `writeJson`; in Cytoscape's always for `writeCytoscapeJson`. Every column
// is a member of its elements, each value with the JSON type it was read with (numbers as
// numbers, colours as "#rrggbbaa", true and false as booleans where the file had them), the
// members in the order the first element had them.
bool writeJson(const GraphDocument& document, std::FILE* stream, std::string& error);
bool writeCytoscapeJson(const GraphDocument& document, std::FILE* stream, std::string& error);

// What JSON cannot hold of the document, as one clause; empty when nothing is lost.
std::string jsonLosses(const GraphDocument& document);

}  // namespace grvhost

#endif
