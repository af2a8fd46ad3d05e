#ifndef GRIVANE_HOST_FILEFORMAT_H
#define GRIVANE_HOST_FILEFORMAT_H

#include <string>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

enum class FileFormat { GraphML, Dot, Svg, Png, Html, Unknown };

// The format a file name stands for, by its extension (in any letter case).
FileFormat formatOfPath(const std::string& path);

// Reads a GraphML (.graphml) or DOT (.dot, .gv) file within `limits`; false with a message
// naming the file.
bool readGraphFile(const std::string& path, GraphDocument& document, std::string& error,
                   const ReadLimits& limits);

}  // namespace grvhost

#endif
