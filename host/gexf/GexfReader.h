#ifndef GRIVANE_HOST_GEXFREADER_H
#define GRIVANE_HOST_GEXFREADER_H

#include <cstddef>
#include <string>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

// Reads a GEXF document (1.1 to 1.3): declared attributes of numeric types become double
// properties, the others are kept as text with their declarations and defaults; viz:color
// becomes a colour property "color", viz:size, viz:thickness and viz:position numbers ("size",
// "thickness", "x", "y", "z"); the XML attributes of nodes and edges (label, weight, kind, type,
// start, ...) are columns of their names. Dynamic parts (spells, start and end, the values of a
// dynamic attribute) are kept as read, with one warning. On failure `error` names the file, the
// line and column, and what is wrong, and `document` is left as it was.
bool readGexfFile(const std::string& path, GraphDocument& document, std::string& error,
                  const ReadLimits& limits = ReadLimits());
// The same from memory; `displayName` stands for the file in messages.
bool readGexfBuffer(const char* data, std::size_t size, const std::string& displayName,
                    GraphDocument& document, std::string& error,
                    const ReadLimits& limits = ReadLimits());

}  // namespace grvhost

#endif
