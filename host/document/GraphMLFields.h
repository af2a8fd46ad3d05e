#ifndef GRIVANE_HOST_GRAPHMLFIELDS_H
#define GRIVANE_HOST_GRAPHMLFIELDS_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grvhost {

// What a GraphML file says that other formats have no place for, kept in the document so that
// the GraphML writer gives it back as it was read. Plain data: the graphml wing fills and reads it.

// A GraphML key as declared, with every attribute of its element, so it is written back as read.
struct GraphMLKey {
  std::string id;
  std::string domain;  // node, edge, graph or all
  std::vector<std::pair<std::string, std::string>> attributes;
  std::optional<std::string> defaultText;
  // Other children of the key element (a description, say), as markup.
  std::string otherMarkup;
};

// The keys one column of node or edge attributes came from.
struct GraphMLColumnFields {
  // GraphML type of the key it came from ("string" for attributes of other formats).
  std::string declaredType = "string";
  // Keys it came from, empty for attributes that have no key yet. A file may declare several
  // keys of one name (NetworkX does for values of different types); `keyChoice` then holds, by
  // element id, which of them the element's value came under.
  std::vector<std::string> keyIds;
  std::vector<unsigned char> keyChoice;
};

// The key of one graph attribute, empty when it has none yet.
struct GraphMLValueFields {
  std::string keyId;
};

// The document-wide part: the keys, the root element and what the graph element held besides
// nodes, edges and data.
struct GraphMLDocumentFields {
  std::vector<GraphMLKey> keys;
  // Attributes of the root element (namespaces, schema location).
  std::vector<std::pair<std::string, std::string>> rootAttributes;
  // Data of the GraphML document itself, after the graph, each by its key id and value.
  struct RootData {
    std::string keyId;
    std::string value;
    bool markup = false;
  };
  std::vector<RootData> rootData;
  // Children of the graph element that are neither nodes, edges nor data (a description, say),
  // as markup.
  std::string graphOtherMarkup;
  // By node id, the node's <port> children as markup; empty when no node has one.
  std::vector<std::string> nodePorts;
  // By edge id, the edge's attributes besides id, source and target (directed, sourceport,
  // targetport), as read; empty when no edge has one.
  std::vector<std::vector<std::pair<std::string, std::string>>> edgeAttributes;
};

}  // namespace grvhost

#endif
