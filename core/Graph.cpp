/*
 * Stores a tree of graphs in which the root hands out the ids and each subgraph holds a part of
 * its parent's elements. In the root an id is the position in `nodes` or `edges`, so membership is
 * one comparison; a subgraph keeps its own lists and a bit per id. An addition reaches the root
 * first and is recorded on the way back down, so a subgraph's element is in every ancestor too.
 * Properties are searched from the graph towards the root, and the nearest one wins.
 */
#include <grivane/Graph.h>

#include <climits>
#include <set>
#include <stdexcept>

#include <grivane/PropertyInterface.h>

namespace grv {

Graph::Graph() : parent(nullptr), root(this) {}

Graph::Graph(Graph* parent, const std::string& name)
    : parent(parent), root(parent->getRoot()), graphName(name) {}

Graph::~Graph() {
  // Subgraphs are owned here and go first, while this graph's own members still exist.
  for (Graph* child : children) delete child;
}

void Graph::growMembership(std::vector<bool>& members, unsigned int id) {
  // Widening before adding 1 keeps the largest id from wrapping to 0. Id 9 makes the vector 10
  // long, with the new places false.
  if (members.size() <= id) members.resize(std::size_t(id) + 1, false);
}

node Graph::addNode() {
  if (parent != nullptr) {
    const node n = parent->addNode();
    addNode(n);
    return n;
  }
  // The largest id marks "no element" in every value container.
  if (nodes.size() >= UINT_MAX - 1) throw std::length_error("graph: too many nodes");
  // The count before the insertion is the new id: after nodes 0, 1 and 2 comes 3.
  const node n(static_cast<unsigned int>(nodes.size()));
  nodes.push_back(n);
  return n;
}

void Graph::addNodes(unsigned int count) {
  reserveNodes(numberOfNodes() + count);
  for (unsigned int i = 0; i < count; ++i) addNode();
}

edge Graph::addEdge(const node src, const node tgt) {
  if (parent != nullptr) {
    const edge e = parent->addEdge(src, tgt);
    addEdge(e);
    return e;
  }
  if (!containsNode(src) || !containsNode(tgt))
    throw std::invalid_argument("graph: an edge end is not a node of the graph");
  if (edges.size() >= UINT_MAX - 1) throw std::length_error("graph: too many edges");
  const edge e(static_cast<unsigned int>(edges.size()));
  edgeEnds.emplace_back(src, tgt);
  edges.push_back(e);
  return e;
}

void Graph::addEdges(const std::vector<std::pair<node, node>>& ends) {
  if (parent != nullptr) {
    // Each edge has to be recorded at every level, so they go one at a time. If one is refused,
    // those before it stay.
    for (const auto& [source, target] : ends) addEdge(source, target);
    return;
  }
  // All ends are checked before anything is added, so one bad pair leaves the root unchanged.
  const std::size_t nodeCount = nodes.size();
  for (const auto& [source, target] : ends)
    if (source.id >= nodeCount || target.id >= nodeCount)
      throw std::invalid_argument("graph: an edge end is not a node of the graph");
  // Subtracting from the limit avoids a sum that could overflow.
  if (ends.size() >= UINT_MAX - 1 - edges.size()) throw std::length_error("graph: too many edges");
  // Room first, so that a failed allocation leaves both vectors as they were.
  edges.reserve(edges.size() + ends.size());
  // An edge's id is also its index in edgeEnds. With 5 edges and 3 new pairs, the loop below
  // appends the ids 5, 6 and 7.
  edgeEnds.insert(edgeEnds.end(), ends.begin(), ends.end());
  while (edges.size() < edgeEnds.size())
    edges.emplace_back(static_cast<unsigned int>(edges.size()));
}

void Graph::addNode(const node n) {
  if (containsNode(n)) return;
  if (parent == nullptr) throw std::invalid_argument("graph: unknown node");
  // The parent comes first: an unknown id throws at the root before any level has recorded it.
  parent->addNode(n);
  growMembership(nodeMembers, n.id);
  nodeMembers[n.id] = true;
  nodes.push_back(n);
}

void Graph::addEdge(const edge e) {
  if (containsEdge(e)) return;
  if (parent == nullptr) throw std::invalid_argument("graph: unknown edge");
  parent->addEdge(e);
  const std::pair<node, node>& both = ends(e);
  // Both ends enter before the edge does, so a subgraph never lists an edge without its nodes.
  addNode(both.first);
  addNode(both.second);
  growMembership(edgeMembers, e.id);
  edgeMembers[e.id] = true;
  edges.push_back(e);
}

void Graph::reserveNodes(unsigned int count) { nodes.reserve(count); }

void Graph::reserveEdges(unsigned int count) {
  edges.reserve(count);
  // Only the root stores the ends of edges.
  if (parent == nullptr) edgeEnds.reserve(count);
}

bool Graph::containsNode(const node n) const {
  if (parent == nullptr) return n.id < nodes.size();
  return n.id < nodeMembers.size() && nodeMembers[n.id];
}

bool Graph::containsEdge(const edge e) const {
  if (parent == nullptr) return e.id < edges.size();
  return e.id < edgeMembers.size() && edgeMembers[e.id];
}

Graph* Graph::addSubGraph(const std::string& name) {
  // With room made beforehand, push_back cannot throw and leak the new child.
  children.reserve(children.size() + 1);
  Graph* child = new Graph(this, name);
  children.push_back(child);
  return child;
}

bool Graph::hasLocalProperty(const std::string& name) const {
  return properties.find(name) != properties.end();
}

bool Graph::hasProperty(const std::string& name) const {
  for (const Graph* g = this; g != nullptr; g = g->parent)
    if (g->hasLocalProperty(name)) return true;
  return false;
}

PropertyInterface* Graph::findProperty(const std::string& name) const {
  for (const Graph* g = this; g != nullptr; g = g->parent) {
    const auto it = g->properties.find(name);
    if (it != g->properties.end()) return it->second.get();
  }
  return nullptr;
}

bool Graph::attachLocalProperty(const std::string& name, PropertyInterface* property) {
  const auto it = properties.lower_bound(name);
  if (it != properties.end() && it->first == name) return false;
  // The slot is made first, so that a failed insertion leaves the caller owning `property`.
  properties.emplace_hint(it, name, nullptr)->second.reset(property);
  return true;
}

// Only this graph's own property goes; an ancestor's property of the same name becomes visible
// again.
void Graph::delLocalProperty(const std::string& name) { properties.erase(name); }

std::vector<std::string> Graph::getLocalProperties() const {
  std::vector<std::string> names;
  names.reserve(properties.size());
  for (const auto& entry : properties) names.push_back(entry.first);
  return names;
}

std::vector<std::string> Graph::getProperties() const {
  // The set sorts the names and drops repeats of a name held at several levels.
  std::set<std::string> names;
  for (const Graph* g = this; g != nullptr; g = g->parent)
    for (const auto& entry : g->properties) names.insert(entry.first);
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace grv
