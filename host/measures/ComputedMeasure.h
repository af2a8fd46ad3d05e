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
  // The numeric edge attribute a weighted measure weighs edges by, "none" for none; empty:
  // "weight" when the edges have numbers of that name.
  std::string weight;
  // Betweenness from every source, however large the graph.
  bool exact = false;
};

// Checks that the graph can have the measure and makes its property, so that the plug-in finds
// it before it is computed. False with a message naming the measure (a directed-only measure of
// an undirected graph, an attribute of that name that holds no numbers) or the weight attribute.
bool prepareNamedMeasure(GraphDocument& document, const MeasureRequest& request,
                         std::string& error);

// Computes the measure into its property, on every node and, when the edges are coloured and
// the measure gives them values, every edge, and marks the columns computed; progress and an
// estimate on the terminal. `weightedBy` gets the attribute the edges were weighed by, empty
// when none. False with a message naming the measure when igraph fails.
bool computeNamedMeasure(GraphDocument& document, const MeasureRequest& request, bool forEdges,
                         std::string& weightedBy, std::string& error);

}  // namespace grvhost

#endif
