/*
 * Writes a GraphDocument as GML text, putting back the keys, lists and surrounding entries that
 * the GML reader kept. write() first settles how nodes are named, then plan() fixes one ordered
 * list of items per domain, and elementKeys() runs through that list for each node and edge. The
 * run's colour goes into an element's `graphics` list as `fill`. Text gathers in a BlockedOutput
 * that is flushed between elements, and its finish() gives the final result.
 */
#include "gml/GmlWriter.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <utility>

#include <grivane/ColorProperty.h>

#include "document/ColumnValues.h"
#include "files/BlockedOutput.h"
#include "gml/GmlText.h"

namespace grvhost {

namespace {

// Accepts an optional minus and at least one digit: `-12` passes, while an empty text, `-` and
// `+5` do not.
bool isInteger(const std::string& text) {
  const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && text.find_first_not_of("0123456789", start) == std::string::npos;
}

// A name as a GML key, [A-Za-z_][A-Za-z0-9_]*, not one of the element's own keys.
std::string keyName(const std::string& name, const std::set<std::string>& reserved) {
  // An empty name becomes `_`, so key[0] below exists. `a b` turns into `a_b`, `2d` into `_2d`,
  // and underscores are appended until the key is free.
  std::string key = name.empty() ? "_" : name;
  for (char& c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  if (std::isdigit(static_cast<unsigned char>(key[0]))) key.insert(key.begin(), '_');
  while (reserved.count(key) != 0) key += '_';
  return key;
}

// One key of an element: a column's value or a list.
struct Item {
  // An item is structural, a column or a list, never two of these. The pointers lead into the
  // document, which must outlive the plan.
  std::string key;
  bool structural = false;  // the element's id, source or target
  const AttributeColumn* column = nullptr;
  std::unique_ptr<ColumnValues> values;
  const GmlListColumn* list = nullptr;
};

class GmlOutput {
 public:
  GmlOutput(const GraphDocument& document, std::FILE* stream)
      : document(document), out(stream, std::size_t(1) << 16) {}
  bool write(std::string& error);

 private:
  void indent(std::size_t depth) { out.text.append(2 * depth, ' '); }
  void string(std::string_view text) {
    out.text += '"';
    out.text += encodeGmlString(text);
    out.text += '"';
  }
  void number(std::string_view text, bool real);
  void value(const GmlValue& value, std::size_t depth);
  void entry(const GmlEntry& entry, std::size_t depth);
  void graphEntries();
  std::vector<Item> plan(Domain domain, const std::vector<std::string>& reserved) const;
  void structural(const std::string& key, Domain domain, unsigned int id);
  void nodeReference(unsigned int node);
  // Writes the element's value of the item; false when it has none.
  bool item(Item& item, Domain domain, unsigned int id, const std::string& fill, bool& filled);
  void elementKeys(std::vector<Item>& items, Domain domain, unsigned int id, std::size_t& repeat);
  std::string nodeName(unsigned int id) const;

  const GraphDocument& document;
  BlockedOutput out;
  std::string scratch;
  // Both are set at the start of write(), before anything refers to a node: whether nodes keep
  // their own ids, and whether the replaced ids are written as labels.
  bool ownIds = true;
  bool labelled = false;
};

// Takes the text of a number. `real` asks for a form that reads back as a real: 3 becomes 3.0,
// while 1e+20 already shows it. Words such as INF, kept from a file, pass through as they are.
void GmlOutput::number(std::string_view text, bool real) {
  // NetworkX reads and writes the infinities and NaN as bare words.
  if (text == "nan" || text == "-nan") {
    out.text += "NAN";
  } else if (text == "inf" || text == "-inf") {
    out.text += text[0] == '-' ? "-INF" : "INF";
  } else {
    out.text += text;
    if (real && text.find_first_of(".eE") == std::string_view::npos) out.text += ".0";
  }
}

void GmlOutput::value(const GmlValue& value, std::size_t depth) {
  switch (value.kind) {
    case GmlValue::Kind::Integer:
    case GmlValue::Kind::Real:
      out.text += value.text;
      return;
    case GmlValue::Kind::String:
      string(value.text);
      return;
    case GmlValue::Kind::List:
      out.text += "[\n";
      for (const GmlEntry& inner : value.list) entry(inner, depth + 1);
      indent(depth);
      out.text += ']';
  }
}

void GmlOutput::entry(const GmlEntry& entry, std::size_t depth) {
  indent(depth);
  out.text += entry.key;
  out.text += ' ';
  value(entry.value, depth);
  out.text += '\n';
}

void GmlOutput::graphEntries() {
  const std::vector<GmlEntry>& entries = document.gml.graphEntries;
  const bool saysDirected = std::any_of(entries.begin(), entries.end(),
                                        [](const GmlEntry& e) { return e.key == "directed"; });
  // Written only for a directed graph, since a missing key already means undirected. A kept
  // `directed` entry is handled in the loop below.
  if (!saysDirected && document.directed) out.text += "  directed 1\n";
  std::set<std::string> written;
  // NetworkX refuses a second edge between two nodes unless the graph says it is a multigraph.
  const bool saysMultigraph = std::any_of(entries.begin(), entries.end(),
                                          [](const GmlEntry& e) { return e.key == "multigraph"; });
  if (!saysMultigraph && document.hasParallelEdges()) {
    out.text += "  multigraph 1\n";
    // Noted so that a graph attribute of that name does not write the key a second time.
    written.insert("multigraph");
  }
  for (const GmlEntry& kept : entries) {
    written.insert(kept.key);
    // The flag comes from the document and not from the kept entry, so a change of direction since
    // reading shows in the output.
    if (kept.key == "directed" && kept.value.kind != GmlValue::Kind::List)
      out.text += document.directed ? "  directed 1\n" : "  directed 0\n";
    else
      entry(kept, 1);
  }
  for (const GraphAttribute& attribute : document.graphAttributes) {
    // Kept entries are already in `written`, so attributes that were read from GML are not
    // repeated here. An attribute named `node` becomes `node_`, as it would otherwise look like an
    // element. If two names give the same key, only the first is written.
    const std::string key = keyName(attribute.name, {"directed", "node", "edge"});
    if (attribute.markup || !written.insert(key).second) continue;
    out.text += "  " + key + ' ';
    string(attribute.value);
    out.text += '\n';
  }
}

// The element's keys in the order the file gave them, the graph's own (`reserved`) first where
// it gave none; then the columns no file gave.
std::vector<Item> GmlOutput::plan(Domain domain, const std::vector<std::string>& reserved) const {
  const GmlDomainFields& fields = domain == Domain::Node ? document.gml.nodes : document.gml.edges;
  std::vector<Item> items;
  std::set<const AttributeColumn*> placed;
  const auto columnItem = [&](const AttributeColumn& column, std::string key) {
    Item made;
    made.key = std::move(key);
    made.column = &column;
    made.values = std::make_unique<ColumnValues>(document, domain, column);
    placed.insert(&column);
    items.push_back(std::move(made));
  };
  // Without a key order, as when no GML file was read, all the reserved keys come first, in the
  // order given.
  for (const std::string& key : reserved)
    if (std::find(fields.keyOrder.begin(), fields.keyOrder.end(), key) == fields.keyOrder.end())
      items.push_back({key, true, nullptr, nullptr, nullptr});
  std::set<std::string> structuralPlaced;
  for (const std::string& key : fields.keyOrder) {
    if (std::find(reserved.begin(), reserved.end(), key) != reserved.end() &&
        structuralPlaced.insert(key).second)
      items.push_back({key, true, nullptr, nullptr, nullptr});
    // Not an alternative to the cases around it: a key can be structural and a column, as with a
    // second `id` in a node, or a column in some elements and a list in others. Each gets its own
    // item.
    if (const AttributeColumn* column = document.findColumn(domain, key))
      if (!column->markup && placed.count(column) == 0) columnItem(*column, key);
    for (const GmlListColumn& list : fields.lists)
      if (list.name == key) {
        Item made;
        made.key = key;
        made.list = &list;
        items.push_back(std::move(made));
      }
  }
  // Holds the keys planned so far as well as the reserved ones, so a column new to the file cannot
  // take the key of another item.
  std::set<std::string> taken(reserved.begin(), reserved.end());
  for (const Item& made : items) taken.insert(made.key);
  for (const AttributeColumn& column : document.columns(domain))
    if (!column.markup && placed.count(&column) == 0) {
      std::string key = keyName(column.name, taken);
      taken.insert(key);
      columnItem(column, std::move(key));
    }
  return items;
}

// A list with the run's colour as its `fill`, put in place of the one it had or added last.
GmlValue withFill(const GmlValue& list, const std::string& fill) {
  // Works on a copy, because the document is read-only here. The other entries of the list keep
  // their values and order.
  GmlValue made = list;
  for (GmlEntry& inner : made.list)
    if (inner.key == "fill" && inner.value.kind != GmlValue::Kind::List) {
      inner.value = {GmlValue::Kind::String, fill, {}};
      return made;
    }
  made.list.push_back({"fill", {GmlValue::Kind::String, fill, {}}});
  return made;
}

// Used for a node's own id and for edge ends alike, so that the two always match.
void GmlOutput::nodeReference(unsigned int node) {
  if (document.gml.stringIds)
    string(document.nodeIds[node]);
  else
    out.text += nodeName(node);
}

void GmlOutput::structural(const std::string& key, Domain domain, unsigned int id) {
  if (domain == Domain::Node) {
    out.text += "    id ";
    nodeReference(id);
    out.text += '\n';
    // With ids replaced by numbers, the label is where the node's name survives.
    if (labelled) {
      out.text += "    label ";
      string(document.nodeIds[id]);
      out.text += '\n';
    }
    return;
  }
  if (key == "id") {
    const std::string& name = document.edgeId(id);
    // An unnamed edge gets no id line, even though the plan has an item for it.
    if (name.empty()) return;
    out.text += "    id ";
    if (isInteger(name))
      out.text += name;
    else
      string(name);
    out.text += '\n';
    return;
  }
  const auto& ends = document.graph().ends(grv::edge(id));
  out.text += "    " + key + ' ';
  nodeReference(key == "source" ? ends.first.id : ends.second.id);
  out.text += '\n';
}

bool GmlOutput::item(Item& item, Domain domain, unsigned int id, const std::string& fill,
                     bool& filled) {
  if (item.structural) {
    structural(item.key, domain, id);
    return true;
  }
  if (item.column != nullptr) {
    if (!item.values->has(id)) return false;
    const std::string_view text = item.values->text(id, scratch);
    indent(2);
    out.text += item.key;
    out.text += ' ';
    const AttributeColumn& column = *item.column;
    // Numbers are written bare. In a text column that mixed both, the flags decide per value, so 3
    // stays 3 and "x" keeps its quotes; anything else, colours included, is a string.
    if (column.kind == AttributeKind::Number)
      // A value computed in the run is a real, as NetworkX and igraph type it, whatever its digits.
      number(text, column.text.empty());
    else if (column.kind == AttributeKind::Text && !column.gml.numeric.empty() &&
             column.gml.numeric[id])
      out.text += text;
    else
      string(text);
    out.text += '\n';
    return true;
  }
  if (!item.list->present[id]) return false;
  // The colour goes into one list per element, and `filled` then tells elementKeys() not to add
  // another. A `graphics` value that is no list cannot take it.
  const bool colourHere = !fill.empty() && !filled && item.key == "graphics" &&
                          item.list->values[id].kind == GmlValue::Kind::List;
  filled = filled || colourHere;
  entry({item.key, colourHere ? withFill(item.list->values[id], fill) : item.list->values[id]}, 2);
  return true;
}

void GmlOutput::elementKeys(std::vector<Item>& items, Domain domain, unsigned int id,
                            std::size_t& repeat) {
  std::string fill;
  // Stays empty when no colour was computed or the property is of another type. Otherwise the
  // first seven characters are kept, so `#ff000080` gives `#ff0000` without its alpha.
  const std::string& colourName = document.computedColour(domain);
  if (!colourName.empty())
    if (const auto* colours =
            dynamic_cast<const grv::ColorProperty*>(document.graph().findProperty(colourName)))
      fill = (domain == Domain::Node ? colours->getNodeValue(grv::node(id))
                                     : colours->getEdgeValue(grv::edge(id)))
                 .toHex()
                 .substr(0, 7);
  bool filled = false;
  const auto& repeats = (domain == Domain::Node ? document.gml.nodes : document.gml.edges).repeats;
  // `repeat` is a cursor that the caller carries from element to element. It relies on the repeats
  // being in ascending id order and on elements being written in that order too; an id passed over
  // would block all later ones.
  const std::size_t first = repeat;
  while (repeat < repeats.size() && repeats[repeat].first == id) ++repeat;
  // Structural items are left out of the repeats: a second `id` is a column value, and further
  // ones follow that column's item, so they are not written twice.
  for (Item& made : items) {
    // A key given again in the element follows its first value, as the file had it.
    if (item(made, domain, id, fill, filled) && !made.structural)
      for (std::size_t k = first; k < repeat; ++k)
        if (repeats[k].second.key == made.key) entry(repeats[k].second, 2);
  }
  // No list took the colour, so the element gets a `graphics` list of its own.
  if (!fill.empty() && !filled) {
    indent(2);
    out.text += "graphics [\n      fill ";
    string(fill);
    out.text += "\n    ]\n";
  }
}

std::string GmlOutput::nodeName(unsigned int id) const {
  return ownIds ? document.nodeIds[id] : std::to_string(id);
}

bool GmlOutput::write(std::string& error) {
  const unsigned int nodeCount = document.graph().numberOfNodes();
  // String ids are kept as they are. Otherwise all ids must be integers: `1` and `2` stay, but a
  // single `a` among them makes every node use its index instead.
  ownIds = document.gml.stringIds ||
           std::all_of(document.nodeIds.begin(), document.nodeIds.end(), isInteger);
  const AttributeColumn* label = document.findColumn(Domain::Node, "label");
  // A `label` column from the document has precedence, as a second label would double the key. A
  // markup column does not count, since plan() skips it.
  labelled = !ownIds && (label == nullptr || label->markup);
  for (const GmlEntry& kept : document.gml.before) entry(kept, 0);
  out.text += "graph [\n";
  graphEntries();
  // Planned once and used for all nodes, so the cost of looking up columns does not grow with the
  // graph.
  std::vector<Item> nodeItems = plan(Domain::Node, {"id"});
  std::size_t repeat = 0;
  for (unsigned int id = 0; id < nodeCount; ++id) {
    out.text += "  node [\n";
    elementKeys(nodeItems, Domain::Node, id, repeat);
    out.text += "  ]\n";
    out.flushIfFull();
  }
  std::vector<Item> edgeItems = plan(Domain::Edge, {"id", "source", "target"});
  // Edges have their own list of repeats, so the cursor starts over.
  repeat = 0;
  for (unsigned int id = 0; id < document.graph().numberOfEdges(); ++id) {
    out.text += "  edge [\n";
    elementKeys(edgeItems, Domain::Edge, id, repeat);
    out.text += "  ]\n";
    out.flushIfFull();
  }
  out.text += "]\n";
  for (const GmlEntry& kept : document.gml.after) entry(kept, 0);
  return out.finish("GML", error);
}

}  // namespace

bool writeGml(const GraphDocument& document, std::FILE* stream, std::string& error) {
  return GmlOutput(document, stream).write(error);
}

}  // namespace grvhost
