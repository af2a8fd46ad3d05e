#ifndef GRIVANE_HOST_DOTREADER_H
#define GRIVANE_HOST_DOTREADER_H

#include <cstddef>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// Reads a DOT graph with Graphviz: numeric attributes become double properties, attributes whose
// values are all #rrggbb or #rrggbbaa colour properties, the rest text. On failure `error` names
// the file and the line Graphviz reported, and `document` is left as it was.
bool readDotFile(const std::string& path, GraphDocument& document, std::string& error);
// The same from memory; `displayName` stands for the file in messages.
bool readDotBuffer(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error);

}  // namespace grvhost

#endif
