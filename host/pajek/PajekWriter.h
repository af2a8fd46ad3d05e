#ifndef GRIVANE_HOST_PAJEKWRITER_H
#define GRIVANE_HOST_PAJEKWRITER_H

#include <cstdio>
#include <string>
#include <vector>

#include "document/GraphDocument.h"

namespace grvhost {

// Writes the document as a Pajek network: vertices numbered in node order with their labels
// (the node's name when it has no label), coordinates, shapes and parameters; edges in the
// sections they were read from (*Arcs or *Edges by the graph's direction otherwise), with their
// weights and parameters. The run's colour goes into `ic` of vertices and `c` of edges. Of the
// columns no Pajek file gave, only those named as Pajek's parameters are written.
bool writePajek(const GraphDocument& document, std::FILE* stream, std::string& error);

// The columns of `domain` the Pajek writer leaves out, in column order.
std::vector<std::string> pajekOmittedColumns(const GraphDocument& document, Domain domain);

}  // namespace grvhost

#endif
