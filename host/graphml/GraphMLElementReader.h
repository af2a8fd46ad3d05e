#ifndef GRIVANE_HOST_GRAPHMLELEMENTREADER_H
#define GRIVANE_HOST_GRAPHMLELEMENTREADER_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "graphml/KeyColumns.h"
#include "graphml/ListedChildren.h"
#include "xml/NameIndex.h"
#include "xml/XmlSource.h"

namespace grvhost {

// Thrown where reading in pieces does not hold: the text is then read whole.
struct BadCut {};

// Reads a GraphML document's elements into a document: the root, its keys (KeyColumns) and its
// graph, whose children come listed (ListedChildren) from the whole document or a piece at a
// time; the nodes' names in an index that threads may fill ahead of the reading.
class GraphMLElementReader {
 public:
  // A graph nested in a node or an edge, read once every child of the top graph is, with the
  // offset of the text its document was parsed from.
  struct NestedGraph {
    pugi::xml_node graph;
    std::size_t depth;
    std::size_t base;
  };

  explicit GraphMLElementReader(XmlSource& source) : source(source), keys(source) {}

  // The root's attributes, keys and data, and the graph's own attributes; returns the graph.
  pugi::xml_node readRoot(const pugi::xml_document& xml, GraphDocument& document);
  // The children of the top graph, with the graphs nested in its nodes and edges.
  void readChildren(const pugi::xml_node& parent, GraphDocument& document);
  // Lists `count` element children at most, from `from` on; returns the child after the last.
  // On any thread: the keys its values are looked up in are not changed once read.
  pugi::xml_node listChildren(pugi::xml_node from, std::size_t count, ListedChildren& listed) const;
  // Children of the top graph, of the whole document or of one piece of it; the graphs nested in
  // them are added to `nested`.
  void readListed(const ListedChildren& listed, std::vector<NestedGraph>& nested,
                  GraphDocument& document);
  // Depth first without recursion: a graph's nested graphs after its own children.
  void readNested(std::vector<NestedGraph>& nested, GraphDocument& document);
  // The listed children's names added to the index or looked up there, on the thread that
  // listed them, in its turn.
  void indexListed(ListedChildren& listed, const std::function<void()>& letNextIn);
  // Room for as many nodes and edges in the index and the document, before any is read.
  void reserve(GraphDocument& document, std::size_t nodes, std::size_t edges);
  void finish(GraphDocument& document);

 private:
  // An edge end that named no node declared before it, resolved once every node is known.
  struct LaterEnd {
    unsigned int edge;
    bool target;
    std::string name;
    std::size_t offset;
  };

  // What the reading takes from an element child of a graph, found on any thread; the values of
  // a node or an edge are added to `values`.
  Child listedChild(const pugi::xml_node& element, std::vector<Value>& values) const;
  // Names of the children from `first` to `last` in the index, fetched ahead of their lookups.
  void fetchNames(const std::vector<Child>& children, std::size_t first, std::size_t last) const;
  void readNode(const Child& node, const ListedChildren* listed, GraphDocument& document);
  void readEdge(const Child& edge, const ListedChildren* listed, GraphDocument& document);
  void keepEdgeAttributes(const pugi::xml_node& element, unsigned int id, GraphDocument& document);
  // The values of a node or an edge, listed or from the element.
  void readData(const Child& owner, const ListedChildren* listed, Domain domain, unsigned int id,
                GraphDocument& document);

  XmlSource& source;
  KeyColumns keys;
  NameIndex nodeById;
  // Held alone while the index grows, shared by threads adding nodes and looking edge ends up.
  std::shared_mutex indexInUse;
  // The nodes of the pieces that have had their turn, in the order of the text.
  unsigned int indexedNodes = 0;
  // The pieces adding their nodes to the index, which edge ends are looked up after.
  std::mutex insertsMutex;
  std::condition_variable insertsDone;
  std::size_t inserting = 0;
  std::vector<std::pair<grv::node, grv::node>> edgeEnds;
  std::vector<LaterEnd> laterEnds;
  Leniency undeclaredNodes;
  Leniency nestedGraphs;
};

}  // namespace grvhost

#endif
