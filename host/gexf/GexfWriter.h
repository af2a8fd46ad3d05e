#ifndef GRIVANE_HOST_GEXFWRITER_H
#define GRIVANE_HOST_GEXFWRITER_H

#include <cstdio>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// Writes the document as GEXF: what a GEXF file held as it was read (its version, declarations,
// XML attributes, viz elements and dynamic parts), other columns as declared attributes (numbers
// as double, colours and text as string), and the colour the run computed as each element's
// viz:color, so that Gephi shows it. A document from another format is written as GEXF 1.2,
// which NetworkX and Gephi read. False with a message when the stream cannot take it.
bool writeGexf(const GraphDocument& document, std::FILE* stream, std::string& error);

}  // namespace grvhost

#endif
