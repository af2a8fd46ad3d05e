/*
 * Writes a graph document as JSON, in node-link or Cytoscape form, straight to a stream without
 * building a tree first. The two public writers choose the form, and one Writer then walks the
 * document in order: flags, graph object, nodes, edges. Each value goes out under the JSON type
 * recorded when the document was read from JSON, or under one worked out from its column. All text
 * passes through one buffered output, whose finish() comes last and gives the result. A separate
 * function words what the JSON leaves out, for the caller to report.
 */
#include "JsonWriter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "document/ColumnValues.h"
#include "document/NumberText.h"
#include "files/BlockedOutput.h"

namespace grvhost {

namespace {

// JSON text escaped as it is added, written a megabyte at a time.
class JsonOutput {
 public:
  explicit JsonOutput(std::FILE* stream) : out(stream, std::size_t(1) << 20) {}

  // The text goes out unescaped, so it must already be JSON or punctuation. Only this method
  // checks whether the buffer is full: what string() adds waits for the next raw().
  JsonOutput& raw(std::string_view text) {
    out.text += text;
    out.flushIfFull();
    return *this;
  }
  JsonOutput& string(std::string_view text) {
    out.text += '"';
    for (const char c : text) {
      // Where char is signed, bytes of 0x80 and more are negative and would pass for control
      // characters; as unsigned they are copied as they are, which keeps UTF-8 whole.
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out.text += '\\';
        out.text += c;
      } else if (byte < 0x20) {
        static const char digits[] = "0123456789abcdef";
        out.text += "\\u00";
        out.text += digits[byte >> 4];
        out.text += digits[byte & 15];
      } else {
        out.text += c;
      }
    }
    out.text += '"';
    return *this;
  }
  bool finish(std::string& error) { return out.finish("JSON", error); }

 private:
  BlockedOutput out;
};

// Whether the text is a number as JSON writes one.
bool isJsonNumber(std::string_view text) {
  // One position moves through the grammar's parts in order, and the text is a number only if it
  // ends at the text's end. "-0.5e3" passes; "", "+1", ".5" and "1." fail.
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  // A leading zero stands alone: in "01" the position stops at the 1, and the last test fails.
  if (at < text.size() && text[at] == '0')
    ++at;
  else if (!digits())
    return false;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

// A number JSON can hold is copied as written, so no digit is lost by way of a double. Other
// spellings are read and written anew.
void writeNumber(JsonOutput& output, std::string_view text) {
  if (isJsonNumber(text)) {
    output.raw(text);
    return;
  }
  double value = 0.0;
  // JSON has no infinity or NaN, so these become null, as does text that is no number.
  if (!readNumberText(text, value) || !std::isfinite(value)) {
    output.raw("null");
    return;
  }
  char digits[32];
  // Without a precision, to_chars gives the shortest digits that read back as the same double, at
  // most 24 characters, so 32 are enough.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  output.raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// One column as its members are written.
struct Member {
  // Refers to the document's own column, which must outlive the member.
  const AttributeColumn& column;
  ColumnValues values;
  bool booleans;  // text read as booleans by a format that types them
};

// A boolean in any spelling of the formats that type them: XML Schema's true, false, 1 and 0, and
// the True and False that NetworkX writes into GraphML.
std::optional<bool> booleanOf(std::string_view text) {
  const auto is = [&](std::string_view word) {
    // Only the text's letters are lowered, so the word must be given in lower case. Both ends are
    // passed, so a text of another length never matches.
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  if (is("true") || text == "1") return true;
  if (is("false") || text == "0") return false;
  return std::nullopt;
}

void writeValue(JsonOutput& output, const Member& member, unsigned int id, std::string& scratch) {
  const std::string_view text = member.values.text(id, scratch);
  const std::vector<JsonType>& types = member.column.json.types;
  // A column the run computed has no types; one it did not keeps the file's.
  const std::optional<bool> boolean =
      id >= types.size() && member.booleans ? booleanOf(text) : std::nullopt;
  // The recorded type comes first, then numbers, then booleans. In a column declared boolean
  // without types, "True" is written as true, while "maybe" stays a string in quotes.
  const JsonType type = id < types.size()             ? types[id]
                        : member.values.fromNumbers() ? JsonType::Number
                        : boolean                     ? JsonType::Boolean
                                                      : JsonType::String;
  switch (type) {
    case JsonType::Number:
      writeNumber(output, text);
      break;
    case JsonType::Boolean:
      // With a recorded type no boolean was worked out, and the text is already the true or false
      // the reader stored.
      output.raw(boolean ? (*boolean ? "true" : "false") : text);
      break;
    case JsonType::Composite:
      output.raw(text);
      break;
    case JsonType::Null:
    case JsonType::Absent:
      output.raw("null");
      break;
    case JsonType::String:
      output.string(text);
  }
}

// Each open object needs a flag of its own, true until its first member is written.
void writeKey(JsonOutput& output, bool& first, std::string_view key) {
  output.raw(first ? "" : ", ").string(key).raw(": ");
  first = false;
}

// writeForm fills this by position, so a field added or moved changes what its braces mean.
struct Writer {
  const GraphDocument& document;
  JsonOutput& output;
  bool cytoscape;
  std::string scratch;

  // Markup columns are dropped here; jsonLosses counts the same ones.
  std::vector<Member> members(Domain domain) const {
    std::vector<Member> made;
    for (const AttributeColumn& column : document.columns(domain))
      if (!column.markup)
        made.push_back({column, ColumnValues(document, domain, column),
                        column.graphml.declaredType == "boolean"});
    return made;
  }

  void writeId(const std::string& id, JsonType type) {
    // These ids are JSON text already. Quoting them would turn the id 7 into "7", another id to a
    // reader that tells the types apart.
    if (type == JsonType::Number || type == JsonType::Composite)
      output.raw(id);
    else
      output.string(id);
  }

  JsonType idType(unsigned int node) const {
    const std::vector<JsonType>& types = document.json.idTypes;
    return node < types.size() ? types[node] : JsonType::String;
  }

  // The element's own members: the id or the ends at their place among its columns.
  void writeOwn(Domain domain, unsigned int id, const std::vector<Member>& columns, bool& first) {
    const bool nodes = domain == Domain::Node;
    const std::size_t at = nodes ? document.json.idAt : document.json.endsAt;
    // Counts the columns inside the element, even those this element lacks, so the id or ends keep
    // one place in every element. With `at` 1 and columns a and b, the order is a, id, b.
    std::size_t position = 0;
    const auto fixed = [&] {
      if (nodes) {
        writeKey(output, first, "id");
        writeId(document.nodeIds[id], idType(id));
        // NetworkX takes a Cytoscape node for the one its value names.
        if (cytoscape && !document.json.read) {
          // Written only when no column has the name, or the object would hold the member twice.
          if (document.findColumn(Domain::Node, "value") == nullptr) {
            writeKey(output, first, "value");
            writeId(document.nodeIds[id], idType(id));
          }
          if (document.findColumn(Domain::Node, "name") == nullptr) {
            writeKey(output, first, "name");
            output.string(document.nodeIds[id]);
          }
        }
        return;
      }
      const auto ends = document.graph().ends(grv::edge(id));
      // An end without a recorded type takes its node's, so that an edge names the node exactly as
      // the node's own id is written.
      const auto endType = [&](const std::vector<JsonType>& types, grv::node end) {
        return id < types.size() ? types[id] : idType(end.id);
      };
      writeKey(output, first, "source");
      writeId(document.nodeIds[ends.first.id], endType(document.json.sourceTypes, ends.first));
      writeKey(output, first, "target");
      writeId(document.nodeIds[ends.second.id], endType(document.json.targetTypes, ends.second));
      if (!document.edgeId(id).empty() && document.findColumn(Domain::Edge, "id") == nullptr) {
        writeKey(output, first, "id");
        output.string(document.edgeId(id));
      }
      if (!edgeKeys.empty()) {
        writeKey(output, first, "key");
        output.raw(std::to_string(edgeKeys[id]));
      }
    };
    for (const Member& member : columns) {
      if (member.column.json.outside) continue;
      if (position++ == at) fixed();
      // A recorded null is written even where the column has no value, which keeps it apart from a
      // member the element never had.
      if (!member.values.has(id) &&
          !(id < member.column.json.types.size() && member.column.json.types[id] == JsonType::Null))
        continue;
      writeKey(output, first, member.column.name);
      writeValue(output, member, id, scratch);
    }
    // The place was not reached in the loop, as when the element has no columns or the id comes
    // after them all. With two columns and `at` 2, the position ends at 2 and the id is written
    // here.
    if (position <= at) fixed();
  }

  void writeElements(Domain domain) {
    const std::vector<Member> columns = members(domain);
    const grv::Graph& graph = document.graph();
    const unsigned int count =
        domain == Domain::Node ? graph.numberOfNodes() : graph.numberOfEdges();
    output.raw("[");
    for (unsigned int id = 0; id < count; ++id) {
      output.raw(id == 0 ? "\n    {" : ",\n    {");
      bool first = true;
      if (cytoscape) {
        writeKey(output, first, "data");
        output.raw("{");
        // The data object starts its own list of members; `first` is false by now, so the members
        // beside it follow a comma.
        bool inner = true;
        writeOwn(domain, id, columns, inner);
        output.raw("}");
        for (const Member& member : columns)
          if (member.column.json.outside && member.values.has(id)) {
            writeKey(output, first, member.column.name);
            writeValue(output, member, id, scratch);
          }
      } else {
        writeOwn(domain, id, columns, first);
      }
      output.raw("}");
    }
    output.raw(count == 0 ? "]" : "\n  ]");
  }

  void writeGraphObject() {
    // The file's graph object goes back as it was written, which keeps the nulls and nested values
    // that the graph attributes leave out.
    if (document.json.read && !document.json.graphObject.empty()) {
      output.raw(document.json.graphObject);
      return;
    }
    output.raw("{");
    bool first = true;
    for (const GraphAttribute& attribute : document.graphAttributes)
      if (!attribute.markup) {
        writeKey(output, first, attribute.name);
        output.string(attribute.value);
      }
    output.raw("}");
  }

  // By edge, how many edges before it join the same two nodes: NetworkX's cytoscape_graph keys a
  // multigraph's edges by their "key", and keeps one edge of each pair of ends without them.
  std::vector<unsigned int> edgeKeys;

  void keyParallelEdges() {
    const grv::Graph& graph = document.graph();
    std::vector<std::pair<std::pair<unsigned int, unsigned int>, unsigned int>> ends;
    ends.reserve(graph.numberOfEdges());
    for (unsigned int id = 0; id < graph.numberOfEdges(); ++id) {
      auto [from, to] = graph.ends(grv::edge(id));
      std::pair<unsigned int, unsigned int> pair{from.id, to.id};
      // Without directions, 1 to 2 and 2 to 1 join the same nodes, so the smaller id goes first.
      if (!document.directed && pair.first > pair.second) std::swap(pair.first, pair.second);
      ends.push_back({pair, id});
    }
    // Sorting puts equal pairs side by side, in edge order. Undirected edges 1-2, 2-1 and 1-3
    // become pairs (1,2), (1,2) and (1,3), and get the keys 0, 1 and 0.
    std::sort(ends.begin(), ends.end());
    edgeKeys.assign(ends.size(), 0);
    for (std::size_t k = 1; k < ends.size(); ++k)
      if (ends[k].first == ends[k - 1].first)
        edgeKeys[ends[k].second] = edgeKeys[ends[k - 1].second] + 1;
  }

  // A file's flag is kept even when no edges are parallel; parallel edges set it in any case.
  bool multigraph() const {
    return (document.json.read && document.json.multigraph) || document.hasParallelEdges();
  }

  // The edge keys must be made before the edges are written, since writeOwn takes an empty list to
  // mean that no keys are wanted.
  void write() {
    output.raw("{\n  \"directed\": ").raw(document.directed ? "true" : "false");
    const bool multi = multigraph();
    output.raw(",\n  \"multigraph\": ").raw(multi ? "true" : "false");
    // A file of Cytoscape's own keeps its members as they were.
    if (cytoscape && multi && !document.json.read &&
        document.findColumn(Domain::Edge, "key") == nullptr)
      keyParallelEdges();
    output.raw(cytoscape ? ",\n  \"data\": " : ",\n  \"graph\": ");
    writeGraphObject();
    if (cytoscape) {
      output.raw(",\n  \"elements\": {\"nodes\": ");
      writeElements(Domain::Node);
      output.raw(", \"edges\": ");
      writeElements(Domain::Edge);
      output.raw("}\n}\n");
      return;
    }
    output.raw(",\n  \"nodes\": ");
    writeElements(Domain::Node);
    // "links" unless the file named them otherwise: what node_link_graph reads by default.
    output.raw(",\n  ")
        .string(document.json.read && document.json.form == JsonForm::NodeLink
                    ? document.json.edgesName
                    : std::string("links"))
        .raw(": ");
    writeElements(Domain::Edge);
    output.raw("\n}\n");
  }
};

bool writeForm(const GraphDocument& document, bool cytoscape, std::FILE* stream,
               std::string& error) {
  JsonOutput output(stream);
  Writer{document, output, cytoscape, {}, {}}.write();
  return output.finish(error);
}

}  // namespace

// Keeps the form of a document read from JSON; a document from elsewhere is written as node-link.
bool writeJson(const GraphDocument& document, std::FILE* stream, std::string& error) {
  return writeForm(document, document.json.read && document.json.form == JsonForm::Cytoscape,
                   stream, error);
}

bool writeCytoscapeJson(const GraphDocument& document, std::FILE* stream, std::string& error) {
  return writeForm(document, true, stream, error);
}

// Counts every level: two subgraphs, one of them holding three more, make five.
static std::size_t subgraphCount(const std::vector<DotSubgraph>& subgraphs) {
  std::size_t count = subgraphs.size();
  for (const DotSubgraph& subgraph : subgraphs) count += subgraphCount(subgraph.subgraphs);
  return count;
}

// Gives an empty string when there is nothing to tell, else a phrase such as "1 subgraph and 2
// columns of markup".
std::string jsonLosses(const GraphDocument& document) {
  const std::size_t subgraphs = subgraphCount(document.dot.subgraphs);
  std::size_t markup = 0;
  for (const Domain domain : {Domain::Node, Domain::Edge})
    markup += static_cast<std::size_t>(
        std::count_if(document.columns(domain).begin(), document.columns(domain).end(),
                      [](const AttributeColumn& column) { return column.markup; }));
  std::string lost =
      subgraphs == 0 ? std::string()
                     : std::to_string(subgraphs) + (subgraphs == 1 ? " subgraph" : " subgraphs");
  if (markup > 0)
    lost += (lost.empty() ? "" : " and ") + std::to_string(markup) +
            (markup == 1 ? " column of markup" : " columns of markup");
  return lost;
}

}  // namespace grvhost
