#ifndef GRIVANE_HOST_GRAPHMEASURES_H
#define GRIVANE_HOST_GRAPHMEASURES_H

#include <functional>
#include <optional>
#include <string>

#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>

namespace grvhost {

// Called with the percentage done, for the measures whose igraph functions report it.
using MeasureProgress = std::function<void(double percent)>;

// Computes the measure of the measure table with igraph into `target`: a value for every node,
// and for every edge where the measure gives edges one (NaN otherwise). Community detection draws
// from igraph's generator, seeded with `seed` when given and from the clock otherwise. Returns
// false with the reason in `error`.
bool computeMeasure(const grv::Graph& graph, bool directed, const std::string& name,
                    std::optional<unsigned int> seed, grv::DoubleProperty& target,
                    std::string& error, const MeasureProgress& progress = MeasureProgress());

}  // namespace grvhost

#endif
