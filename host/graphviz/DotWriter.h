#ifndef GRIVANE_HOST_DOTWRITER_H
#define GRIVANE_HOST_DOTWRITER_H

#include <cstdio>
#include <string>

#include "document/GraphDocument.h"
#include "graphviz/CgraphConversion.h"

namespace grvhost {

// Writes the document as DOT with Graphviz, every attribute under its own name; `style` (may be
// null) adds the result colour as Graphviz draws it.
bool writeDot(const GraphDocument& document, const ResultStyle* style, std::FILE* stream,
              std::string& error);

}  // namespace grvhost

#endif
