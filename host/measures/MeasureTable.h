#ifndef GRIVANE_HOST_MEASURETABLE_H
#define GRIVANE_HOST_MEASURETABLE_H

#include <string>
#include <vector>

#include <grivane/DoubleProperty.h>

namespace grvhost {

// The graph as a measure's computation sees it: the framework's graph and igraph's copy of it.
struct MeasureGraph;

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
  // Stores a value for every node, and for every edge (NaN where the measure gives edges none).
  void (*compute)(const MeasureGraph& graph, grv::DoubleProperty& target) = nullptr;

  bool givesEdges() const { return !edgesGet.empty(); }
  // The entry's row of the README's table of measures.
  std::string readmeRow() const;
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
