/*
 * Holds the list of measures as a table built on first use, and answers from it: an entry by its
 * name, the lists of names for messages, the README rows and the time estimates. The table is
 * constant once built and lives until the program ends, so references and pointers to its entries
 * stay valid.
 */
#include "measures/MeasureTable.h"

#include "measures/IgraphMeasures.h"

namespace grvhost {

// For `pagerank` this gives "| `pagerank` | PageRank, damping 0.85; weighted | refused |".
std::string MeasureEntry::readmeRow() const {
  return "| `" + name + "` | " + nodesGet + (needsDirected ? " (directed graphs only)" : "") +
         (weighted ? "; weighted" : "") + " | " +
         (givesEdges() ? edgesGet : std::string("refused")) + " |";
}

// Betweenness, at 120 nanoseconds, on 1e4 nodes and 1e5 edges comes to 120e-9 * 1e9 = 120 seconds.
double MeasureEntry::estimatedSeconds(double nodes, double edges) const {
  return nanoseconds * 1e-9 * (fromEveryNode ? nodes * edges : edges);
}

// The nanoseconds are about what igraph took here on random graphs of 2e4 to 1e6 nodes.
const std::vector<MeasureEntry>& measureTable() {
  // The rows are filled by position, in the order of MeasureEntry's fields. A row that stops after
  // the function is unweighted and has an estimate of 0 seconds.
  static const std::vector<MeasureEntry> table{
      {"degree", false, "the number of edge ends (a self-loop counts twice)",
       "the mean of their ends'", &degree},
      {"indegree", true, "the number of edges coming in", "the mean of their ends'", &inDegree},
      {"outdegree", true, "the number of edges going out", "the mean of their ends'", &outDegree},
      {"component", false, "the connected component (weak on directed graphs), from 0",
       "their ends'", &components},
      {"component:strong", true, "the strongly connected component, from 0",
       "their ends', none between two", &strongComponents},
      {"community", false, "the community, as `community:leiden` finds it", "", &leidenCommunities,
       true, 600},
      {"community:leiden", false,
       "the community by the Leiden method optimising modularity, two passes", "",
       &leidenCommunities, true, 8000},
      {"community:louvain", false, "the community by multilevel modularity optimisation (Louvain)",
       "", &louvainCommunities, true, 20000},
      {"pagerank", false, "PageRank, damping 0.85", "", &pagerank, true, 4000},
      {"betweenness", false, "shortest paths through the node, not normalised", "edge betweenness",
       &betweenness, true, 120, true},
      {"closeness", false, "one over the mean distance to the nodes reached", "", &closeness, true,
       16, true},
      {"eigenvector", false, "eigenvector centrality, the most central node 1", "", &eigenvector,
       false, 10000},
      {"hub", true, "the HITS hub score, the highest 1", "", &hubScore, false, 18000},
      {"authority", true, "the HITS authority score, the highest 1", "", &authorityScore, false,
       18000},
      {"coreness", false, "the k-core number", "", &coreness, false, 150},
      {"clustering", false, "the local clustering coefficient, 0 below two neighbours", "",
       &clustering, false, 500},
  };
  return table;
}

// The name must match exactly, upper and lower case included; null when no entry has it.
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
  // The names are gathered first because the separator depends on which one is last. A single name
  // gets none, since k == 0 is tested before the " or ".
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k)
    text += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
  return text;
}

}  // namespace grvhost
