#ifndef GRIVANE_HOST_DOTFIELDS_H
#define GRIVANE_HOST_DOTFIELDS_H

#include <vector>

namespace grvhost {

// What a DOT file says that other formats have no place for, kept in the document so that the
// DOT writer gives it back as it was read. Plain data: the graphviz wing fills and reads it.

// By element id, whether a value of one column is an HTML string (<...>); empty when none is.
struct DotColumnFields {
  std::vector<bool> html;
};

struct DotDocumentFields {
  // A strict graph: at most one edge between two nodes in each direction.
  bool strict = false;
};

}  // namespace grvhost

#endif
