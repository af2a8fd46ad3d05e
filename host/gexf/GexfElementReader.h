#ifndef GRIVANE_HOST_GEXFELEMENTREADER_H
#define GRIVANE_HOST_GEXFELEMENTREADER_H

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "gexf/GexfColumns.h"
#include "xml/NameIndex.h"
#include "xml/XmlSource.h"

namespace grvhost {

// Reads a parsed GEXF document into a graph document: the root and the graph, the attribute
// declarations, then every node and edge with their values. Throws ReadFailure.
class GexfElementReader {
 public:
  explicit GexfElementReader(const XmlSource& source) : source(source) {}

  void read(const pugi::xml_document& xml, GraphDocument& document);

  // A <nodes> or <edges> of the graph whose children were cut out of the text parsed: when the
  // graph's reading comes to it, it is taken as holding about `count` children, and `read` reads
  // them in its place, a run of siblings at a time (readNodeRun, readEdgeRun).
  struct CutChildren {
    pugi::xml_node element;
    std::size_t count;
    std::function<void()> read;
  };
  void cutOut(std::vector<CutChildren> cut) { cutChildren = std::move(cut); }
  // The children of the graph's <nodes> or <edges> from `first` on, as read there.
  void readNodeRun(pugi::xml_node first, GraphDocument& document);
  // The same in two steps: the nodes from `first` on added to the index with the indexes from
  // `next` on, on any thread while no other uses the index, then read. False, adding none, where
  // the reading would not take each alone (not a <node>, without an id, nesting nodes or edges);
  // throws a second node of an id as the reading does.
  bool indexNodes(pugi::xml_node first, unsigned int& next);
  void readIndexedNodeRun(pugi::xml_node first, GraphDocument& document);
  void readEdgeRun(pugi::xml_node first, GraphDocument& document);
  // What an edge's reading needs of its attributes, found in one pass, and the nodes its ends
  // name as the index holds them (UINT_MAX: not there).
  struct EdgeTags {
    pugi::xml_node element;
    pugi::xml_attribute ends[2];
    pugi::xml_attribute id;
    pugi::xml_attribute type;
    std::string_view names[2];
    std::uint64_t hashes[2] = {0, 0};
    // The other attributes with their names, as many as fit; `others` counts them all.
    std::pair<pugi::xml_attribute, std::string_view> other[6];
    std::size_t others = 0;
    unsigned int found[2] = {UINT_MAX, UINT_MAX};
  };
  // The same in two steps: the edges from `first` on listed with their ends looked up, on any
  // thread while no node is added, then read.
  void listEdges(pugi::xml_node first, std::vector<EdgeTags>& listed) const;
  void readListedEdges(const std::vector<EdgeTags>& listed, GraphDocument& document);

 private:
  struct LaterEnd {
    unsigned int edge;
    bool target;
    std::string name;
    std::size_t offset;
  };

  [[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) const {
    failAtGexfNode(source, node, what);
  }
  void readGraph(const pugi::xml_node& graph, GraphDocument& document);
  void readNodes(const pugi::xml_node& nodes, GraphDocument& document);
  // Its attributes, and room for `count` more nodes.
  void beginNodes(const pugi::xml_node& nodes, std::size_t count, GraphDocument& document);
  // The edges of the graph, or of a node (`ofGraph` false) read as the graph's.
  void readEdges(const pugi::xml_node& edges, bool ofGraph, GraphDocument& document);
  void beginEdges(const pugi::xml_node& edges, bool ofGraph, std::size_t count,
                  GraphDocument& document);
  // The cut out children of `element`, if they were, read in their place.
  bool readCut(const pugi::xml_node& element, bool nodes, GraphDocument& document);
  // A node, nested in `parent` unless that is UINT_MAX, and added to the index unless `indexed`;
  // its id.
  unsigned int readNode(const pugi::xml_node& element, const pugi::xml_attribute& name,
                        std::uint64_t hash, unsigned int parent, GraphDocument& document,
                        bool indexed = false);
  void readInnerNodes(unsigned int parent, GraphDocument& document);
  void keepParent(const pugi::xml_node& element, unsigned int id, unsigned int parent,
                  GraphDocument& document);
  // Up to `batch` edges from `next` on into `tags`, `next` moved past them; how many.
  std::size_t lookUpEdges(pugi::xml_node& next, EdgeTags* tags, std::size_t batch) const;
  void readEdge(const EdgeTags& edge, GraphDocument& document);
  void readElement(const pugi::xml_node& element, Domain domain, unsigned int id,
                   GraphDocument& document);
  // An XML attribute other than the id and the ends: a column of its name.
  void readAttribute(const pugi::xml_node& element, const pugi::xml_attribute& attribute,
                     std::string_view name, Domain domain, unsigned int id,
                     GraphDocument& document);
  void readChildren(const pugi::xml_node& element, Domain domain, unsigned int id,
                    GraphDocument& document);
  void readAttvalues(const pugi::xml_node& attvalues, Domain domain, unsigned int id,
                     GraphDocument& document);
  void finish(GraphDocument& document);

  const XmlSource& source;
  Leniency dynamicParts;
  Leniency mixedEdges;
  Leniency undeclaredNodes;
  // What a hierarchical graph's nesting says beyond each node's parent.
  Leniency hierarchy;
  // The <nodes> of the node being read, read after it.
  std::vector<pugi::xml_node> innerNodes;
  GexfColumns columns{source, dynamicParts};
  NameIndex nodeById;
  std::vector<std::pair<grv::node, grv::node>> edgeEnds;
  std::vector<LaterEnd> laterEnds;
  std::size_t expectedEdges = 0;
  std::string defaultEdgeType = "directed";
  std::vector<CutChildren> cutChildren;
};

}  // namespace grvhost

#endif
