#include "CgraphConversion.h"

#include <unordered_map>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PropertyTypes.h>

#include "document/ColumnValues.h"
#include "files/Progress.h"

namespace grvhost {

namespace {

char* text(const std::string& value) { return const_cast<char*>(value.c_str()); }

// A cgraph name given by Graphviz itself to an anonymous graph.
bool isAnonymous(const char* name) { return name == nullptr || name[0] == '%' || !*name; }

void decideKind(AttributeColumn& column) {
  bool numbers = true;
  bool colours = true;
  bool any = false;
  double number = 0.0;
  grv::Color colour;
  for (std::size_t id = 0; id < column.text.size() && (numbers || colours); ++id) {
    if (!column.present[id]) continue;
    any = true;
    numbers = numbers && grv::DoubleType::fromString(number, column.text[id]);
    colours = colours && grv::Color::fromHex(column.text[id], colour);
  }
  if (column.defaultText) {
    numbers = numbers && grv::DoubleType::fromString(number, *column.defaultText);
    colours = colours && grv::Color::fromHex(*column.defaultText, colour);
  }
  if (!any) return;
  if (numbers)
    column.kind = AttributeKind::Number;
  else if (colours)
    column.kind = AttributeKind::Colour;
}

// Fills the property of the column's name, of kind PROPERTY with value traits TYPE, from the
// column's texts; a name held by a property of another kind leaves the column as text.
template <typename PROPERTY, typename TYPE>
void fillProperty(grv::Graph& graph, bool nodes, AttributeColumn& column) {
  auto* property = graph.getLocalProperty<PROPERTY>(column.name);
  if (property == nullptr) {
    column.kind = AttributeKind::Text;
    return;
  }
  typename TYPE::RealType value = TYPE::defaultValue();
  if (column.defaultText) TYPE::fromString(value, *column.defaultText);
  if (nodes)
    property->setAllNodeValue(value);
  else
    property->setAllEdgeValue(value);
  for (unsigned int id = 0; id < column.text.size(); ++id) {
    if (!column.present[id]) continue;
    TYPE::fromString(value, column.text[id]);
    if (nodes)
      property->setNodeValue(grv::node(id), value);
    else
      property->setEdgeValue(grv::edge(id), value);
  }
}

void makeProperty(GraphDocument& document, Domain domain, AttributeColumn& column) {
  const bool nodes = domain == Domain::Node;
  if (column.kind == AttributeKind::Number)
    fillProperty<grv::DoubleProperty, grv::DoubleType>(document.graph(), nodes, column);
  else if (column.kind == AttributeKind::Colour)
    fillProperty<grv::ColorProperty, grv::ColorType>(document.graph(), nodes, column);
}

template <typename OBJECT>
void readColumns(Agraph_t* graph, int kind, const std::vector<OBJECT*>& objects,
                 std::vector<AttributeColumn>& columns) {
  for (Agsym_t* symbol = agnxtattr(graph, kind, nullptr); symbol != nullptr;
       symbol = agnxtattr(graph, kind, symbol)) {
    AttributeColumn column;
    column.name = symbol->name;
    if (symbol->defval != nullptr && *symbol->defval) column.defaultText = symbol->defval;
    column.text.resize(objects.size());
    column.present.assign(objects.size(), false);
    for (std::size_t id = 0; id < objects.size(); ++id) {
      const char* value = agxget(objects[id], symbol);
      if (value == nullptr || !*value) continue;
      column.text[id] = value;
      column.present[id] = true;
      if (aghtmlstr(const_cast<char*>(value))) {
        if (column.dot.html.empty()) column.dot.html.assign(objects.size(), false);
        column.dot.html[id] = true;
      }
    }
    columns.push_back(std::move(column));
  }
}

}  // namespace

void readCgraph(Agraph_t* graph, GraphDocument& document) {
  document.graphId = isAnonymous(agnameof(graph)) ? "" : agnameof(graph);
  document.directed = agisdirected(graph) != 0;
  document.dot.strict = agisstrict(graph) != 0;
  if (agfstsubg(graph) != nullptr)
    document.warnings.push_back("subgraphs and clusters are not kept; their nodes and edges are");

  std::vector<Agnode_t*> nodes;
  std::unordered_map<Agnode_t*, unsigned int> nodeIndex;
  for (Agnode_t* n = agfstnode(graph); n != nullptr; n = agnxtnode(graph, n)) {
    nodeIndex.emplace(n, static_cast<unsigned int>(nodes.size()));
    nodes.push_back(n);
  }
  std::vector<Agedge_t*> edges;
  for (Agnode_t* n : nodes)
    for (Agedge_t* e = agfstout(graph, n); e != nullptr; e = agnxtout(graph, e)) edges.push_back(e);

  grv::Graph& target = document.graph();
  target.addNodes(static_cast<unsigned int>(nodes.size()));
  target.reserveEdges(static_cast<unsigned int>(edges.size()));
  for (Agnode_t* n : nodes) document.nodeIds.emplace_back(agnameof(n));
  for (Agedge_t* e : edges) {
    target.addEdge(grv::node(nodeIndex.at(agtail(e))), grv::node(nodeIndex.at(aghead(e))));
    const char* name = agnameof(e);
    document.edgeIds.emplace_back(isAnonymous(name) ? "" : name);
  }

  readColumns(graph, AGNODE, nodes, document.columns(Domain::Node));
  readColumns(graph, AGEDGE, edges, document.columns(Domain::Edge));
  for (const Domain domain : {Domain::Node, Domain::Edge})
    for (AttributeColumn& column : document.columns(domain)) {
      decideKind(column);
      makeProperty(document, domain, column);
    }
  for (Agsym_t* symbol = agnxtattr(graph, AGRAPH, nullptr); symbol != nullptr;
       symbol = agnxtattr(graph, AGRAPH, symbol)) {
    const char* value = agxget(graph, symbol);
    if (value == nullptr || !*value) continue;
    GraphAttribute attribute;
    attribute.name = symbol->name;
    attribute.value = value;
    document.graphAttributes.push_back(std::move(attribute));
  }
}

void setCgraphAttribute(void* object, int kind, const std::string& name, const std::string& value) {
  Agraph_t* root = agroot(object);
  Agsym_t* symbol = agattr(root, kind, text(name), nullptr);
  if (symbol == nullptr) symbol = agattr(root, kind, text(name), text(""));
  agxset(object, symbol, text(value));
}

Agraph_t* buildCgraph(const GraphDocument& document, const ResultStyle* style) {
  Agdesc_t description = document.directed
                             ? (document.dot.strict ? Agstrictdirected : Agdirected)
                             : (document.dot.strict ? Agstrictundirected : Agundirected);
  std::string name = document.graphId.empty() ? "G" : document.graphId;
  Agraph_t* graph = agopen(text(name), description, nullptr);

  for (const GraphAttribute& attribute : document.graphAttributes)
    if (!attribute.markup) setCgraphAttribute(graph, AGRAPH, attribute.name, attribute.value);

  const grv::Graph& source = document.graph();
  std::vector<Agnode_t*> nodes(source.numberOfNodes());
  Progress nodeProgress("building nodes", nodes.size());
  for (unsigned int id = 0; id < nodes.size(); ++id) {
    nodes[id] = agnode(graph, text(document.nodeIds[id]), 1);
    nodeProgress.advance(id + 1);
  }
  std::vector<Agedge_t*> edges(source.numberOfEdges());
  Progress edgeProgress("building edges", edges.size());
  for (unsigned int id = 0; id < edges.size(); ++id) {
    const auto& ends = source.ends(grv::edge(id));
    const std::string& key = document.edgeId(id);
    edges[id] = agedge(graph, nodes[ends.first.id], nodes[ends.second.id],
                       key.empty() ? nullptr : text(key), 1);
    edgeProgress.advance(id + 1);
  }

  for (const Domain domain : {Domain::Node, Domain::Edge}) {
    const int kind = domain == Domain::Node ? AGNODE : AGEDGE;
    for (const AttributeColumn& column : document.columns(domain)) {
      if (column.markup) continue;
      const ColumnValues values(document, domain, column);
      const std::optional<std::string> fallback = values.defaultText();
      Agsym_t* symbol = agattr(graph, kind, text(column.name), nullptr);
      if (symbol == nullptr)
        symbol = agattr(graph, kind, text(column.name), text(fallback ? *fallback : ""));
      const std::size_t count = domain == Domain::Node ? nodes.size() : edges.size();
      for (unsigned int id = 0; id < count; ++id) {
        if (!values.has(id)) continue;
        void* object = domain == Domain::Node ? static_cast<void*>(nodes[id]) : edges[id];
        if (!column.dot.html.empty() && column.dot.html[id]) {
          char* html = agstrdup_html(graph, text(values.text(id)));
          agxset(object, symbol, html);
          agstrfree(graph, html);
        } else {
          agxset(object, symbol, text(values.text(id)));
        }
      }
    }
  }

  if (style != nullptr) {
    const auto* result =
        dynamic_cast<const grv::ColorProperty*>(source.findProperty(style->resultName));
    if (result != nullptr && style->nodes)
      for (unsigned int id = 0; id < nodes.size(); ++id) {
        setCgraphAttribute(nodes[id], AGNODE, "fillcolor",
                           result->getNodeValue(grv::node(id)).toHex());
        Agsym_t* styleSymbol = agattr(graph, AGNODE, text("style"), nullptr);
        const std::string current =
            styleSymbol == nullptr ? std::string() : agxget(nodes[id], styleSymbol);
        if (current.find("filled") == std::string::npos)
          setCgraphAttribute(nodes[id], AGNODE, "style",
                             current.empty() ? "filled" : current + ",filled");
      }
    if (result != nullptr && style->edges)
      for (unsigned int id = 0; id < edges.size(); ++id)
        setCgraphAttribute(edges[id], AGEDGE, "color", result->getEdgeValue(grv::edge(id)).toHex());
  }
  return graph;
}

}  // namespace grvhost
