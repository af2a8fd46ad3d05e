#ifndef GRIVANE_HOST_JSONFIELDS_H
#define GRIVANE_HOST_JSONFIELDS_H

#include <cstddef>
#include <string>
#include <vector>

namespace grvhost {

// What a JSON graph says that the document has no other place for, so that the JSON writer gives
// it back as it was read. Plain data: the json wing fills and reads it.

// How a value was written: its text in the column is the string, the number as written, true or
// false, null, or an array or object as written; Absent where the element has no such member.
enum class JsonType : unsigned char { String, Number, Boolean, Null, Composite, Absent };

// By element id, the type of each value of a column; empty for a column that JSON did not give.
struct JsonColumnFields {
  std::vector<JsonType> types;
  // A member of Cytoscape's elements beside their data (position, classes), not in it.
  bool outside = false;
};

enum class JsonForm { NodeLink, Cytoscape };

struct JsonDocumentFields {
  JsonForm form = JsonForm::NodeLink;
  bool read = false;  // the document came from JSON
  bool multigraph = false;
  // NetworkX's node-link names its list of edges "links" or "edges".
  std::string edgesName = "links";
  // By node id, the type of its id (a string or a number).
  std::vector<JsonType> idTypes;
  // By edge id, the types of its source and target as written.
  std::vector<JsonType> sourceTypes;
  std::vector<JsonType> targetTypes;
  // Where "id", and "source" and "target", stood among an element's other members.
  std::size_t idAt = 0;
  std::size_t endsAt = 0;
  // The graph's own object ("graph", or Cytoscape's "data"), as compact JSON; empty when none.
  std::string graphObject;
};

}  // namespace grvhost

#endif
