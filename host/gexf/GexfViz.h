#ifndef GRIVANE_HOST_GEXFVIZ_H
#define GRIVANE_HOST_GEXFVIZ_H

#include <string_view>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "gexf/GexfColumns.h"
#include "xml/XmlSource.h"

namespace grvhost {

// A viz element of a node or an edge, `name` without its prefix: the colour, the position's
// axes, the size and the thickness as numbers, anything else (a shape, say) kept as written.
void readGexfViz(const XmlSource& source, GexfColumns& columns, const pugi::xml_node& viz,
                 std::string_view name, Domain domain, unsigned int id, GraphDocument& document);

}  // namespace grvhost

#endif
