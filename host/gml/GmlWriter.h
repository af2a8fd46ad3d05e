#ifndef GRIVANE_HOST_GMLWRITER_H
#define GRIVANE_HOST_GMLWRITER_H

#include <cstdio>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// Writes the document as GML: what a GML file held in the order it held it, lists included;
// numbers bare, text as strings; and the colour of the run also as `graphics [ fill "#rrggbb" ]`,
// the field Cytoscape, yEd and Gephi draw. Node ids that are no integers (from another format)
// become their index, the name going into `label` when there is no label.
bool writeGml(const GraphDocument& document, std::FILE* stream, std::string& error);

}  // namespace grvhost

#endif
