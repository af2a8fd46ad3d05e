#ifndef GRIVANE_HOST_GEXFCOLUMNS_H
#define GRIVANE_HOST_GEXFCOLUMNS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "xml/XmlSource.h"

namespace grvhost {

// Refuses the GEXF text at `node`, naming the file, the line and the column.
[[noreturn]] void failAtGexfNode(const XmlSource& source, const pugi::xml_node& node,
                                 const std::string& what);

// The columns a GEXF document's values go into: the declared attributes by their ids, the places
// (XML attributes, viz elements, kept markup) by their names in the file, and the numbers read
// until every element is read and the properties are made.
class GexfColumns {
 public:
  // A declared attribute: its id and the column its values go into.
  struct Declared {
    std::string id;
    std::size_t column;
    std::string type;
    bool dynamic;
  };

  GexfColumns(const XmlSource& source, Leniency& dynamicParts)
      : source(source),
        dynamicParts(dynamicParts),
        valueLimit(source.readLimits().maxValueBytes == 0 ? SIZE_MAX
                                                          : source.readLimits().maxValueBytes) {}

  // An <attributes> element: its declarations become columns.
  void declare(const pugi::xml_node& declarations, GraphDocument& document);
  // The declared attribute of that id, looked for first after the one found last; null if none.
  Declared* findDeclared(Domain domain, std::string_view id);
  // The column of a place by its name in the file, made when first met; its name is `preferred`
  // unless a column has that name already.
  std::size_t placedColumn(Domain domain, GexfPlace place, std::string_view xmlName,
                           std::string_view preferred, AttributeKind kind, GraphDocument& document);
  void setValue(Domain domain, std::size_t column, unsigned int id, std::string_view text,
                const pugi::xml_node& element, GraphDocument& document);
  void appendMarkup(Domain domain, std::size_t column, unsigned int id, std::string_view markup,
                    GraphDocument& document);
  // A declared attribute whose element has a second value, or values in time, from then on
  // keeps its values as markup.
  void keepAsMarkup(Domain domain, Declared& declared, GraphDocument& document);
  // The file holds `count` elements of the domain: room for as many values is made in each
  // column once.
  void expect(Domain domain, std::size_t count, GraphDocument& document);
  // Once every element is read: each column holds `count` values, and its property is made.
  void makeProperties(Domain domain, std::size_t count, GraphDocument& document);

 private:
  // What a column's values become once every element is read.
  struct Pending {
    std::vector<double> numbers;
  };
  // The columns of places by their names in the file: a few, looked up for every element.
  struct Placed {
    GexfPlace place;
    std::string xmlName;
    std::size_t column;
  };

  std::size_t addColumn(Domain domain, AttributeColumn column, GraphDocument& document);
  void makeRoom(Domain domain, std::size_t index, GraphDocument& document);

  const XmlSource& source;
  Leniency& dynamicParts;
  // The longest value taken without a look at the limits.
  const std::size_t valueLimit;
  std::vector<Declared> declared[2];
  std::size_t nextDeclared[2] = {0, 0};
  std::vector<Pending> pending[2];
  std::size_t expected[2] = {0, 0};
  std::vector<Placed> placed[2];
};

}  // namespace grvhost

#endif
