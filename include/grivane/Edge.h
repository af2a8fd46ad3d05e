#ifndef GRIVANE_EDGE_H
#define GRIVANE_EDGE_H

#include <climits>
#include <functional>

namespace grv {

// An edge handle; `id` is also the index of the edge's values in every property.
struct edge {
  unsigned int id;
  constexpr edge() : id(UINT_MAX) {}
  constexpr explicit edge(unsigned int edgeId) : id(edgeId) {}
  bool isValid() const { return id != UINT_MAX; }
  bool operator==(const edge other) const { return id == other.id; }
  bool operator!=(const edge other) const { return id != other.id; }
  bool operator<(const edge other) const { return id < other.id; }
};

}  // namespace grv

template <>
struct std::hash<grv::edge> {
  std::size_t operator()(const grv::edge e) const { return e.id; }
};

#endif
