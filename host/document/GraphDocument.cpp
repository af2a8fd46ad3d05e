#include "GraphDocument.h"

#include <algorithm>
#include <set>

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

AttributeColumn* GraphDocument::findColumn(Domain domain, const std::string& name) {
  for (AttributeColumn& candidate : columns(domain))
    if (candidate.name == name) return &candidate;
  return nullptr;
}

const AttributeColumn* GraphDocument::findColumn(Domain domain, const std::string& name) const {
  for (const AttributeColumn& candidate : columns(domain))
    if (candidate.name == name) return &candidate;
  return nullptr;
}

AttributeColumn& GraphDocument::column(Domain domain, const std::string& name, AttributeKind kind) {
  if (AttributeColumn* found = findColumn(domain, name)) return *found;
  AttributeColumn made;
  made.name = name;
  made.kind = kind;
  made.graphml.declaredType = kind == AttributeKind::Number ? "double" : "string";
  const std::size_t count = elementCount(graph(), domain);
  // Numbers and colours are read from the property.
  if (kind == AttributeKind::Text) made.text.resize(count);
  made.present.assign(count, false);
  columns(domain).push_back(std::move(made));
  return columns(domain).back();
}

bool GraphDocument::keyInUse(const std::string& keyId) const {
  for (const Domain domain : {Domain::Node, Domain::Edge})
    for (const AttributeColumn& candidate : columns(domain))
      for (const std::string& used : candidate.graphml.keyIds)
        if (used == keyId) return true;
  for (const GraphAttribute& attribute : graphAttributes)
    if (attribute.graphml.keyId == keyId) return true;
  return false;
}

void GraphDocument::dropUnusedKeys(const std::vector<std::string>& keyIds) {
  for (const std::string& keyId : keyIds)
    if (!keyInUse(keyId))
      graphml.keys.erase(std::remove_if(graphml.keys.begin(), graphml.keys.end(),
                                        [&](const GraphMLKey& key) { return key.id == keyId; }),
                         graphml.keys.end());
}

void GraphDocument::markComputed(Domain domain, const std::string& name, AttributeKind kind) {
  AttributeColumn& target = column(domain, name, kind);
  const bool typeFits = kind == AttributeKind::Number ? target.graphml.declaredType == "double" ||
                                                            target.graphml.declaredType == "float"
                                                      : target.graphml.declaredType == "string";
  if (!typeFits || target.markup || target.graphml.keyIds.size() > 1) {
    const std::vector<std::string> oldKeys = std::move(target.graphml.keyIds);
    target.graphml.keyIds.clear();
    target.graphml.keyChoice.clear();
    target.defaultText.reset();
    dropUnusedKeys(oldKeys);
  }
  target.kind = kind;
  target.markup = false;
  target.graphml.declaredType = kind == AttributeKind::Number ? "double" : "string";
  const std::size_t count = elementCount(graph(), domain);
  target.text = std::vector<std::string>();
  target.present.assign(count, true);
  target.dot.html.clear();
  target.json.types.clear();
  if (kind == AttributeKind::Colour)
    (domain == Domain::Node ? nodeColourComputed : edgeColourComputed) = name;
}

void GraphDocument::copyPresence(Domain domain, const std::string& source,
                                 const std::string& target) {
  if (source == target) return;
  AttributeColumn* to = findColumn(domain, target);
  if (to == nullptr) return;
  const AttributeColumn* from = findColumn(domain, source);
  if (from == nullptr)
    to->present.assign(to->present.size(), false);
  else
    to->present = from->present;
}

const std::string& GraphDocument::edgeId(unsigned int id) const {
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

std::optional<AttributeKind> GraphDocument::attributeKind(const std::string& name) const {
  for (const Domain domain : {Domain::Node, Domain::Edge})
    if (const AttributeColumn* found = findColumn(domain, name)) return found->kind;
  return std::nullopt;
}

}  // namespace grvhost
