#ifndef GRIVANE_HOST_GRAPHDOCUMENT_H
#define GRIVANE_HOST_GRAPHDOCUMENT_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <grivane/Graph.h>

#include "document/CsvFields.h"
#include "document/DotFields.h"
#include "document/GexfFields.h"
#include "document/GmlFields.h"
#include "document/GraphMLFields.h"
#include "document/JsonFields.h"
#include "document/PajekFields.h"

namespace grvhost {

enum class Domain { Node, Edge };

// What an attribute's values are: numbers and colours live in a graph property of the attribute's
// name; text is only carried through to the output.
enum class AttributeKind { Text, Number, Colour };

// What an attribute of the kind holds, for messages: "numbers", "colours" or "text".
const char* attributeKindName(AttributeKind kind);

// One attribute of the nodes or of the edges as the file gave it. The original text is kept so
// that a value the run did not change is written back exactly as it was read.
struct AttributeColumn {
  std::string name;
  AttributeKind kind = AttributeKind::Text;
  // The values are markup (elements), not plain text: a format without markup leaves them out.
  bool markup = false;
  std::optional<std::string> defaultText;
  // By element id; none for a computed column, whose values are those of its property.
  std::vector<std::string> text;
  std::vector<bool> present;  // by element id
  // What only one format says of the column.
  GraphMLColumnFields graphml;
  DotColumnFields dot;
  GexfColumnFields gexf;
  GmlColumnFields gml;
  JsonColumnFields json;
};

struct GraphAttribute {
  std::string name;
  std::string value;
  bool markup = false;
  GraphMLValueFields graphml;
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
  // Columns are found by name through an index beside them: columns appended to columns() are
  // taken in at the next lookup, and a lookup that meets a column renamed or dropped there makes
  // the index again. The const lookups change nothing: with columns not yet indexed they search.
  AttributeColumn* findColumn(Domain domain, const std::string& name);
  const AttributeColumn* findColumn(Domain domain, const std::string& name) const;
  // The position of the column of that name in columns(), or npos.
  std::size_t columnPosition(Domain domain, const std::string& name);
  // The column of that name, made empty (no element has a value) when missing.
  AttributeColumn& column(Domain domain, const std::string& name, AttributeKind kind);
  // Appends a column whose name no column has, and returns it.
  AttributeColumn& addColumn(Domain domain, AttributeColumn made);
  // Room for `count` more columns of the domain.
  void reserveColumns(Domain domain, std::size_t count);

  // The property `name` now holds a computed value of `kind` on every element of `domain`: the
  // column is made or taken over, and leaves a GraphML key whose type no longer fits.
  void markComputed(Domain domain, const std::string& name, AttributeKind kind);
  // The colour property last marked computed on `domain`, empty when none was: a writer gives
  // it to the colour fields other tools keep in their own markup.
  const std::string& computedColour(Domain domain) const {
    return domain == Domain::Node ? nodeColourComputed : edgeColourComputed;
  }
  // The column `name` of `domain` is no longer written, nor the GraphML keys only it used.
  void dropColumn(Domain domain, const std::string& name);
  // The elements of `domain` that have a value of `target` become those that have one of
  // `source` (none when `source` has no column).
  void copyPresence(Domain domain, const std::string& source, const std::string& target);

  // The name of edge `id`, empty when it has none.
  const std::string& edgeId(unsigned int id) const;

  // Names of the attributes of one kind on nodes or edges, in name order, each once.
  std::vector<std::string> attributeNames(AttributeKind kind) const;
  // The kind of the attribute `name` on nodes or edges, when there is one.
  std::optional<AttributeKind> attributeKind(const std::string& name) const;
  // Whether two edges join the same two nodes (in the same direction, when the graph is
  // directed): the formats whose readers need a multigraph declared are told so.
  bool hasParallelEdges() const;

  std::string graphId;
  bool directed = true;
  std::vector<std::string> nodeIds;  // by node id
  // By edge id, the names the file gave its edges: an empty name, or no entry at all past the
  // end (a document a program made may name none), stands for an edge without a name.
  std::vector<std::string> edgeIds;
  std::vector<GraphAttribute> graphAttributes;
  // What only one format says of the whole document.
  GraphMLDocumentFields graphml;
  DotDocumentFields dot;
  GexfDocumentFields gexf;
  GmlDocumentFields gml;
  PajekDocumentFields pajek;
  CsvDocumentFields csv;
  JsonDocumentFields json;
  // Things read but not kept, for the user to hear about.
  std::vector<std::string> warnings;

 private:
  bool keyInUse(const std::string& keyId) const;
  void dropUnusedKeys(const std::vector<std::string>& keyIds);

  // Names to positions in one domain's columns, and how many of them it has taken in.
  struct ColumnIndex {
    std::unordered_map<std::string, std::size_t> positions;
    std::size_t indexed = 0;
  };
  ColumnIndex& indexOf(Domain domain) { return domain == Domain::Node ? nodeIndex : edgeIndex; }
  const ColumnIndex& indexOf(Domain domain) const {
    return domain == Domain::Node ? nodeIndex : edgeIndex;
  }

  std::unique_ptr<grv::Graph> graphPointer;
  std::vector<AttributeColumn> nodeColumns;
  std::vector<AttributeColumn> edgeColumns;
  ColumnIndex nodeIndex;
  ColumnIndex edgeIndex;
  std::string nodeColourComputed;
  std::string edgeColourComputed;
};

}  // namespace grvhost

#endif
