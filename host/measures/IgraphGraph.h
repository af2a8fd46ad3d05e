#ifndef GRIVANE_HOST_IGRAPHGRAPH_H
#define GRIVANE_HOST_IGRAPHGRAPH_H

#include <optional>
#include <string>
#include <vector>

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

struct RealMatrix {
  igraph_matrix_t matrix;
  RealMatrix() { check(igraph_matrix_init(&matrix, 0, 0)); }
  RealMatrix(const RealMatrix&) = delete;
  RealMatrix& operator=(const RealMatrix&) = delete;
  ~RealMatrix() { igraph_matrix_destroy(&matrix); }
};

// Vertex i of igraph's graph is the i-th node of `graph`. igraph's graph is built on first use,
// from the edges in the order of their ends, which igraph indexes several times faster than edges
// in the file's order; edgeOf maps igraph's edges back.
struct MeasureGraph {
  MeasureGraph(const grv::Graph& graph, bool directed, const MeasureSettings& settings,
               const MeasureWarning& warn);

  const igraph_t& igraphGraph() const;
  // The framework's edge that igraph's edge `index` stands for.
  grv::edge edgeOf(igraph_integer_t index) const;
  // igraph's weights of the edges, null when the measure counts every edge as one.
  const igraph_vector_t* weights() const;

  const grv::Graph& graph;
  bool directed;
  const MeasureSettings& settings;
  // Whether the measure takes the settings' edge weights.
  bool weighted = false;
  // Tells the user what they should know of the computation: a sample taken.
  const MeasureWarning& warn;

 private:
  void build() const;

  mutable OwnedGraph built;
  // The place in the graph's edge vector of each of igraph's edges.
  mutable std::vector<unsigned int> edgeOrder;
  mutable std::optional<RealVector> edgeWeights;
};

}  // namespace grvhost

#endif
