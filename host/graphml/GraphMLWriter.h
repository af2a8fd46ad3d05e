#ifndef GRIVANE_HOST_GRAPHMLWRITER_H
#define GRIVANE_HOST_GRAPHMLWRITER_H

#include <cstdio>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// Writes the document as GraphML: keys read from a file as they were declared, numbers under
// their keys, each colour property as a string key of its name with #rrggbbaa values. False with
// a message when the stream cannot take it. The elements of a large document are formatted on up
// to eight threads (as many as there are cores) and written in order by the calling thread.
bool writeGraphML(const GraphDocument& document, std::FILE* stream, std::string& error);
// The same on `threads` threads; the bytes written are the same for any number.
bool writeGraphML(const GraphDocument& document, std::FILE* stream, std::string& error,
                  unsigned int threads);

}  // namespace grvhost

#endif
