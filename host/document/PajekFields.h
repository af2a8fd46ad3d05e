#ifndef GRIVANE_HOST_PAJEKFIELDS_H
#define GRIVANE_HOST_PAJEKFIELDS_H

#include <string>
#include <utility>
#include <vector>

namespace grvhost {

// What a Pajek file says that other formats have no place for, kept in the document so that the
// Pajek writer gives it back as it was read. Plain data: the pajek wing fills and reads it.

// The section an edge was listed in.
enum class PajekSection : unsigned char { Arcs, Edges, Arcslist, Edgeslist };

struct PajekDocumentFields {
  // By edge id; empty for a document read from another format.
  std::vector<PajekSection> sections;
  // The vertex keys (x, y, z, shape, then parameters) in the order the file first gave them.
  std::vector<std::string> vertexKeys;
  std::vector<std::string> edgeKeys;
  // A parameter whose key names a position of the line (a vertex's `label`, `x`, `y`, `z` or
  // `shape`, an edge's `weight`; NetworkX writes a text attribute of that name so) is kept in a
  // column of another name: the column's name, and the key it is written with.
  std::vector<std::pair<std::string, std::string>> vertexParameterColumns;
  std::vector<std::pair<std::string, std::string>> edgeParameterColumns;
  // `*Vertices N M`: the first M vertices are of the first mode of a two-mode network; 0 when
  // the network has one mode.
  unsigned long firstMode = 0;
};

}  // namespace grvhost

#endif
