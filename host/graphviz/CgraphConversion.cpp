#include "CgraphConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PropertyTypes.h>

#include "document/ColumnValues.h"
#include "files/Progress.h"

namespace grvhost {

namespace {

char* text(const std::string& value) { return const_cast<char*>(value.c_str()); }

// Whether a name or a value must be written as an HTML string (`<...>`) to be read back as it
// is. In a quoted string a backslash before a line end joins the lines, and one before a quote,
// or last, takes the quote that Graphviz's writer puts after it; a text holding one (read from an
// HTML string) keeps it only in that form, which its angle brackets must allow.
bool needsHtmlString(const std::string& value) {
  bool changed = false;
  for (std::size_t at = 0; at < value.size() && !changed; ++at)
    changed = value[at] == '\\' && (at + 1 == value.size() || value[at + 1] == '\n' ||
                                    value[at + 1] == '\r' || value[at + 1] == '"');
  if (!changed) return false;
  long depth = 0;
  for (const char c : value) {
    depth += c == '<' ? 1 : c == '>' ? -1 : 0;
    if (depth < 0) return false;
  }
  return depth == 0;
}

// Calls `use` with the text as Graphviz is to keep it: as an HTML string when a quoted one would
// change it (needsHtmlString), else as it is.
template <typename USE>
auto withCgraphText(Agraph_t* graph, const std::string& value, USE use) {
  if (!needsHtmlString(value)) return use(text(value));
  char* html = agstrdup_html(graph, text(value));
  const auto made = use(html);
  agstrfree(graph, html);
  return made;
}

// Makes or finds the node of that name.
Agnode_t* nodeNamed(Agraph_t* graph, const std::string& name) {
  return withCgraphText(graph, name, [&](char* kept) { return agnode(graph, kept, 1); });
}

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

// Graphviz's own default label, the node's name: it stands for no label of the file's.
const char nodeNameLabel[] = "\\N";

bool isNameLabel(int kind, const char* name, const char* value) {
  return kind == AGNODE && std::strcmp(name, "label") == 0 && value != nullptr &&
         std::strcmp(value, nodeNameLabel) == 0;
}

template <typename OBJECT>
void readColumns(Agraph_t* graph, int kind, const std::vector<OBJECT*>& objects,
                 std::vector<AttributeColumn>& columns) {
  for (Agsym_t* symbol = agnxtattr(graph, kind, nullptr); symbol != nullptr;
       symbol = agnxtattr(graph, kind, symbol)) {
    AttributeColumn column;
    column.name = symbol->name;
    const char* fallback = symbol->defval != nullptr ? symbol->defval : "";
    // An empty default of the label is the file's own: ours, declared before reading, is \N.
    const bool emptyLabel = kind == AGNODE && !*fallback && std::strcmp(symbol->name, "label") == 0;
    if ((*fallback && !isNameLabel(kind, symbol->name, fallback)) || emptyLabel)
      column.defaultText = fallback;
    column.text.resize(objects.size());
    column.present.assign(objects.size(), false);
    bool any = false;
    for (std::size_t id = 0; id < objects.size(); ++id) {
      const char* value = agxget(objects[id], symbol);
      if (value == nullptr || isNameLabel(kind, symbol->name, value)) continue;
      // An empty value counts where it overrides a default: label="" hides the node's name.
      if (!*value && std::strcmp(value, fallback) == 0) continue;
      any = true;
      column.text[id] = value;
      column.present[id] = true;
      if (aghtmlstr(const_cast<char*>(value))) {
        if (column.dot.html.empty()) column.dot.html.assign(objects.size(), false);
        column.dot.html[id] = true;
      }
    }
    if (any || column.defaultText) columns.push_back(std::move(column));
  }
}

// Element ids by Graphviz's sequence number, the same for an element in every subgraph.
using SequenceIndex = std::unordered_map<std::uint64_t, unsigned int>;

std::uint64_t sequence(void* object) { return AGSEQ(object); }

// The attributes of `kind` whose value (or default) in `graph` differs from that in `parent`, and
// the node and edge defaults `graph` declares itself even with its parent's value: without them
// Graphviz's writer takes an anonymous subgraph for one that says nothing, skips it, and writes
// the edges of the subgraphs inside it a second time.
DotSubgraph::Attributes ownAttributes(Agraph_t* graph, Agraph_t* parent, int kind) {
  DotSubgraph::Attributes own;
  Agraph_t* root = agroot(graph);
  for (Agsym_t* symbol = agnxtattr(root, kind, nullptr); symbol != nullptr;
       symbol = agnxtattr(root, kind, symbol)) {
    const char* mine = nullptr;
    const char* theirs = nullptr;
    if (kind == AGRAPH) {
      mine = agxget(graph, symbol);
      theirs = agxget(parent, symbol);
    } else {
      Agsym_t* local = agattr(graph, kind, symbol->name, nullptr);
      Agsym_t* inherited = agattr(parent, kind, symbol->name, nullptr);
      mine = local != nullptr ? local->defval : "";
      theirs = inherited != nullptr ? inherited->defval : "";
      if (local != inherited) theirs = nullptr;
    }
    if (theirs == nullptr || std::strcmp(mine, theirs) != 0) own.emplace_back(symbol->name, mine);
  }
  return own;
}

void readSubgraphs(Agraph_t* parent, const SequenceIndex& nodeIndex, const SequenceIndex& edgeIndex,
                   std::vector<DotSubgraph>& subgraphs) {
  // Graphviz lists subgraphs by id, which for a named one is its name's address: in the order
  // they were made, they are in the file's.
  std::vector<Agraph_t*> inOrder;
  for (Agraph_t* graph = agfstsubg(parent); graph != nullptr; graph = agnxtsubg(graph))
    inOrder.push_back(graph);
  std::sort(inOrder.begin(), inOrder.end(),
            [](Agraph_t* a, Agraph_t* b) { return AGSEQ(a) < AGSEQ(b); });
  for (Agraph_t* graph : inOrder) {
    DotSubgraph subgraph;
    subgraph.name = isAnonymous(agnameof(graph)) ? "" : agnameof(graph);
    subgraph.graphAttributes = ownAttributes(graph, parent, AGRAPH);
    subgraph.nodeDefaults = ownAttributes(graph, parent, AGNODE);
    subgraph.edgeDefaults = ownAttributes(graph, parent, AGEDGE);
    for (Agnode_t* n = agfstnode(graph); n != nullptr; n = agnxtnode(graph, n)) {
      subgraph.nodes.push_back(nodeIndex.at(sequence(n)));
      for (Agedge_t* e = agfstout(graph, n); e != nullptr; e = agnxtout(graph, e))
        subgraph.edges.push_back(edgeIndex.at(sequence(e)));
    }
    readSubgraphs(graph, nodeIndex, edgeIndex, subgraph.subgraphs);
    subgraphs.push_back(std::move(subgraph));
  }
}

void declareIfMissing(Agraph_t* root, int kind, const std::string& name) {
  if (agattr(root, kind, text(name), nullptr) == nullptr) agattr(root, kind, text(name), text(""));
}

void buildSubgraphs(Agraph_t* parent, const std::vector<DotSubgraph>& subgraphs,
                    const std::vector<Agnode_t*>& nodes, const std::vector<Agedge_t*>& edges) {
  Agraph_t* root = agroot(parent);
  for (const DotSubgraph& subgraph : subgraphs) {
    Agraph_t* graph = agsubg(parent, subgraph.name.empty() ? nullptr : text(subgraph.name), 1);
    for (const auto& [name, value] : subgraph.graphAttributes)
      setCgraphAttribute(graph, AGRAPH, name, value);
    for (const auto& [name, value] : subgraph.nodeDefaults) {
      declareIfMissing(root, AGNODE, name);
      const std::string& attribute = name;
      withCgraphText(graph, value,
                     [&](char* kept) { return agattr(graph, AGNODE, text(attribute), kept); });
    }
    for (const auto& [name, value] : subgraph.edgeDefaults) {
      declareIfMissing(root, AGEDGE, name);
      const std::string& attribute = name;
      withCgraphText(graph, value,
                     [&](char* kept) { return agattr(graph, AGEDGE, text(attribute), kept); });
    }
    for (const unsigned int id : subgraph.nodes)
      if (id < nodes.size()) agsubnode(graph, nodes[id], 1);
    for (const unsigned int id : subgraph.edges)
      if (id < edges.size() && edges[id] != nullptr) agsubedge(graph, edges[id], 1);
    buildSubgraphs(graph, subgraph.subgraphs, nodes, edges);
  }
}

// The file's own default label replaces Graphviz's \N before any node takes a value from it.
void declareFileLabel(Agraph_t* graph, const GraphDocument& document) {
  const AttributeColumn* label = document.findColumn(Domain::Node, "label");
  if (label == nullptr || label->markup || !label->defaultText) return;
  Agsym_t* symbol = withCgraphText(graph, *label->defaultText, [&](char* kept) {
    return agattr(graph, AGNODE, text("label"), kept);
  });
  // Graphviz's writer leaves an empty default out unless told it was given.
  symbol->print = 1;
}

// Graphviz takes a name's id from the address of its copy of the name, and writes and lays out
// subgraphs in the order of their ids: the order of two clusters then followed the memory's
// layout. Here a name's id follows the order the names are first given in, after every anonymous
// object's as before, so that the order is the document's whatever the memory holds. The names
// are still Graphviz's own copies, which tell its writer an HTML string from a quoted one.
struct OrderedIds {
  Agraph_t* graph;
  std::unordered_map<const char*, IDTYPE> byName;
  // By id, from firstNamedId in steps of two: the name and how many objects hold it.
  std::vector<std::pair<char*, std::size_t>> names;
  IDTYPE anonymous = 1;
};

constexpr IDTYPE firstNamedId = IDTYPE(1) << 48;

void* openIds(Agraph_t* graph, Agdisc_t*) { return new OrderedIds{graph, {}, {}, 1}; }

long mapId(void* state, int, char* name, IDTYPE* id, int create) {
  OrderedIds& ids = *static_cast<OrderedIds*>(state);
  if (name == nullptr) {
    *id = ids.anonymous;
    ids.anonymous += 2;
    return 1;
  }
  char* known = agstrbind(ids.graph, name);
  const auto found = known == nullptr ? ids.byName.end() : ids.byName.find(known);
  if (found != ids.byName.end()) {
    *id = found->second;
    if (create != 0) ++ids.names[(*id - firstNamedId) / 2].second;
    return 1;
  }
  if (create == 0) return 0;
  char* kept = agstrdup(ids.graph, name);
  *id = firstNamedId + 2 * ids.names.size();
  ids.names.emplace_back(kept, 1);
  ids.byName.emplace(kept, *id);
  return 1;
}

long allocId(void*, int, IDTYPE) { return 0; }

bool isNamed(const OrderedIds& ids, IDTYPE id) {
  return id >= firstNamedId && id % 2 == 0 && (id - firstNamedId) / 2 < ids.names.size();
}

void freeId(void* state, int, IDTYPE id) {
  OrderedIds& ids = *static_cast<OrderedIds*>(state);
  if (!isNamed(ids, id)) return;
  auto& [name, holders] = ids.names[(id - firstNamedId) / 2];
  if (holders == 0 || --holders != 0) return;
  ids.byName.erase(name);
  agstrfree(ids.graph, name);
  name = nullptr;
}

char* printId(void* state, int, IDTYPE id) {
  const OrderedIds& ids = *static_cast<OrderedIds*>(state);
  return isNamed(ids, id) ? ids.names[(id - firstNamedId) / 2].first : nullptr;
}

void closeIds(void* state) { delete static_cast<OrderedIds*>(state); }

void registerId(void*, int, void*) {}

Agiddisc_t orderedIdDiscipline{&openIds, &mapId,    &allocId,   &freeId,
                               &printId, &closeIds, &registerId};
Agdisc_t orderedDiscipline{&AgMemDisc, &orderedIdDiscipline, &AgIoDisc};

}  // namespace

void readCgraph(Agraph_t* graph, GraphDocument& document) {
  document.graphId = isAnonymous(agnameof(graph)) ? "" : agnameof(graph);
  document.directed = agisdirected(graph) != 0;
  document.dot.strict = agisstrict(graph) != 0;

  std::vector<Agnode_t*> nodes;
  std::unordered_map<Agnode_t*, unsigned int> nodeIndex;
  SequenceIndex nodeSequence;
  for (Agnode_t* n = agfstnode(graph); n != nullptr; n = agnxtnode(graph, n)) {
    nodeIndex.emplace(n, static_cast<unsigned int>(nodes.size()));
    nodeSequence.emplace(sequence(n), static_cast<unsigned int>(nodes.size()));
    nodes.push_back(n);
  }
  std::vector<Agedge_t*> edges;
  SequenceIndex edgeSequence;
  for (Agnode_t* n : nodes)
    for (Agedge_t* e = agfstout(graph, n); e != nullptr; e = agnxtout(graph, e)) {
      edgeSequence.emplace(sequence(e), static_cast<unsigned int>(edges.size()));
      edges.push_back(e);
    }
  readSubgraphs(graph, nodeSequence, edgeSequence, document.dot.subgraphs);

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
  // An attribute's name, like a value, is kept as an HTML string where a quoted one would change
  // it (a name ending in a backslash, say): Graphviz's writer then writes it as one.
  withCgraphText(root, name, [&](char* keptName) {
    Agsym_t* symbol = agattr(root, kind, keptName, nullptr);
    if (symbol == nullptr) symbol = agattr(root, kind, keptName, text(""));
    return withCgraphText(root, value, [&](char* kept) { return agxset(object, symbol, kept); });
  });
}

void declareGraphvizDefaults() {
  agattr(nullptr, AGNODE, text("label"), const_cast<char*>(nodeNameLabel));
}

Agraph_t* buildCgraph(const GraphDocument& document, const ResultStyle* style,
                      const std::vector<bool>* drawnEdges) {
  declareGraphvizDefaults();
  Agdesc_t description = document.directed
                             ? (document.dot.strict ? Agstrictdirected : Agdirected)
                             : (document.dot.strict ? Agstrictundirected : Agundirected);
  std::string name = document.graphId.empty() ? "G" : document.graphId;
  Agraph_t* graph = agopen(text(name), description, &orderedDiscipline);

  for (const GraphAttribute& attribute : document.graphAttributes)
    if (!attribute.markup) setCgraphAttribute(graph, AGRAPH, attribute.name, attribute.value);

  declareFileLabel(graph, document);

  const grv::Graph& source = document.graph();
  std::vector<Agnode_t*> nodes(source.numberOfNodes());
  Progress nodeProgress("building nodes", nodes.size());
  for (unsigned int id = 0; id < nodes.size(); ++id) {
    nodes[id] = nodeNamed(graph, document.nodeIds[id]);
    nodeProgress.advance(id + 1);
  }
  std::vector<Agedge_t*> edges(source.numberOfEdges());
  Progress edgeProgress("building edges", edges.size());
  for (unsigned int id = 0; id < edges.size(); ++id) {
    if (drawnEdges != nullptr && id < drawnEdges->size() && !(*drawnEdges)[id]) continue;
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
        symbol = withCgraphText(graph, fallback ? *fallback : std::string(), [&](char* kept) {
          return agattr(graph, kind, text(column.name), kept);
        });
      const std::size_t count = domain == Domain::Node ? nodes.size() : edges.size();
      for (unsigned int id = 0; id < count; ++id) {
        void* object = domain == Domain::Node ? static_cast<void*>(nodes[id]) : edges[id];
        if (object == nullptr || !values.has(id)) continue;
        if (!column.dot.html.empty() && column.dot.html[id]) {
          char* html = agstrdup_html(graph, text(values.text(id)));
          agxset(object, symbol, html);
          agstrfree(graph, html);
        } else {
          withCgraphText(graph, values.text(id),
                         [&](char* kept) { return agxset(object, symbol, kept); });
        }
      }
    }
  }

  buildSubgraphs(graph, document.dot.subgraphs, nodes, edges);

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
        if (edges[id] != nullptr)
          setCgraphAttribute(edges[id], AGEDGE, "color",
                             result->getEdgeValue(grv::edge(id)).toHex());
  }
  return graph;
}

}  // namespace grvhost
