#ifndef GRIVANE_HOST_GEXFELEMENTREADER_H
#define GRIVANE_HOST_GEXFELEMENTREADER_H

#include <cstdint>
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
  void readEdges(const pugi::xml_node& edges, GraphDocument& document);
  void readEdge(const pugi::xml_node& element, const std::string_view* names,
                const std::uint64_t* hashes, GraphDocument& document);
  void readElement(const pugi::xml_node& element, Domain domain, unsigned int id,
                   GraphDocument& document);
  void readAttvalues(const pugi::xml_node& attvalues, Domain domain, unsigned int id,
                     GraphDocument& document);
  void finish(GraphDocument& document);

  const XmlSource& source;
  Leniency dynamicParts;
  Leniency mixedEdges;
  Leniency undeclaredNodes;
  GexfColumns columns{source, dynamicParts};
  NameIndex nodeById;
  std::vector<std::pair<grv::node, grv::node>> edgeEnds;
  std::vector<LaterEnd> laterEnds;
  std::string defaultEdgeType = "directed";
};

}  // namespace grvhost

#endif
