#ifndef GRIVANE_HOST_IGRAPHGRAPH_H
#define GRIVANE_HOST_IGRAPHGRAPH_H

#include <optional>
#include <string>

#include <igraph.h>

#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>

#include "measures/GraphMeasures.h"
#include "measures/MeasureTable.h"

namespace grvhost {

// An igraph call that failed, with igraph's reason.
struct IgraphFailure {
  std::string message;
};

// Throws IgraphFailure with the reason igraph's error handler kept when `code` is an error.
void check(igraph_error_t code);

// Owners of igraph's structures, destroyed on every way out.
struct OwnedGraph {
  igraph_t graph;
  bool built = false;
  OwnedGraph() = default;
  OwnedGraph(const OwnedGraph&) = delete;
  OwnedGraph& operator=(const OwnedGraph&) = delete;
  ~OwnedGraph() {
    if (built) igraph_destroy(&graph);
  }
};
struct RealVector {
  igraph_vector_t vector;
  explicit RealVector(igraph_integer_t size = 0) { check(igraph_vector_init(&vector, size)); }
  RealVector(const RealVector&) = delete;
  RealVector& operator=(const RealVector&) = delete;
  ~RealVector() { igraph_vector_destroy(&vector); }
  double operator[](igraph_integer_t index) const { return VECTOR(vector)[index]; }
};
struct IntegerVector {
  igraph_vector_int_t vector;
  explicit IntegerVector(igraph_integer_t size = 0) {
    check(igraph_vector_int_init(&vector, size));
  }
  IntegerVector(const IntegerVector&) = delete;
  IntegerVector& operator=(const IntegerVector&) = delete;
  ~IntegerVector() { igraph_vector_int_destroy(&vector); }
  double operator[](igraph_integer_t index) const { return double(VECTOR(vector)[index]); }
};

// Vertex i of `igraph` is the i-th node of `graph`, edge j its j-th edge.
struct MeasureGraph {
  MeasureGraph(const grv::Graph& graph, bool directed, const MeasureSettings& settings,
               const MeasureWarning& warn);

  // igraph's weights of the edges, null when the measure counts every edge as one.
  const igraph_vector_t* weights() const { return edgeWeights ? &edgeWeights->vector : nullptr; }

  const grv::Graph& graph;
  bool directed;
  const MeasureSettings& settings;
  OwnedGraph igraph;
  std::optional<RealVector> edgeWeights;
  // Tells the user what they should know of the computation: a sample taken.
  const MeasureWarning& warn;
};

}  // namespace grvhost

#endif
