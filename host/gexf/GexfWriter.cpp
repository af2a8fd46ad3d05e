/*
 * Writes a graph document as GEXF, giving back what was read where it still holds and making up
 * the rest. writeGexf first sorts the columns of nodes and of edges into two DomainColumns, then
 * writes the text from top to bottom: root, graph, attribute classes, nodes, edges. The
 * declarations and the values that refer to them share the ids settled in that sorting, so it has
 * to come before both. Each node or edge goes through writeElement, which leaves its viz and
 * markup children to writeChildren. One string buffer is reused for the value texts of all
 * elements.
 */
#include "gexf/GexfWriter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include <grivane/ColorProperty.h>

#include "document/ColumnValues.h"
#include "xml/XmlOutput.h"

namespace grvhost {

namespace {

// Used for a document that was not read from GEXF, and as the base of the viz namespace when a
// root that was read has no xmlns.
const char* const gexfNamespace = "http://www.gexf.net/1.2draft";

// A column as it is written on each element.
struct Written {
  // Points into the document's own columns, so the document must outlive this and its columns must
  // stay where they are during the writing.
  const AttributeColumn* column;
  ColumnValues values;
  GexfPlace place;
  // The XML attribute's name, or the declared attribute's id.
  std::string name;
};

// The columns of one domain, by where they go on an element, with ids for the attributes that
// have none yet.
struct DomainColumns {
  std::vector<Written> xml;
  std::vector<Written> attributes;  // declared, including those kept as markup
  // Children in the order of their columns: kept markup, viz:color, position, size, thickness.
  std::vector<Written> children;
  // Null when there is no colour to write, or when the property found by name is not a colour
  // property.
  const grv::ColorProperty* colour = nullptr;
  const AttributeColumn* colourRead = nullptr;  // the viz:color read, when the run made none
  // Declared attributes that no class of the file holds: written in a class of their own.
  std::vector<std::size_t> undeclared;

  DomainColumns(const GraphDocument& document, Domain domain);
};

DomainColumns::DomainColumns(const GraphDocument& document, Domain domain) {
  // The ids already held are gathered from all columns before a new one is handed out; otherwise a
  // new id could be one that a later column holds.
  std::set<std::string> used;
  for (const AttributeColumn& column : document.columns(domain))
    if (!column.gexf.attributeId.empty()) used.insert(column.gexf.attributeId);
  unsigned int nextId = 0;
  // Counts up past the ids in use: with "0" and "2" taken, the calls return "1" and then "3". The
  // insert both tests an id and reserves it.
  const auto freeId = [&] {
    std::string id;
    do id = std::to_string(nextId++);
    while (!used.insert(id).second);
    return id;
  };
  const bool edges = domain == Domain::Edge;
  for (const AttributeColumn& column : document.columns(domain)) {
    const GexfPlace place = column.gexf.place;
    const Written written{&column, ColumnValues(document, domain, column), place,
                          column.gexf.xmlName};
    switch (place) {
      case GexfPlace::Xml:
        xml.push_back(written);
        break;
      case GexfPlace::Attribute:
        attributes.emplace_back(written).name = column.gexf.attributeId;
        break;
      case GexfPlace::Markup:
        // Markup with an attribute id goes among the attvalues; without one it is a child element
        // of its own.
        if (column.gexf.attributeId.empty()) {
          children.push_back(written);
        } else {
          attributes.emplace_back(written).name = column.gexf.attributeId;
        }
        break;
      case GexfPlace::VizColor:
        colourRead = &column;
        children.push_back(written);
        break;
      case GexfPlace::None:
        // A label and an edge's weight have places of their own in GEXF; a label of numbers
        // goes there too, as readers replace an attribute of that title with the node's label.
        if (column.name == "label" && column.kind != AttributeKind::Colour && !column.markup) {
          xml.emplace_back(written).name = "label";
        } else if (edges && column.name == "weight" && column.kind == AttributeKind::Number) {
          xml.emplace_back(written).name = "weight";
        } else {
          // Taken before the column is added, so it is the index the column is about to get. An
          // index stays good while the vector grows, where a pointer might not.
          undeclared.push_back(attributes.size());
          attributes.emplace_back(written).name = freeId();
        }
        break;
      default:
        children.push_back(written);
    }
  }
  // A colour computed by the run goes before the one read. With neither, shown is empty and colour
  // stays null.
  const std::string& computed = document.computedColour(domain);
  const std::string& shown = !computed.empty() ? computed
                             : colourRead      ? colourRead->name
                                               : computed;
  if (!shown.empty())
    colour = dynamic_cast<const grv::ColorProperty*>(document.graph().findProperty(shown));
  // Forgetting the colour read lets elements that had none in the file take the computed colour
  // too, and keeps the alpha texts read from being reused with it.
  if (!computed.empty()) colourRead = nullptr;
}

// Markup kept as read, on a line of its own.
void writeMarkup(XmlOutput& out, const char* indent, const std::string& markup) {
  if (markup.empty()) return;
  out.raw(indent);
  out.raw(markup);
  out.raw("\n");
}

void writeAttributes(XmlOutput& out, const GexfAttributes& attributes) {
  for (const auto& [name, value] : attributes) out.attribute(name, value);
}

// A column without a declaration gets one made from its name and the kind of its values. One that
// was read gets its attributes back as they were, even its type.
void writeDeclaration(XmlOutput& out, const Written& written) {
  const AttributeColumn& column = *written.column;
  out.raw("      <attribute");
  if (column.gexf.declaration.empty()) {
    out.attribute("id", written.name);
    out.attribute("title", column.name);
    out.attribute("type", written.values.fromNumbers() ? "double" : "string");
  } else {
    writeAttributes(out, column.gexf.declaration);
  }
  const std::optional<std::string> defaultText = written.values.defaultText();
  // The element closes itself only when it has neither a default nor other content to hold.
  if (!defaultText && column.gexf.declarationMarkup.empty()) {
    out.raw(" />\n");
    return;
  }
  out.raw(">");
  if (defaultText) {
    out.raw("<default>");
    out.text(*defaultText);
    out.raw("</default>");
  }
  out.raw(column.gexf.declarationMarkup);
  out.raw("</attribute>\n");
}

void writeClasses(XmlOutput& out, const GraphDocument& document, const DomainColumns& nodes,
                  const DomainColumns& edges) {
  const std::vector<GexfAttributeClass>& classes = document.gexf.classes;
  for (std::size_t index = 0; index < classes.size(); ++index) {
    out.raw("    <attributes");
    writeAttributes(out, classes[index].attributes);
    out.raw(">\n");
    // Matching on the class index keeps apart the attributes of two classes for the same domain. A
    // column with an empty declaration is passed over here, whatever its declaredIn holds, and is
    // left to the loop over undeclared below.
    for (const Written& written : (classes[index].forEdges ? edges : nodes).attributes)
      if (!written.column->gexf.declaration.empty() && written.column->gexf.declaredIn == index)
        writeDeclaration(out, written);
    out.raw(classes[index].otherMarkup);
    out.raw("    </attributes>\n");
  }
  for (const DomainColumns* domain : {&nodes, &edges}) {
    if (domain->undeclared.empty()) continue;
    out.raw("    <attributes");
    out.attribute("class", domain == &nodes ? "node" : "edge");
    out.attribute("mode", "static");
    out.raw(">\n");
    for (const std::size_t index : domain->undeclared)
      writeDeclaration(out, domain->attributes[index]);
    out.raw("    </attributes>\n");
  }
}

// "0.5": an alpha as GEXF writes it, from 0 to 1.
std::string alphaText(unsigned char alpha) {
  char text[16];
  // Four significant digits are enough to read the same byte back: 128 gives 0.502, and 0.502 *
  // 255 + 0.5 is 128.51, cut to 128.
  std::snprintf(text, sizeof text, "%.4g", alpha / 255.0);
  return text;
}

// Needs columns.colour to be set and, where colourRead is set, this element to have had a colour
// in the file, as text and alpha are indexed by id without a check. The coloured test in
// writeElement sees to both.
void writeColour(XmlOutput& out, const DomainColumns& columns, const std::string& prefix, bool node,
                 unsigned int id) {
  const grv::Color colour = node ? columns.colour->getNodeValue(grv::node(id))
                                 : columns.colour->getEdgeValue(grv::edge(id));
  out.raw("        <" + prefix + ":color");
  out.attribute("r", std::to_string(colour.getR()));
  out.attribute("g", std::to_string(colour.getG()));
  out.attribute("b", std::to_string(colour.getB()));
  // The alpha read is written as it was while the colour is unchanged.
  const AttributeColumn* read = columns.colourRead;
  grv::Color original;
  // A colour read as a="0.5" and still equal is written with "0.5" again, not with the "0.502" its
  // byte would give. Once the colour has changed, the byte is used, and it is written even for an
  // opaque colour if the file had an alpha there.
  if (read != nullptr && grv::Color::fromHex(read->text[id], original) && original == colour &&
      !read->gexf.alpha[id].empty())
    out.attribute("a", read->gexf.alpha[id]);
  else if (colour.getA() != 255 || (read != nullptr && !read->gexf.alpha[id].empty()))
    out.attribute("a", alphaText(colour.getA()));
  out.raw(" />\n");
}

// A value as text; a colour the run left unchanged as it was written.
std::string_view valueText(const Written& written, unsigned int id, std::string& buffer) {
  // The view may rest on buffer, so it has to be used before the buffer is filled again.
  const std::string_view text = written.values.text(id, buffer);
  const AttributeColumn& column = *written.column;
  // An id past the column's texts, or an empty text, has no earlier spelling to go back to.
  if (!written.values.fromColours() || id >= column.text.size() || column.text[id].empty())
    return text;
  // Both texts are compared as colours, so a difference in spelling alone, such as the case of the
  // hex digits, does not count as a change. If either cannot be parsed, the current text is
  // written.
  grv::Color read;
  grv::Color now;
  return grv::Color::fromHex(column.text[id], read) &&
                 grv::Color::fromHex(std::string(text), now) && read == now
             ? std::string_view(column.text[id])
             : text;
}

bool isAxis(GexfPlace place) {
  return place == GexfPlace::VizX || place == GexfPlace::VizY || place == GexfPlace::VizZ;
}

// The viz and markup children of one node or edge, in the order their columns were read; the
// run's colour where the colour read was, or first.
void writeChildren(XmlOutput& out, const DomainColumns& columns, const std::string& prefix,
                   bool node, unsigned int id, bool coloured, std::string& buffer) {
  bool colourWritten = false;
  bool positionWritten = false;
  // Marks the colour as done even when the element has none, so calling it again does nothing.
  const auto colour = [&] {
    if (coloured && !colourWritten) writeColour(out, columns, prefix, node, id);
    colourWritten = true;
  };
  const bool colourPlaced =
      std::any_of(columns.children.begin(), columns.children.end(),
                  [](const Written& written) { return written.place == GexfPlace::VizColor; });
  // A colour without a column among the children, such as one computed for a file that had no
  // viz:color, goes before them all.
  if (!colourPlaced) colour();
  for (const Written& written : columns.children) {
    // The colour's column skips the test for a value, because a computed colour may belong to an
    // element that had none in the file; coloured has already settled whether one is written.
    if (written.place != GexfPlace::VizColor && !written.values.has(id)) continue;
    if (written.place == GexfPlace::VizColor) {
      colour();
    } else if (written.place == GexfPlace::Markup) {
      out.raw("        ");
      out.raw(written.values.text(id, buffer));
      out.raw("\n");
    } else if (isAxis(written.place)) {
      // The first axis with a value writes the whole position, and the axis columns after it are
      // passed over. With columns in the order y, x, the y column writes x and then y.
      if (positionWritten) continue;
      positionWritten = true;
      out.raw("        <" + prefix + ":position");
      // x, y and z in that order, whichever came first in the file.
      for (const GexfPlace place : {GexfPlace::VizX, GexfPlace::VizY, GexfPlace::VizZ})
        for (const Written& axis : columns.children)
          if (axis.place == place && axis.values.has(id))
            out.attribute(axis.name, axis.values.text(id, buffer));
      out.raw(" />\n");
    } else {
      out.raw("        <" + prefix + ":" + written.name);
      out.attribute("value", written.values.text(id, buffer));
      out.raw(" />\n");
    }
  }
  colour();
}

// One node or edge: its XML attributes, its values, and its children.
void writeElement(XmlOutput& out, const DomainColumns& columns, const std::string& prefix,
                  bool node, unsigned int id, std::string& buffer) {
  // The start tag is still open here, after the attributes writeGexf has put in it, so these have
  // to come before it is closed below.
  for (const Written& written : columns.xml)
    if (written.values.has(id)) out.attribute(written.name, written.values.text(id, buffer));
  bool values = false;
  // Found out beforehand so that no empty attvalues is written, and so that an element with
  // nothing inside can close itself.
  for (const Written& written : columns.attributes) values = values || written.values.has(id);
  bool children = false;
  // The colour's column is left out because a value there does not decide whether a colour is
  // written; coloured does.
  for (const Written& written : columns.children)
    children = children || (written.place != GexfPlace::VizColor && written.values.has(id));
  const AttributeColumn* read = columns.colourRead;
  // When the colour comes from the file, only the elements that had one get it. The property can
  // be asked about the others too, and its answer would add colours the file did not have.
  const bool coloured = columns.colour != nullptr && (read == nullptr || read->present[id]);
  if (!values && !children && !coloured) {
    out.raw(" />\n");
    return;
  }
  out.raw(">\n");
  if (values) {
    out.raw("        <attvalues>\n");
    for (const Written& written : columns.attributes) {
      if (!written.values.has(id)) continue;
      // Kept markup is a whole element already, so it goes out raw in place of an attvalue.
      if (written.place == GexfPlace::Markup) {
        out.raw("          ");
        out.raw(written.values.text(id, buffer));
        out.raw("\n");
        continue;
      }
      out.raw("          <attvalue");
      out.attribute("for", written.name);
      out.attribute("value", valueText(written, id, buffer));
      out.raw(" />\n");
    }
    out.raw("        </attvalues>\n");
  }
  writeChildren(out, columns, prefix, node, id, coloured, buffer);
  out.raw(node ? "      </node>\n" : "      </edge>\n");
}

}  // namespace

bool writeGexf(const GraphDocument& document, std::FILE* stream, std::string& error) {
  XmlOutput out(stream);
  const GexfDocumentFields& fields = document.gexf;
  const DomainColumns nodes(document, Domain::Node);
  const DomainColumns edges(document, Domain::Edge);
  out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gexf");
  std::string prefix = fields.vizPrefix;
  if (fields.read) {
    writeAttributes(out, fields.rootAttributes);
    bool vizDeclared = false;
    // The viz namespace is made from the document's own xmlns with "/viz" added, so the two stay
    // in step for a file of another GEXF version. It is added only when no root attribute declares
    // the prefix, as may be the case when the file had no viz elements and the run computed a
    // colour.
    std::string space = gexfNamespace;
    for (const auto& [name, value] : fields.rootAttributes) {
      vizDeclared = vizDeclared || name == "xmlns:" + prefix;
      if (name == "xmlns") space = value;
    }
    if (!vizDeclared) out.attribute("xmlns:" + prefix, space + "/viz");
  } else {
    out.attribute("xmlns", gexfNamespace);
    out.attribute("xmlns:viz", std::string(gexfNamespace) + "/viz");
    out.attribute("version", "1.2");
  }
  out.raw(">\n");
  writeMarkup(out, "  ", fields.beforeGraph);
  out.raw("  <graph");
  if (fields.read) {
    writeAttributes(out, fields.graphAttributes);
  } else {
    out.attribute("defaultedgetype", document.directed ? "directed" : "undirected");
    out.attribute("mode", "static");
  }
  out.raw(">\n");
  writeMarkup(out, "    ", fields.graphOther);
  writeClasses(out, document, nodes, edges);
  std::string buffer;
  const grv::Graph& graph = document.graph();
  out.raw("    <nodes");
  writeAttributes(out, fields.nodesAttributes);
  out.raw(">\n");
  // Nodes are numbered from 0 without gaps, and the same number indexes nodeIds and the columns'
  // values.
  for (unsigned int id = 0; id < graph.numberOfNodes(); ++id) {
    out.raw("      <node");
    out.attribute("id", document.nodeIds[id]);
    writeElement(out, nodes, prefix, true, id, buffer);
  }
  out.raw("    </nodes>\n    <edges");
  writeAttributes(out, fields.edgesAttributes);
  out.raw(">\n");
  for (unsigned int id = 0; id < graph.numberOfEdges(); ++id) {
    const std::pair<grv::node, grv::node> ends = graph.ends(grv::edge(id));
    out.raw("      <edge");
    const std::string& name = document.edgeId(id);
    // An edge without an id is given its index, so the third edge becomes "2".
    out.attribute("id", name.empty() ? std::to_string(id) : name);
    out.attribute("source", document.nodeIds[ends.first.id]);
    out.attribute("target", document.nodeIds[ends.second.id]);
    writeElement(out, edges, prefix, false, id, buffer);
  }
  out.raw("    </edges>\n  </graph>\n");
  writeMarkup(out, "  ", fields.afterGraph);
  out.raw("</gexf>\n");
  // No earlier call is checked for failure; finish gives the result of the whole writing and is
  // handed error for the reason.
  return out.finish(error);
}

}  // namespace grvhost
