#ifndef GRIVANE_HOST_GRAPHMEASURES_H
#define GRIVANE_HOST_GRAPHMEASURES_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>

namespace grvhost {

// A measure that --measure computes, and what it gives the edges.
struct MeasureDescription {
  std::string name;
  std::string nodes;  // what a node gets
  std::string edges;  // what an edge gets; empty when the measure has no meaning for edges
};

// Every measure, in the order the documentation lists them.
const std::vector<MeasureDescription>& measureDescriptions();
// The measure of that name ("community:leiden" included), when there is one.
const MeasureDescription* findMeasure(const std::string& name);
// The names, comma-separated, for messages.
std::string measureNames();

// Called with the percentage done, for the measures whose igraph functions report it.
using MeasureProgress = std::function<void(double percent)>;

// Computes the measure with igraph into `target`: a value for every node, and for every edge
// where the measure gives edges one (NaN otherwise). Community detection draws from igraph's
// generator, seeded with `seed` when given and from the clock otherwise. Returns false with
// igraph's reason in `error`.
bool computeMeasure(const grv::Graph& graph, bool directed, const std::string& name,
                    std::optional<unsigned int> seed, grv::DoubleProperty& target,
                    std::string& error, const MeasureProgress& progress = MeasureProgress());

}  // namespace grvhost

#endif
