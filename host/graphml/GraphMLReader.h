#ifndef GRIVANE_HOST_GRAPHMLREADER_H
#define GRIVANE_HOST_GRAPHMLREADER_H

#include <cstddef>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// Reads a GraphML document: numeric keys (double, float, int, long) become double properties,
// string keys whose values are all #rrggbb or #rrggbbaa colour properties, and every other key is
// kept as text. On failure `error` names the file and the line, and `document` is left as it was.
bool readGraphMLFile(const std::string& path, GraphDocument& document, std::string& error);
// The same from memory; `displayName` stands for the file in messages.
bool readGraphMLBuffer(const char* data, std::size_t size, const std::string& displayName,
                       GraphDocument& document, std::string& error);

}  // namespace grvhost

#endif
