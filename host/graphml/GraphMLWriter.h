#ifndef GRIVANE_HOST_GRAPHMLWRITER_H
#define GRIVANE_HOST_GRAPHMLWRITER_H

#include <cstdio>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// Writes the document as GraphML: keys read from a file as they were declared, numbers under
// their keys, each colour property as a string key of its name with #rrggbbaa values. False with
// a message when the stream cannot take it. The elements of a large document are formatted on
// several threads and written in order by the calling thread.
struct GraphMLWriting {
  // How many threads format the elements; 0 for as many as the process may use, at most eight. The
  // bytes written are the same for any number.
  unsigned int threads = 0;
  // Whether a regular file is sent to its disk as it grows: for a file synced once complete,
  // whose sync then waits only for the last part.
  bool startWriteback = false;
};
bool writeGraphML(const GraphDocument& document, std::FILE* stream, std::string& error,
                  const GraphMLWriting& how = {});

}  // namespace grvhost

#endif
