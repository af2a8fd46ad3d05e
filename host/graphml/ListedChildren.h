#ifndef GRIVANE_HOST_LISTEDCHILDREN_H
#define GRIVANE_HOST_LISTEDCHILDREN_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace grvhost {

// An element child of a graph as the reader takes it: what it is and, for a node or an edge, its
// names (the node's id, or the edge's source and target) with their hashes, listed ahead of the
// reading, by the thread that parsed the piece it is in.
struct Child {
  enum Kind : unsigned char { Node, Edge, Data, Hyperedge, Other };
  pugi::xml_node element;
  Kind kind = Other;
  // Whether a graph is nested in the node or edge.
  bool nestsGraph = false;
  // Whether its values are listed (Value); if not, they are read from the element.
  bool valuesListed = false;
  // A missing name has no data; it is refused when the element is read, in the order of the file.
  std::string_view names[2];
  std::uint64_t hashes[2] = {0, 0};
  const char* edgeId = "";
  // An edge has attributes besides id, source and target.
  bool otherAttributes = false;
  std::uint32_t firstValue = 0;
  std::uint32_t valueCount = 0;
  // In a piece whose names the listing thread took to the index (ListedChildren::indexed), what
  // it found there: for an edge its ends (UINT_MAX: not there yet), for a node the index it was
  // added with, or that its name was there already.
  bool duplicate = false;
  unsigned int ends[2] = {UINT_MAX, UINT_MAX};
};

// A <data> of a node or an edge, listed with its key and, for plain text, the text and the
// number it holds when its key is numeric.
struct Value {
  pugi::xml_node element;
  std::size_t key = 0;
  std::string_view text;
  bool plain = false;
  bool numberRead = false;
  double number = 0;
};

// Children of a graph listed for their reading, of the whole document or of one piece of it.
struct ListedChildren {
  std::vector<Child> children;
  std::vector<Value> values;
  std::size_t nodes = 0;
  std::size_t edges = 0;
  // The children's names are in the index, or looked up there (Child).
  bool indexed = false;
  void clear() {
    children.clear();
    values.clear();
    nodes = 0;
    edges = 0;
    indexed = false;
  }
};

}  // namespace grvhost

#endif
