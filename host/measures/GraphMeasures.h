#ifndef GRIVANE_HOST_GRAPHMEASURES_H
#define GRIVANE_HOST_GRAPHMEASURES_H

#include <functional>
#include <optional>
#include <string>

#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>

#include "measures/MeasureTable.h"

namespace grvhost {

// Called with the percentage done, for the measures whose igraph functions report it.
using MeasureProgress = std::function<void(double percent)>;
// Called with a line the user should hear before the computation goes on: a sample taken.
using MeasureWarning = std::function<void(const std::string& warning)>;

// Computes the measure of the measure table with igraph into `target`: a value for every node
// and, when the settings colour edges, for every edge (NaN where the measure gives edges none).
// Returns false with the reason in `error`.
bool computeMeasure(const grv::Graph& graph, bool directed, const std::string& name,
                    const MeasureSettings& settings, grv::DoubleProperty& target,
                    std::string& error, const MeasureWarning& warn = MeasureWarning(),
                    const MeasureProgress& progress = MeasureProgress());

}  // namespace grvhost

#endif
