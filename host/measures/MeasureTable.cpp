#include "measures/MeasureTable.h"

#include "measures/IgraphMeasures.h"

namespace grvhost {

std::string MeasureEntry::readmeRow() const {
  return "| `" + name + "` | " + nodesGet + (needsDirected ? " (directed graphs only)" : "") +
         " | " + (givesEdges() ? edgesGet : std::string("refused")) + " |";
}

const std::vector<MeasureEntry>& measureTable() {
  static const std::vector<MeasureEntry> table{
      {"degree", false, "the number of edge ends (a self-loop counts twice)",
       "the mean of their ends'", &degree},
      {"indegree", true, "the number of edges coming in", "the mean of their ends'", &inDegree},
      {"outdegree", true, "the number of edges going out", "the mean of their ends'", &outDegree},
      {"component", false, "the connected component (weak on directed graphs), from 0",
       "their ends'", &components},
      {"community", false, "the community by multilevel modularity optimisation (Louvain)", "",
       &louvainCommunities},
      {"community:leiden", false, "the community by the Leiden method, optimising modularity", "",
       &leidenCommunities},
      {"pagerank", false, "PageRank, damping 0.85", "", &pagerank},
      {"betweenness", false, "shortest paths through the node, not normalised", "edge betweenness",
       &betweenness},
      {"closeness", false, "one over the mean distance to the nodes reached", "", &closeness},
      {"coreness", false, "the k-core number", "", &coreness},
      {"clustering", false, "the local clustering coefficient, 0 below two neighbours", "",
       &clustering},
  };
  return table;
}

const MeasureEntry* findMeasure(const std::string& name) {
  for (const MeasureEntry& entry : measureTable())
    if (entry.name == name) return &entry;
  return nullptr;
}

std::string measureNames() {
  std::string names;
  for (const MeasureEntry& entry : measureTable())
    names += (names.empty() ? "" : ", ") + entry.name;
  return names;
}

std::string measuresGivingEdges() {
  std::vector<std::string> names;
  for (const MeasureEntry& entry : measureTable())
    if (entry.givesEdges()) names.push_back(entry.name);
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k)
    text += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
  return text;
}

}  // namespace grvhost
