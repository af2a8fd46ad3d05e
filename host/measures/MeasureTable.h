#ifndef GRIVANE_HOST_MEASURETABLE_H
#define GRIVANE_HOST_MEASURETABLE_H

#include <optional>
#include <string>
#include <vector>

#include <grivane/DoubleProperty.h>

namespace grvhost {

// The graph as a measure's computation sees it: the framework's graph and igraph's copy of it.
struct MeasureGraph;

// How a measure is computed, beyond the graph.
struct MeasureSettings {
  // Community detection draws from igraph's generator, seeded from the clock without one.
  std::optional<unsigned int> seed;
  // The weight of each edge, by its place in the graph's edge vector; empty: every edge weighs
  // one. Only the measures that take weights read them.
  std::vector<double> edgeWeights;
  // Whether the edges are coloured: without, a measure stores values on the nodes alone.
  bool forEdges = true;
  // Betweenness and closeness from every source, however long it takes.
  bool exact = false;
  // Betweenness and closeness from this many sources drawn at random, whatever the estimate.
  std::optional<long> sampledSources;
};

// One measure that --measure computes. Everything the command, its help, its errors, the README
// and the tests know of a measure comes from its entry.
struct MeasureEntry {
  std::string name;
  // Refused on an undirected graph.
  bool needsDirected = false;
  // What a node gets, as the README's table says it.
  std::string nodesGet;
  // What an edge gets, as the README's table says it; empty when edges get no value.
  std::string edgesGet;
  // Stores a value for every node and, when the edges are coloured, for every edge (NaN where
  // the measure gives edges none).
  void (*compute)(const MeasureGraph& graph, grv::DoubleProperty& target) = nullptr;
  // Uses the edges' weights when the graph has them.
  bool weighted = false;
  // Nanoseconds per edge on this machine's igraph, or per node and edge for a measure that
  // follows shortest paths from every node: the estimate shown before a long computation.
  double nanoseconds = 0;
  bool fromEveryNode = false;

  bool givesEdges() const { return !edgesGet.empty(); }
  // The entry's row of the README's table of measures.
  std::string readmeRow() const;
  // About how long igraph takes on a graph of that size.
  double estimatedSeconds(double nodes, double edges) const;
};

// Every measure, in the order the help and the README list them.
const std::vector<MeasureEntry>& measureTable();
// The measure of that name, when there is one.
const MeasureEntry* findMeasure(const std::string& name);
// The names, comma-separated, for messages and the help.
std::string measureNames();
// The names of the measures that give edges values, as "a, b or c".
std::string measuresGivingEdges();

}  // namespace grvhost

#endif
