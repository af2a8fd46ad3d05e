#ifndef GRIVANE_HOST_DOTREADER_H
#define GRIVANE_HOST_DOTREADER_H

#include <cstddef>
#include <string>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

// Reads a DOT graph with Graphviz: numeric attributes become double properties, attributes whose
// values are all #rrggbb or #rrggbbaa colour properties, the rest text. Text in the character
// set the graph's charset names (latin1 and its aliases, or any iconv knows) is converted to
// UTF-8; without one it must be UTF-8. On failure `error` names the file and, where known, the
// line, and `document` is left as it was.
bool readDotFile(const std::string& path, GraphDocument& document, std::string& error,
                 const ReadLimits& limits = ReadLimits());
// The same from memory; `displayName` stands for the file in messages.
bool readDotBuffer(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error,
                   const ReadLimits& limits = ReadLimits());

}  // namespace grvhost

#endif
