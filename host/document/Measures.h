#ifndef GRIVANE_HOST_MEASURES_H
#define GRIVANE_HOST_MEASURES_H

#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>

namespace grvhost {

enum class DegreeKind { All, In, Out };

// Writes the degree of every node into `target`, and the mean of its ends' degrees into every
// edge. A self-loop counts twice in the degree, once in each of the others.
void computeDegree(const grv::Graph& graph, DegreeKind kind, grv::DoubleProperty& target);

}  // namespace grvhost

#endif
