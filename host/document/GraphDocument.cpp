/*
 * Looks up, makes, takes over and drops the attribute columns kept beside a graph, and answers
 * questions about its edges and attribute names. Each domain has one vector of columns and a
 * name-to-position index that the non-const lookups bring up to date. column() tries findColumn()
 * before it falls back to addColumn(), and markComputed() starts from column(). Columns and graph
 * attributes refer to GraphML keys by id, and a key is erased here only once neither refers to it.
 */
#include "GraphDocument.h"

#include <algorithm>
#include <set>
#include <utility>

namespace grvhost {

const char* attributeKindName(AttributeKind kind) {
  switch (kind) {
    case AttributeKind::Number:
      return "numbers";
    case AttributeKind::Colour:
      return "colours";
    case AttributeKind::Text:
      break;
  }
  return "text";
}

namespace {

std::size_t elementCount(const grv::Graph& graph, Domain domain) {
  return domain == Domain::Node ? graph.numberOfNodes() : graph.numberOfEdges();
}

}  // namespace

GraphDocument::GraphDocument() : graphPointer(std::make_unique<grv::Graph>()) {}

std::size_t GraphDocument::columnPosition(Domain domain, const std::string& name) {
  const std::vector<AttributeColumn>& all = columns(domain);
  ColumnIndex& index = indexOf(domain);
  // Callers can change the vector through columns(), so a stored position counts only while it is
  // in range and the column there still bears the name.
  const auto points = [&](std::size_t at) { return at < all.size() && all[at].name == name; };
  auto found = index.positions.find(name);
  // With 3 columns indexed and 5 present, only positions 3 and 4 are added below.
  if (index.indexed <= all.size() && (found == index.positions.end() || points(found->second))) {
    // Only columns appended since the last lookup are taken in: adding n columns costs n.
    for (; index.indexed < all.size(); ++index.indexed)
      index.positions.emplace(all[index.indexed].name, index.indexed);
    // Looked up again because emplace may rehash and invalidate the iterator, and because the name
    // may be among the columns just added.
    found = index.positions.find(name);
    if (found == index.positions.end()) return std::string::npos;
    if (points(found->second)) return found->second;
  }
  // A column was renamed or dropped through columns(): made again, the first of a name winning.
  index.positions.clear();
  for (index.indexed = 0; index.indexed < all.size(); ++index.indexed)
    index.positions.emplace(all[index.indexed].name, index.indexed);
  found = index.positions.find(name);
  return found == index.positions.end() ? std::string::npos : found->second;
}

AttributeColumn* GraphDocument::findColumn(Domain domain, const std::string& name) {
  const std::size_t at = columnPosition(domain, name);
  return at == std::string::npos ? nullptr : &columns(domain)[at];
}

const AttributeColumn* GraphDocument::findColumn(Domain domain, const std::string& name) const {
  const std::vector<AttributeColumn>& all = columns(domain);
  const ColumnIndex& index = indexOf(domain);
  if (index.indexed == all.size()) {
    const auto found = index.positions.find(name);
    if (found == index.positions.end()) {
      // A missing name is final only with as many entries as columns. Fewer entries mean a
      // repeated name, and the scan below settles it.
      if (index.positions.size() == all.size()) return nullptr;
    } else if (found->second < all.size() && all[found->second].name == name) {
      return &all[found->second];
    }
  }
  for (const AttributeColumn& candidate : all)
    if (candidate.name == name) return &candidate;
  return nullptr;
}

// An existing column comes back with its own kind, whatever `kind` asks for; markComputed() is
// what changes a kind. The reference lasts only until the vector reallocates or columns are
// erased.
AttributeColumn& GraphDocument::column(Domain domain, const std::string& name, AttributeKind kind) {
  if (AttributeColumn* found = findColumn(domain, name)) return *found;
  AttributeColumn made;
  made.name = name;
  made.kind = kind;
  made.graphml.declaredType = kind == AttributeKind::Number ? "double" : "string";
  // Sized for the elements the graph has at this moment, so the nodes and edges should be in place
  // first.
  const std::size_t count = elementCount(graph(), domain);
  // Numbers and colours are read from the property.
  if (kind == AttributeKind::Text) made.text.resize(count);
  made.present.assign(count, false);
  return addColumn(domain, std::move(made));
}

AttributeColumn& GraphDocument::addColumn(Domain domain, AttributeColumn made) {
  std::vector<AttributeColumn>& all = columns(domain);
  ColumnIndex& index = indexOf(domain);
  all.push_back(std::move(made));
  // The index takes the new column only if it covered all the earlier ones. Otherwise the column
  // waits for the next non-const lookup, which takes in the whole tail in order.
  if (index.indexed + 1 == all.size()) {
    index.positions.emplace(all.back().name, index.indexed);
    ++index.indexed;
  }
  return all.back();
}

void GraphDocument::reserveColumns(Domain domain, std::size_t count) {
  columns(domain).reserve(columns(domain).size() + count);
  indexOf(domain).positions.reserve(indexOf(domain).positions.size() + count);
}

// One key can serve nodes, edges and the graph itself, so both domains and the graph attributes
// are searched.
bool GraphDocument::keyInUse(const std::string& keyId) const {
  for (const Domain domain : {Domain::Node, Domain::Edge})
    for (const AttributeColumn& candidate : columns(domain))
      for (const std::string& used : candidate.graphml.keyIds)
        if (used == keyId) return true;
  for (const GraphAttribute& attribute : graphAttributes)
    if (attribute.graphml.keyId == keyId) return true;
  return false;
}

// Call this after the references are gone: a column that still lists an id counts as a user and
// keeps the key.
void GraphDocument::dropUnusedKeys(const std::vector<std::string>& keyIds) {
  for (const std::string& keyId : keyIds)
    if (!keyInUse(keyId))
      graphml.keys.erase(std::remove_if(graphml.keys.begin(), graphml.keys.end(),
                                        [&](const GraphMLKey& key) { return key.id == keyId; }),
                         graphml.keys.end());
}

void GraphDocument::markComputed(Domain domain, const std::string& name, AttributeKind kind) {
  AttributeColumn& target = column(domain, name, kind);
  // Computed numbers fit a `double` or `float` key. Over an `int` key this is false, and the
  // column lets go of that key below.
  const bool typeFits = kind == AttributeKind::Number ? target.graphml.declaredType == "double" ||
                                                            target.graphml.declaredType == "float"
                                                      : target.graphml.declaredType == "string";
  if (!typeFits || target.markup || target.graphml.keyIds.size() > 1) {
    // The ids are set aside and removed from the column before dropUnusedKeys() runs, or the
    // column itself would keep them in use.
    const std::vector<std::string> oldKeys = std::move(target.graphml.keyIds);
    target.graphml.keyIds.clear();
    target.graphml.keyChoice.clear();
    target.defaultText.reset();
    dropUnusedKeys(oldKeys);
  }
  // A GEXF attribute keeps its declaration only where its type still fits.
  std::string gexfType = "string";
  // `name` hides the parameter inside this loop only. A declaration without a type counts as
  // `string`.
  for (const auto& [name, value] : target.gexf.declaration)
    if (name == "type") gexfType = value;
  const bool gexfFits = kind == AttributeKind::Number ? gexfType == "double" || gexfType == "float"
                                                      : gexfType == "string";
  // A Number over an `integer` attribute loses its GEXF fields here, while one over a `float`
  // attribute keeps them.
  if (target.gexf.place == GexfPlace::Markup ||
      (target.gexf.place == GexfPlace::Attribute && !gexfFits) ||
      (target.gexf.place != GexfPlace::None && kind == AttributeKind::Text))
    target.gexf = GexfColumnFields();
  target.kind = kind;
  target.markup = false;
  target.graphml.declaredType = kind == AttributeKind::Number ? "double" : "string";
  const std::size_t count = elementCount(graph(), domain);
  // The values now come from the property, so the old text goes, and with it the per-format notes
  // on how that text was written.
  target.text = std::vector<std::string>();
  target.present.assign(count, true);
  target.dot.html.clear();
  target.gml.numeric.clear();
  target.json.types.clear();
  // A later colour on the same domain replaces the remembered name.
  if (kind == AttributeKind::Colour)
    (domain == Domain::Node ? nodeColourComputed : edgeColourComputed) = name;
}

void GraphDocument::dropColumn(Domain domain, const std::string& name) {
  std::vector<AttributeColumn>& all = columns(domain);
  const auto found = std::find_if(
      all.begin(), all.end(), [&](const AttributeColumn& column) { return column.name == name; });
  if (found == all.end()) return;
  // Taken out before erase() destroys the column; the keys are checked afterwards, when this
  // column no longer counts as a user.
  const std::vector<std::string> keyIds = std::move(found->graphml.keyIds);
  all.erase(found);
  dropUnusedKeys(keyIds);
}

void GraphDocument::copyPresence(Domain domain, const std::string& source,
                                 const std::string& target) {
  if (source == target) return;
  AttributeColumn* to = findColumn(domain, target);
  if (to == nullptr) return;
  // `to` stays valid: this lookup may remake the index but does not move the columns.
  const AttributeColumn* from = findColumn(domain, source);
  if (from == nullptr)
    to->present.assign(to->present.size(), false);
  else
    to->present = from->present;
}

const std::string& GraphDocument::edgeId(unsigned int id) const {
  // Static, so that the returned reference outlives the call.
  static const std::string unnamed;
  return id < edgeIds.size() ? edgeIds[id] : unnamed;
}

std::vector<std::string> GraphDocument::attributeNames(AttributeKind kind) const {
  std::set<std::string> names;
  for (const Domain domain : {Domain::Node, Domain::Edge})
    for (const AttributeColumn& candidate : columns(domain))
      if (candidate.kind == kind) names.insert(candidate.name);
  return std::vector<std::string>(names.begin(), names.end());
}

bool GraphDocument::hasParallelEdges() const {
  const grv::Graph& g = graph();
  std::vector<std::pair<unsigned int, unsigned int>> ends;
  ends.reserve(g.numberOfEdges());
  for (const grv::edge e : g.getEdgeVector()) {
    auto pair = std::make_pair(g.source(e).id, g.target(e).id);
    // In an undirected graph 5-2 and 2-5 are the same pair, so both become (2, 5).
    if (!directed && pair.first > pair.second) std::swap(pair.first, pair.second);
    ends.push_back(pair);
  }
  // Sorting puts equal pairs side by side, so comparing neighbours is enough. Two self-loops on
  // one node count as parallel too.
  std::sort(ends.begin(), ends.end());
  return std::adjacent_find(ends.begin(), ends.end()) != ends.end();
}

std::optional<AttributeKind> GraphDocument::attributeKind(const std::string& name) const {
  // Nodes are asked first: a name that is Number on nodes and Text on edges gives Number.
  for (const Domain domain : {Domain::Node, Domain::Edge})
    if (const AttributeColumn* found = findColumn(domain, name)) return found->kind;
  return std::nullopt;
}

}  // namespace grvhost
