#ifndef GRIVANE_HOST_DOTFIELDS_H
#define GRIVANE_HOST_DOTFIELDS_H

#include <string>
#include <utility>
#include <vector>

namespace grvhost {

// What a DOT file says that other formats have no place for, kept in the document so that the
// DOT writer gives it back as it was read. Plain data: the graphviz wing fills and reads it.

// By element id, whether a value of one column is an HTML string (<...>); empty when none is.
struct DotColumnFields {
  std::vector<bool> html;
};

// A subgraph or cluster (`subgraph cluster_x { ... }`, `{ rank=same; a; b }`) with what it
// declares itself; its nodes' and edges' own values stay in the document's columns.
struct DotSubgraph {
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  std::string name;                 // empty: anonymous
  Attributes graphAttributes;       // those that differ from its parent's
  Attributes nodeDefaults;          // `node [...]` inside it
  Attributes edgeDefaults;          // `edge [...]` inside it
  std::vector<unsigned int> nodes;  // node ids
  std::vector<unsigned int> edges;  // edge ids
  std::vector<DotSubgraph> subgraphs;
};

struct DotDocumentFields {
  // A strict graph: at most one edge between two nodes in each direction.
  bool strict = false;
  std::vector<DotSubgraph> subgraphs;
};

}  // namespace grvhost

#endif
