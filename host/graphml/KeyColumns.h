#ifndef GRIVANE_HOST_KEYCOLUMNS_H
#define GRIVANE_HOST_KEYCOLUMNS_H

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "document/NumberText.h"
#include "graphml/ListedChildren.h"
#include "xml/XmlSource.h"

namespace grvhost {

inline bool isNumericType(const std::string& type) {
  return type == "int" || type == "long" || type == "float" || type == "double";
}

inline bool parseInteger(std::string_view text, double& value) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  text = text.substr(first, last - first + 1);
  if (text.size() > 1 && text[0] == '+') text.remove_prefix(1);
  long long parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = static_cast<double>(parsed);
  return true;
}

// The number a value of a numeric GraphML type holds.
inline bool parseNumber(const std::string& type, std::string_view text, double& value) {
  if (type == "int" || type == "long") return parseInteger(text, value);
  return readNumberText(text, value);
}

// GraphML's keys as the document's columns: each key's column for nodes and for edges (keys of
// one name share a column), the values read into them, the numbers kept for each column until
// its property is made, and the properties made once every element is read.
class KeyColumns {
 public:
  explicit KeyColumns(const XmlSource& source) : source(source) {}

  // The root's keys, each with the columns of the kinds it is declared for. Key ids point into
  // the parsed text, which must outlive the columns.
  void readKeys(const pugi::xml_node& root, GraphDocument& document);
  // The index of the key of that id, or npos.
  std::size_t find(std::string_view id) const {
    const auto found = keyById.find(id);
    return found == keyById.end() ? std::string_view::npos : found->second;
  }
  const std::string& type(std::size_t key) const { return keys[key].type; }
  // A value of a node or an edge, listed (`listed`) or read from the element.
  void readValue(const pugi::xml_node& element, std::size_t keyIndex, const Value* listed,
                 Domain domain, unsigned int id, GraphDocument& document);
  // A <data> of the graph, as a graph attribute.
  void readGraphData(const pugi::xml_node& element, GraphDocument& document);
  // Every column of the kind holds at least `count` elements.
  void growColumns(GraphDocument& document, Domain domain, std::size_t count);
  // Room for `count` elements in every column of the kind, none of them made yet.
  void reserveColumns(GraphDocument& document, Domain domain, std::size_t count);
  void makeProperties(GraphDocument& document, Domain domain);
  // Keys used on another kind of element than they are declared for.
  const Leniency& otherKinds() const { return otherKindKeys; }

 private:
  // One key as the reader uses it: where its node, edge and graph values go.
  struct KeyUse {
    std::size_t keyIndex;
    std::string name;
    std::string type;
    bool forNode = false;
    bool forEdge = false;
    bool forGraph = false;
    int nodeColumn = -1;
    int edgeColumn = -1;
    // Which of its column's keys this is.
    unsigned char nodeChoice = 0;
    unsigned char edgeChoice = 0;
    pugi::xml_node element;
  };
  // Numbers read for one column, by element id, until the property is made.
  struct PendingColumn {
    std::vector<double> numbers;
    // Whether `numbers` grows with the elements: some key of the column is numeric.
    bool keepsNumbers = false;
    bool numericKeys = true;
    bool stringKeys = true;
    bool allColours = true;
    bool anyValue = false;
  };

  void addColumn(GraphDocument& document, Domain domain, KeyUse& use, std::size_t count);

  const XmlSource& source;
  std::vector<KeyUse> keys;
  std::unordered_map<std::string_view, std::size_t> keyById;
  std::vector<PendingColumn> pendingNodes;
  std::vector<PendingColumn> pendingEdges;
  Leniency otherKindKeys;
};

}  // namespace grvhost

#endif
