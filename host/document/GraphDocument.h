#ifndef GRIVANE_HOST_GRAPHDOCUMENT_H
#define GRIVANE_HOST_GRAPHDOCUMENT_H

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <grivane/Graph.h>

namespace grvhost {

enum class Domain { Node, Edge };

// What an attribute's values are: numbers and colours live in a graph property of the attribute's
// name; text is only carried through to the output.
enum class AttributeKind { Text, Number, Colour };

// One attribute of the nodes or of the edges as the file gave it. The original text is kept so
// that a value the run did not change is written back exactly as it was read.
struct AttributeColumn {
  std::string name;
  AttributeKind kind = AttributeKind::Text;
  // GraphML type of the key it came from ("string" for DOT attributes).
  std::string declaredType = "string";
  // GraphML keys it came from, empty for attributes that have no key yet. A file may declare
  // several keys of one name (NetworkX does for values of different types); `keyChoice` then
  // holds, by element id, which of them the element's value came under.
  std::vector<std::string> keyIds;
  std::vector<unsigned char> keyChoice;
  // The values are GraphML markup (elements), not plain text.
  bool markup = false;
  std::optional<std::string> defaultText;
  std::vector<std::string> text;  // by element id
  std::vector<bool> present;      // by element id
  // By element id, whether a DOT value is an HTML string (<...>); empty when none is.
  std::vector<bool> html;
};

// A GraphML key as declared, with every attribute of its element, so it is written back as read.
struct GraphMLKey {
  std::string id;
  std::string domain;  // node, edge, graph or all
  std::vector<std::pair<std::string, std::string>> attributes;
  std::optional<std::string> defaultText;
  // Other children of the key element (a description, say), as markup.
  std::string otherMarkup;
};

struct GraphAttribute {
  std::string name;
  std::string keyId;  // GraphML key, empty for DOT
  std::string value;
  bool markup = false;
};

// A graph read from a file: the framework's graph with its number and colour properties, plus
// what the file held that the framework has no place for (element names, text attributes, keys).
class GraphDocument {
 public:
  GraphDocument();

  grv::Graph& graph() { return *graphPointer; }
  const grv::Graph& graph() const { return *graphPointer; }

  std::vector<AttributeColumn>& columns(Domain domain) {
    return domain == Domain::Node ? nodeColumns : edgeColumns;
  }
  const std::vector<AttributeColumn>& columns(Domain domain) const {
    return domain == Domain::Node ? nodeColumns : edgeColumns;
  }
  AttributeColumn* findColumn(Domain domain, const std::string& name);
  const AttributeColumn* findColumn(Domain domain, const std::string& name) const;
  // The column of that name, made empty (no element has a value) when missing.
  AttributeColumn& column(Domain domain, const std::string& name, AttributeKind kind);

  // The property `name` now holds a computed value of `kind` on every element of `domain`: the
  // column is made or taken over, and leaves a GraphML key whose type no longer fits.
  void markComputed(Domain domain, const std::string& name, AttributeKind kind);
  // The elements of `domain` that have a value of `target` become those that have one of
  // `source` (none when `source` has no column).
  void copyPresence(Domain domain, const std::string& source, const std::string& target);

  // Names of the attributes of one kind on nodes or edges, in name order, each once.
  std::vector<std::string> attributeNames(AttributeKind kind) const;
  // The kind of the attribute `name` on nodes or edges, when there is one.
  std::optional<AttributeKind> attributeKind(const std::string& name) const;

  std::string graphId;
  bool directed = true;
  bool strict = false;
  std::vector<std::string> nodeIds;  // by node id
  std::vector<std::string> edgeIds;  // by edge id, empty when the file gave none
  std::vector<GraphAttribute> graphAttributes;
  std::vector<GraphMLKey> graphmlKeys;
  // Attributes of the GraphML root element (namespaces, schema location).
  std::vector<std::pair<std::string, std::string>> graphmlRootAttributes;
  // Data of the GraphML document itself, after the graph.
  std::vector<GraphAttribute> graphmlRootData;
  // Children of the GraphML graph element that are neither nodes, edges nor data (a description,
  // say), as markup.
  std::string graphOtherMarkup;
  // Things read but not kept, for the user to hear about.
  std::vector<std::string> warnings;

 private:
  bool keyInUse(const std::string& keyId) const;
  void dropUnusedKeys(const std::vector<std::string>& keyIds);

  std::unique_ptr<grv::Graph> graphPointer;
  std::vector<AttributeColumn> nodeColumns;
  std::vector<AttributeColumn> edgeColumns;
};

}  // namespace grvhost

#endif
