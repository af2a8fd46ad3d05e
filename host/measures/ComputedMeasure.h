#ifndef GRIVANE_HOST_COMPUTEDMEASURE_H
#define GRIVANE_HOST_COMPUTEDMEASURE_H

#include <optional>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// A measure of the measure table to compute into a numeric property of the document.
struct MeasureRequest {
  std::string measure;
  // The property the plug-in reads its measure from unless told otherwise.
  std::string property;
  std::optional<unsigned int> seed;
};

// Computes the measure into the property, on every node and, where the measure gives them values,
// every edge, and marks the columns computed; progress on the terminal while igraph reports it.
// False with a message naming the measure when the graph cannot have it (a directed-only measure
// of an undirected graph, an attribute of that name that holds no numbers) or igraph fails.
bool computeNamedMeasure(GraphDocument& document, const MeasureRequest& request,
                         std::string& error);

}  // namespace grvhost

#endif
