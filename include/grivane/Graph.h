#ifndef GRIVANE_GRAPH_H
#define GRIVANE_GRAPH_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <grivane/CoreExport.h>
#include <grivane/Edge.h>
#include <grivane/Iterator.h>
#include <grivane/Node.h>

namespace grv {

class PropertyInterface;

// A directed graph. A root graph owns its elements; a subgraph holds a subset of its parent's
// elements under the same ids. Elements are kept in insertion order. Each graph has its own
// properties and sees those of its ancestors.
class GRIVANE_CORE_EXPORT Graph {
 public:
  Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  virtual ~Graph();

  // Elements. On a root graph these make new elements; on a subgraph addNode() and addEdge(s, t)
  // make them in the root and every graph between, and add(node)/add(edge) take an existing
  // element of the parent (an edge brings its ends along).
  node addNode();
  void addNodes(unsigned int count);
  edge addEdge(const node source, const node target);
  // One edge per pair of ends, in order, as addEdge(source, target) makes them; nothing is
  // added when an end is not a node of the graph.
  void addEdges(const std::vector<std::pair<node, node>>& ends);
  void addNode(const node n);
  void addEdge(const edge e);
  void reserveNodes(unsigned int count);
  void reserveEdges(unsigned int count);

  node source(const edge e) const { return getRoot()->edgeEnds[e.id].first; }
  node target(const edge e) const { return getRoot()->edgeEnds[e.id].second; }
  const std::pair<node, node>& ends(const edge e) const { return getRoot()->edgeEnds[e.id]; }

  virtual const std::vector<node>& getNodeVector() const { return nodes; }
  virtual const std::vector<edge>& getEdgeVector() const { return edges; }
  Iterator<node>* getNodeIterator() const { return new VectorIterator<node>(nodes); }
  Iterator<edge>* getEdgeIterator() const { return new VectorIterator<edge>(edges); }
  unsigned int numberOfNodes() const { return nodes.size(); }
  unsigned int numberOfEdges() const { return edges.size(); }

  bool containsNode(const node n) const;
  bool containsEdge(const edge e) const;
  bool isElement(const node n) const { return containsNode(n); }
  bool isElement(const edge e) const { return containsEdge(e); }

  // Subgraphs, owned by their parent.
  Graph* addSubGraph(const std::string& name = "");
  const std::vector<Graph*>& subGraphs() const { return children; }
  Graph* getSuperGraph() const { return parent; }
  Graph* getRoot() const { return parent == nullptr ? const_cast<Graph*>(this) : root; }
  const std::string& getName() const { return graphName; }
  void setName(const std::string& name) { graphName = name; }

  // Properties. hasProperty also sees the ancestors' properties; findProperty looks here first.
  bool hasProperty(const std::string& name) const;
  bool hasLocalProperty(const std::string& name) const;
  PropertyInterface* findProperty(const std::string& name) const;
  // The graph takes ownership; a name already held locally is refused (false, not taken).
  bool attachLocalProperty(const std::string& name, PropertyInterface* property);
  void delLocalProperty(const std::string& name);
  std::vector<std::string> getLocalProperties() const;
  // Local and inherited names, each once, in name order.
  std::vector<std::string> getProperties() const;

  // The property of that name and kind, made and attached here when the name is unknown; null
  // when the name belongs to a property of another kind.
  template <typename PropertyType>
  PropertyType* getProperty(const std::string& name);
  template <typename PropertyType>
  PropertyType* getLocalProperty(const std::string& name);

 private:
  Graph(Graph* parent, const std::string& name);
  void growMembership(std::vector<bool>& members, unsigned int id);

  Graph* parent;
  Graph* root;
  std::string graphName;
  std::vector<node> nodes;
  std::vector<edge> edges;
  // Root: the ends of every edge by id. Subgraphs: membership flags by id.
  std::vector<std::pair<node, node>> edgeEnds;
  std::vector<bool> nodeMembers;
  std::vector<bool> edgeMembers;
  std::vector<Graph*> children;
  std::map<std::string, std::unique_ptr<PropertyInterface>> properties;
};

}  // namespace grv

#include <grivane/cxx/Graph.cxx>

#endif
