#ifndef GRIVANE_NODE_H
#define GRIVANE_NODE_H

#include <climits>
#include <functional>

namespace grv {

// A node handle; `id` is also the index of the node's values in every property.
struct node {
  unsigned int id;
  constexpr node() : id(UINT_MAX) {}
  constexpr explicit node(unsigned int nodeId) : id(nodeId) {}
  bool isValid() const { return id != UINT_MAX; }
  bool operator==(const node other) const { return id == other.id; }
  bool operator!=(const node other) const { return id != other.id; }
  bool operator<(const node other) const { return id < other.id; }
};

}  // namespace grv

template <>
struct std::hash<grv::node> {
  std::size_t operator()(const grv::node n) const { return n.id; }
};

#endif
