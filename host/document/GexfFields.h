#ifndef GRIVANE_HOST_GEXFFIELDS_H
#define GRIVANE_HOST_GEXFFIELDS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace grvhost {

// What a GEXF file says that other formats have no place for, kept in the document so that the
// GEXF writer gives it back as it was read. Plain data: the gexf wing fills and reads it.

using GexfAttributes = std::vector<std::pair<std::string, std::string>>;

// Where a column's values sit on a GEXF node or edge.
enum class GexfPlace {
  None,       // not read from GEXF: written as a declared attribute
  Attribute,  // an <attvalue> of a declared attribute
  Xml,        // an XML attribute of the element itself (label, weight, kind, start, ...)
  VizColor,   // <viz:color>, the colour
  VizSize,    // <viz:size value>
  VizThickness,
  VizShape,
  VizX,  // <viz:position x y z>
  VizY,
  VizZ,
  Markup  // children kept as read: spells, or the <attvalue>s of a dynamic attribute
};

struct GexfColumnFields {
  GexfPlace place = GexfPlace::None;
  // For an attribute: the declaration's attributes (id, title, type) and children (default,
  // options) as markup, and the class it is declared in, by index.
  std::string attributeId;
  GexfAttributes declaration;
  std::string declarationMarkup;
  std::size_t declaredIn = 0;
  // For an XML attribute or a viz element: the name it has in the file.
  std::string xmlName;
  // For a colour: the alpha each element's value was read with, as written ("" for none).
  std::vector<std::string> alpha;
};

// One <attributes> element: its XML attributes (class, mode) as read.
struct GexfAttributeClass {
  GexfAttributes attributes;
  bool forEdges = false;
  // Children other than attribute declarations, as markup.
  std::string otherMarkup;
};

struct GexfDocumentFields {
  bool read = false;  // the document came from a GEXF file
  // The root element's attributes (version, namespaces), the children before the graph
  // (<meta>) and after it, as markup.
  GexfAttributes rootAttributes;
  std::string beforeGraph;
  std::string afterGraph;
  // The graph element's attributes (mode, defaultedgetype, timeformat, ...) as read.
  GexfAttributes graphAttributes;
  // Children of the graph other than attributes, nodes and edges, as markup.
  std::string graphOther;
  // The attributes of the <nodes> and <edges> elements (count, say).
  GexfAttributes nodesAttributes;
  GexfAttributes edgesAttributes;
  std::vector<GexfAttributeClass> classes;
  // The prefix the file binds to the viz namespace.
  std::string vizPrefix = "viz";
};

}  // namespace grvhost

#endif
