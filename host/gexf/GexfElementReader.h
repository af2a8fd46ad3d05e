#ifndef GRIVANE_HOST_GEXFELEMENTREADER_H
#define GRIVANE_HOST_GEXFELEMENTREADER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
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
  // A declared attribute: its id and the column its values go into.
  struct Declared {
    std::string id;
    std::size_t column;
    std::string type;
    bool dynamic;
  };
  // What a column's values become once every element is read.
  struct Pending {
    std::vector<double> numbers;
  };
  struct LaterEnd {
    unsigned int edge;
    bool target;
    std::string name;
    std::size_t offset;
  };

  [[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) const;
  void readGraph(const pugi::xml_node& graph, GraphDocument& document);
  void readClass(const pugi::xml_node& declarations, GraphDocument& document);
  void readNodes(const pugi::xml_node& nodes, GraphDocument& document);
  void readEdges(const pugi::xml_node& edges, GraphDocument& document);
  void readEdge(const pugi::xml_node& element, const std::string_view* names,
                const std::uint64_t* hashes, GraphDocument& document);
  void readElement(const pugi::xml_node& element, Domain domain, unsigned int id,
                   GraphDocument& document);
  void readAttvalues(const pugi::xml_node& attvalues, Domain domain, unsigned int id,
                     GraphDocument& document);
  void readViz(const pugi::xml_node& viz, std::string_view name, Domain domain, unsigned int id,
               GraphDocument& document);
  void readColour(const pugi::xml_node& viz, Domain domain, unsigned int id,
                  GraphDocument& document);
  // The column of a place (an XML attribute, a viz element, kept markup) by its name in the
  // file, made when first met; its name is `preferred` unless a column has that name already.
  std::size_t placedColumn(Domain domain, GexfPlace place, std::string_view xmlName,
                           const std::string& preferred, AttributeKind kind,
                           GraphDocument& document);
  std::size_t addColumn(Domain domain, AttributeColumn column, GraphDocument& document);
  void setValue(Domain domain, std::size_t column, unsigned int id, std::string_view text,
                const pugi::xml_node& element, GraphDocument& document);
  void appendMarkup(Domain domain, std::size_t column, unsigned int id, std::string_view markup,
                    GraphDocument& document);
  // A declared attribute whose element has a second value, or values in time, from then on
  // keeps its values as markup.
  void keepAsMarkup(Domain domain, Declared& declared, GraphDocument& document);
  void finish(GraphDocument& document);
  void makeProperties(Domain domain, GraphDocument& document);

  const XmlSource& source;
  std::vector<Declared> declared[2];
  std::size_t nextDeclared[2] = {0, 0};
  std::vector<Pending> pending[2];
  // How many nodes and edges the file holds: room for as many values is made in each column once.
  std::size_t expected[2] = {0, 0};
  void reserveColumns(Domain domain, GraphDocument& document);
  // The columns of places by their names in the file: a few, looked up for every element.
  struct Placed {
    GexfPlace place;
    std::string xmlName;
    std::size_t column;
  };
  std::vector<Placed> placed[2];
  NameIndex nodeById;
  std::vector<std::pair<grv::node, grv::node>> edgeEnds;
  std::vector<LaterEnd> laterEnds;
  std::string defaultEdgeType = "directed";
  Leniency dynamicParts;
  Leniency mixedEdges;
  Leniency undeclaredNodes;
};

}  // namespace grvhost

#endif
