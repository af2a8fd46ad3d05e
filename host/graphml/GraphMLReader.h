#ifndef GRIVANE_HOST_GRAPHMLREADER_H
#define GRIVANE_HOST_GRAPHMLREADER_H

#include <cstddef>
#include <string>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

// Reads a GraphML document: numeric keys (double, float, int, long) become double properties,
// string keys whose values are all #rrggbb or #rrggbbaa colour properties, and every other key is
// kept as text. Read as other tools read GraphML: an edge to an undeclared node adds the node, a
// key used on another kind of element than declared is taken there, nested graphs are
// flattened; each of these is one warning in `document.warnings`. Text that is not UTF-8, or
// values past `limits`, are errors. On failure `error` names the file and the line, and
// `document` is left as it was.
bool readGraphMLFile(const std::string& path, GraphDocument& document, std::string& error,
                     const ReadLimits& limits = ReadLimits());
// The same from memory; `displayName` stands for the file in messages.
bool readGraphMLBuffer(const char* data, std::size_t size, const std::string& displayName,
                       GraphDocument& document, std::string& error,
                       const ReadLimits& limits = ReadLimits());

}  // namespace grvhost

#endif
