#include "JsonReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "JsonColumnFill.h"
#include "JsonIdWorker.h"
#include "document/ColumnTyping.h"
#include "document/Utf8Text.h"
#include "files/Progress.h"
#include "files/UsableCores.h"
#include "xml/NodeIdIndex.h"

namespace grvhost {

namespace {

namespace od = simdjson::ondemand;

// A failure at a place of the text, thrown inside this file only.
struct ReadFailure {
  const char* at;
  std::string what;
};

using Piece = JsonColumnFill::Piece;

constexpr std::size_t none = SIZE_MAX;

// The columns of one domain as they are met, each name once, and the values read for each.
// Elements mostly have the same few members in the same order: the search starts after the
// column last found, and compares the member's name as written, which is the name itself when
// it holds no quote or backslash.
struct Columns {
  std::vector<AttributeColumn>& columns;
  std::vector<std::vector<Piece>> values;  // by element
  std::vector<bool> plain;

  explicit Columns(std::vector<AttributeColumn>& columns) : columns(columns) {}

  std::size_t written(const od::raw_json_string& key) {
    const std::size_t count = columns.size();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = (next + k) % count;
      if (plain[at] && key.unsafe_is_equal(columns[at].name)) {
        next = at + 1;
        return at;
      }
    }
    return none;
  }
  std::size_t named(std::string_view name) {
    const std::size_t count = columns.size();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = (next + k) % count;
      if (columns[at].name == name) {
        next = at + 1;
        return at;
      }
    }
    columns.emplace_back();
    columns.back().name = std::string(name);
    values.emplace_back();
    plain.push_back(name.find_first_of("\"\\") == std::string_view::npos);
    next = columns.size();
    return next - 1;
  }

 private:
  std::size_t next = 0;
};

// A member's name, and its column when the name was found as written among the columns'.
struct Member {
  std::string_view name;
  std::size_t column = none;
};

class Reader {
 public:
  // A node takes some 16 bytes of JSON at the least: a bound on the nodes a text of `size` holds.
  // A text of a megabyte or more may have its ids indexed on a thread beside the reading.
  Reader(const ReadLimits& limits, GraphDocument& document, std::size_t size)
      : limits(limits),
        document(document),
        nodeColumns(document.columns(Domain::Node)),
        edgeColumns(document.columns(Domain::Edge)),
        nodeIndex(size / 16, 0),
        ids(nodeIndex, size >= (std::size_t(1) << 20) && UsableCores::count() > 1) {}

  void read(od::document& root);

 private:
  [[noreturn]] void failAt(const char* at, std::string what) {
    throw ReadFailure{at, std::move(what)};
  }
  static const char* here(od::value& value) { return value.raw_json_token().data(); }

  Piece readValue(od::value& value);
  std::size_t store(Columns& columns, const Member& member, od::value& value, std::size_t id);
  std::string_view keyOf(od::field& field);
  Member memberOf(od::field& field, Columns& columns, bool cytoscape, bool nodes);
  void failOnDuplicate(const JsonIdWorker::Duplicate* duplicate);
  void readTop(od::document& root);
  void readNodes(od::array nodes, bool cytoscape);
  void readEdges(od::array edges, bool cytoscape);
  void readElement(od::object element, Domain domain, bool cytoscape, std::size_t id,
                   const char* at);
  void readGraphObject(od::value value);
  void finish();
  void typeColumns(JsonColumnFill& filling, std::vector<JsonColumnFill::Job>& jobs,
                   std::size_t nodeColumnCount);
  // The parse of an array or object is left to the element that takes it whole, which skips
  // its inside: kept as it was written, it must be JSON itself.
  void checkComposite(std::string_view text, const char* at) {
    simdjson::dom::element parsed;
    if (compositeParser.parse(text.data(), text.size(), true).get(parsed) != simdjson::SUCCESS)
      failAt(at, "malformed JSON inside an array or object");
  }

  const ReadLimits& limits;
  GraphDocument& document;
  Columns nodeColumns;
  Columns edgeColumns;
  NodeIdIndex nodeIndex;
  // The nodes' ids as they are indexed, and the edges' ends one after the other, source then
  // target, which are only looked up.
  JsonIdWorker ids;
  std::vector<std::string_view> nodeIds;
  std::vector<std::string> leftOut;
  simdjson::dom::parser compositeParser;
};

// Every other format keeps ids as text, and so do the outputs: a number and a string that read
// the same would become one node there, so they are refused here too, saying why.
std::string secondNode(JsonType before, JsonType now, std::string_view id) {
  const std::string shown(id.substr(0, 64));
  if (before == now) return "a second node of id \"" + shown + "\"";
  const auto written = [&](JsonType type) {
    return type == JsonType::Number ? shown : "\"" + shown + "\"";
  };
  return "ids " + written(before) + " and " + written(now) +
         " are the same id once written as text";
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

Piece Reader::readValue(od::value& value) {
  const std::string_view token = value.raw_json_token();
  const char* at = token.data();
  switch (value.type().value()) {
    case od::json_type::string: {
      // A string without escapes is itself between its quotes; simdjson unescapes the others.
      std::string_view read = trimmed(token);
      if (read.size() >= 2 && read.back() == '"' && read.find('\\') == std::string_view::npos)
        read = read.substr(1, read.size() - 2);
      else
        read = value.get_string().value();
      if (limits.maxValueBytes != 0 && read.size() > limits.maxValueBytes)
        failAt(at, "a string of " + std::to_string(read.size()) + " bytes, more than " +
                       std::to_string(limits.maxValueBytes) +
                       "; give --max-value-bytes N to allow more (0: no limit)");
      if (invalidTextOffset(read) != std::string_view::npos)
        failAt(at, "a string holding a control character");
      return {read, JsonType::String};
    }
    case od::json_type::number:
      return {trimmed(token), JsonType::Number};
    case od::json_type::boolean:
      return {value.get_bool().value() ? "true" : "false", JsonType::Boolean};
    case od::json_type::null:
      if (!value.is_null().value()) failAt(at, "a malformed null");
      return {std::string_view(), JsonType::Null};
    default: {
      const std::string_view text = trimmed(simdjson::to_json_string(value).value());
      checkComposite(text, at);
      if (limits.maxValueBytes != 0 && text.size() > limits.maxValueBytes)
        failAt(at, "an array or object of " + std::to_string(text.size()) + " bytes, more than " +
                       std::to_string(limits.maxValueBytes) +
                       "; give --max-value-bytes N to allow more (0: no limit)");
      if (invalidTextOffset(text) != std::string_view::npos)
        failAt(at, "a string holding a control character");
      return {text, JsonType::Composite};
    }
  }
}

std::size_t Reader::store(Columns& columns, const Member& member, od::value& value,
                          std::size_t id) {
  const std::size_t column = member.column != none ? member.column : columns.named(member.name);
  std::vector<Piece>& values = columns.values[column];
  if (values.size() > id)
    failAt(here(value), "a second member \"" + std::string(member.name) + "\"");
  values.resize(id);
  values.push_back(readValue(value));
  return column;
}

std::string_view Reader::keyOf(od::field& field) {
  const std::string_view key = field.unescaped_key().value();
  if (invalidTextOffset(key) != std::string_view::npos)
    failAt(nullptr, "a member name holding a control character");
  return key;
}

// The names the reader looks for, and the columns', are compared as written; a name that is
// none of them is unescaped.
Member Reader::memberOf(od::field& field, Columns& columns, bool cytoscape, bool nodes) {
  static constexpr std::string_view outside[] = {"data", "id", "source", "target"};
  static constexpr std::string_view nodeWords[] = {"id"};
  static constexpr std::string_view edgeWords[] = {"source", "target"};
  const od::raw_json_string key = field.key();
  const auto words = [&](const auto& list) -> const std::string_view* {
    for (const std::string_view& word : list)
      if (key.unsafe_is_equal(word)) return &word;
    return nullptr;
  };
  const std::string_view* word = cytoscape ? words(outside)
                                 : nodes   ? words(nodeWords)
                                           : words(edgeWords);
  if (word != nullptr) return {*word};
  const std::size_t column = columns.written(key);
  if (column != none) return {columns.columns[column].name, column};
  return {keyOf(field)};
}

void Reader::readElement(od::object element, Domain domain, bool cytoscape, std::size_t id,
                         const char* at) {
  const bool nodes = domain == Domain::Node;
  Columns& columns = nodes ? nodeColumns : edgeColumns;
  Piece first;
  Piece second;
  bool hasFirst = false;
  bool hasSecond = false;
  std::size_t position = 0;
  bool sawData = false;
  for (od::field field : element) {
    const Member member = memberOf(field, columns, cytoscape, nodes);
    const std::string_view key = member.name;
    od::value value = field.value();
    if (cytoscape && key == "data") {
      if (sawData) failAt(at, "a second \"data\"");
      if (value.type().value() != od::json_type::object) failAt(at, "\"data\" is not an object");
      sawData = true;
      readElement(value.get_object().value(), domain, false, id, at);
      continue;
    }
    if (cytoscape) {
      // Cytoscape's members beside the data (position, classes, selected) are columns too,
      // written back beside it.
      if (key == "source" || key == "target" || key == "id")
        failAt(at, "\"" + std::string(key) + "\" outside \"data\"");
      columns.columns[store(columns, member, value, id)].json.outside = true;
      continue;
    }
    const bool isFirst = nodes ? key == "id" : key == "source";
    const bool isSecond = !nodes && key == "target";
    if (isFirst || isSecond) {
      if (id == 0) (nodes ? document.json.idAt : document.json.endsAt) = position;
      const Piece read = readValue(value);
      (isFirst ? first : second) = read;
      (isFirst ? hasFirst : hasSecond) = true;
      if (read.type == JsonType::Null || read.type == JsonType::Boolean)
        failAt(at, isSecond ? "a target that is neither a string nor a number"
                            : std::string(nodes ? "an id" : "a source") +
                                  " that is neither a string nor a number");
      continue;
    }
    ++position;
    store(columns, member, value, id);
  }
  if (cytoscape) {
    if (!sawData) failAt(at, std::string(nodes ? "a node" : "an edge") + " without \"data\"");
    return;
  }
  if (nodes) {
    if (!hasFirst) failAt(at, "node " + std::to_string(id + 1) + " has no \"id\"");
    nodeIds.push_back(first.text());
    document.json.idTypes.push_back(first.type);
    ids.addId(first.text(), at, static_cast<unsigned int>(id));
    failOnDuplicate(ids.duplicateSoFar());
  } else {
    if (!hasFirst || !hasSecond)
      failAt(at, "edge " + std::to_string(id + 1) + " has no \"" +
                     (hasFirst ? "target" : "source") + "\"");
    ids.addEnd(first.text());
    ids.addEnd(second.text());
    document.json.sourceTypes.push_back(first.type);
    document.json.targetTypes.push_back(second.type);
  }
}

void Reader::failOnDuplicate(const JsonIdWorker::Duplicate* duplicate) {
  if (duplicate == nullptr) return;
  const std::vector<JsonType>& types = document.json.idTypes;
  failAt(duplicate->id.at,
         secondNode(types[duplicate->before], types[duplicate->id.node], duplicate->id.text));
}

void Reader::readNodes(od::array nodes, bool cytoscape) {
  std::size_t id = nodeIds.size();
  for (od::value element : nodes) {
    const char* at = here(element);
    if (element.type().value() != od::json_type::object) failAt(at, "a node that is not an object");
    readElement(element.get_object().value(), Domain::Node, cytoscape, id, at);
    ++id;
  }
}

void Reader::readEdges(od::array edges, bool cytoscape) {
  std::size_t id = ids.ends() / 2;
  for (od::value element : edges) {
    const char* at = here(element);
    if (element.type().value() != od::json_type::object)
      failAt(at, "an edge that is not an object");
    readElement(element.get_object().value(), Domain::Edge, cytoscape, id, at);
    ++id;
  }
}

void Reader::readGraphObject(od::value value) {
  const bool object = value.type().value() == od::json_type::object;
  const char* at = here(value);
  if (!object) {
    document.json.graphObject.assign(trimmed(simdjson::to_json_string(value).value()));
    checkComposite(document.json.graphObject, at);
    return;
  }
  od::object members = value.get_object().value();
  document.json.graphObject.assign(trimmed(simdjson::to_json_string(members).value()));
  checkComposite(document.json.graphObject, at);
  members.reset();
  for (od::field field : members) {
    GraphAttribute attribute;
    attribute.name.assign(keyOf(field));
    od::value member = field.value();
    const Piece piece = readValue(member);
    attribute.value.assign(piece.text());
    if (piece.type != JsonType::Null && piece.type != JsonType::Composite)
      document.graphAttributes.push_back(std::move(attribute));
  }
}

void Reader::read(od::document& root) {
  try {
    readTop(root);
  } catch (...) {
    // A second node of an id comes before any fault after it, though indexing may tell it later.
    failOnDuplicate(ids.finish());
    throw;
  }
}

void Reader::readTop(od::document& root) {
  if (root.type().value() != od::json_type::object)
    failAt(nullptr, "the document is not a JSON object of a graph");
  od::object top = root.get_object().value();
  bool cytoscape = false;
  bool nodesSeen = false;
  for (od::field field : top) {
    const std::string key(keyOf(field));
    od::value value = field.value();
    const char* at = here(value);
    if (key == "directed" || key == "multigraph") {
      if (value.type().value() != od::json_type::boolean)
        failAt(at, "\"" + key + "\" is not true or false");
      (key == "directed" ? document.directed : document.json.multigraph) = value.get_bool().value();
    } else if (key == "graph" || key == "data") {
      readGraphObject(value);
    } else if (key == "nodes" || key == "links" || key == "edges") {
      if (value.type().value() != od::json_type::array)
        failAt(at, "\"" + key + "\" is not an array");
      if (key == "nodes") {
        nodesSeen = true;
        readNodes(value.get_array().value(), false);
      } else {
        document.json.edgesName = key;
        readEdges(value.get_array().value(), false);
      }
    } else if (key == "elements") {
      if (value.type().value() != od::json_type::object)
        failAt(at, "\"elements\" is not an object");
      cytoscape = true;
      od::object parts = value.get_object().value();
      for (od::field part : parts) {
        const std::string name(keyOf(part));
        od::value list = part.value();
        if (name != "nodes" && name != "edges") {
          leftOut.push_back("elements." + name);
          continue;
        }
        if (list.type().value() != od::json_type::array)
          failAt(here(list), "\"elements." + name + "\" is not an array");
        if (name == "nodes") {
          nodesSeen = true;
          readNodes(list.get_array().value(), true);
        } else {
          readEdges(list.get_array().value(), true);
        }
      }
    } else {
      leftOut.push_back(key);
    }
  }
  // simdjson leaves what follows the object to its caller.
  const char* rest = nullptr;
  if (root.current_location().get(rest) == simdjson::SUCCESS && rest != nullptr)
    failAt(rest, "text after the graph's object");
  if (!nodesSeen)
    failAt(nullptr,
           "neither NetworkX's node-link form (\"nodes\" and \"links\") nor Cytoscape's "
           "(\"elements\" with \"nodes\" and \"edges\")");
  document.json.form = cytoscape ? JsonForm::Cytoscape : JsonForm::NodeLink;
  finish();
}

void Reader::finish() {
  failOnDuplicate(ids.finish());
  // The columns are filled on other threads while this one makes the graph, and typed here.
  std::vector<JsonColumnFill::Job> jobs;
  for (Columns* columns : {&nodeColumns, &edgeColumns})
    for (std::size_t k = 0; k < columns->columns.size(); ++k) {
      JsonColumnFill::Job& job = jobs.emplace_back();
      job.column = &columns->columns[k];
      job.values = &columns->values[k];
      job.count = columns == &nodeColumns ? nodeIds.size() : ids.ends() / 2;
    }
  // A thread takes a piece of some ten thousand values or more in the time it takes to start.
  const std::size_t elements = nodeIds.size() + ids.ends() / 2;
  const unsigned int helpers =
      elements < (std::size_t(1) << 14) ? 0 : std::min(UsableCores::count(), 8u) - 1;
  // The ends not looked up yet are looked up first, on every thread; those that name no listed
  // node are added in order, below, while the columns are filled.
  ids.lookUpRest(helpers);
  JsonColumnFill filling(jobs,
                         static_cast<unsigned int>(std::min<std::size_t>(helpers, jobs.size())));
  std::size_t added = 0;
  const auto nodeOf = [&](const NodeIdIndex::Key& key, JsonType type) {
    unsigned int node = nodeIndex.find(key);
    if (node == UINT_MAX) {
      node = static_cast<unsigned int>(nodeIds.size());
      nodeIndex.insert(key, node);
      nodeIds.push_back(key.id);
      document.json.idTypes.push_back(type);
      ++added;
    }
    return node;
  };
  const std::size_t count = ids.ends() / 2;
  std::vector<std::pair<unsigned int, unsigned int>> nodesOf(count);
  for (std::size_t edge = 0; edge < count; ++edge) {
    const auto end = [&](std::size_t k, JsonType type) {
      const unsigned int found = ids.endNode(k);
      return found != UINT_MAX ? found : nodeOf(nodeIndex.key(ids.end(k)), type);
    };
    nodesOf[edge] = {end(2 * edge, document.json.sourceTypes[edge]),
                     end(2 * edge + 1, document.json.targetTypes[edge])};
  }
  document.nodeIds.assign(nodeIds.begin(), nodeIds.end());
  grv::Graph& graph = document.graph();
  graph.addNodes(static_cast<unsigned int>(nodeIds.size()));
  graph.reserveEdges(static_cast<unsigned int>(count));
  for (const auto& [from, to] : nodesOf) graph.addEdge(grv::node(from), grv::node(to));
  if (added > 0)
    document.warnings.push_back(std::to_string(added) + " node" + (added == 1 ? "" : "s") +
                                " named by edges but not listed among the nodes; added");
  if (!leftOut.empty()) {
    std::string names;
    for (const std::string& name : leftOut) names += (names.empty() ? "" : ", ") + name;
    document.warnings.push_back("members the graph has no place for, left out: " + names);
  }
  typeColumns(filling, jobs, nodeColumns.columns.size());
  document.json.read = true;
}

// In the columns' order, since a column's name may be taken by a property of another's kind.
void Reader::typeColumns(JsonColumnFill& filling, std::vector<JsonColumnFill::Job>& jobs,
                         std::size_t nodeColumnCount) {
  const grv::Graph& graph = document.graph();
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    const JsonColumnFill::Job& job = filling.wait(k);
    AttributeColumn& column = *job.column;
    const Domain domain = k < nodeColumnCount ? Domain::Node : Domain::Edge;
    // Nodes named only by edges come after the listed ones, without values.
    const std::size_t count =
        domain == Domain::Node ? graph.numberOfNodes() : graph.numberOfEdges();
    column.text.resize(count);
    column.present.resize(count, false);
    column.json.types.resize(count, JsonType::Absent);
    typeColumn(document, domain, column);
    if (column.kind == AttributeKind::Text && job.booleans) column.graphml.declaredType = "boolean";
  }
}

// "line L, column C" of a place in the text.
std::string placeAt(const char* data, std::size_t size, const char* at) {
  if (at == nullptr || at < data || at > data + size) return std::string();
  std::size_t line = 1;
  const char* lineStart = data;
  for (const char* c = data; c < at; ++c)
    if (*c == '\n') {
      ++line;
      lineStart = c + 1;
    }
  return "line " + std::to_string(line) + ", column " +
         std::to_string(static_cast<std::size_t>(at - lineStart) + 1) + ": ";
}

}  // namespace

namespace {

// Where a fault of simdjson's is: a text cut short fails where it ends, which simdjson does not
// give, and otherwise at the token it was reading.
const char* faultAt(const simdjson::padded_string& text, simdjson::error_code code,
                    od::document* root) {
  if (code == simdjson::INCOMPLETE_ARRAY_OR_OBJECT || code == simdjson::UNCLOSED_STRING)
    return text.data() + trimmed(std::string_view(text.data(), text.size())).size();
  const char* at = nullptr;
  return root != nullptr && root->current_location().get(at) == simdjson::SUCCESS ? at : nullptr;
}

bool readPadded(const simdjson::padded_string& text, const std::string& displayName,
                GraphDocument& document, std::string& error, const ReadLimits& limits) {
  Progress::announceLarge("parsing " + displayName, text.size());
  od::parser parser;
  od::document root;
  GraphDocument read;
  try {
    if (const auto failed = parser.iterate(text).get(root)) {
      const char* at = faultAt(text, failed, nullptr);
      error = displayName + ": " + placeAt(text.data(), text.size(), at) +
              "malformed JSON: " + simdjson::error_message(failed);
      return false;
    }
    Reader(limits, read, text.size()).read(root);
  } catch (const ReadFailure& failure) {
    error = displayName + ": " + placeAt(text.data(), text.size(), failure.at) + failure.what;
    return false;
  } catch (const simdjson::simdjson_error& failure) {
    const char* at = faultAt(text, failure.error(), &root);
    error = displayName + ": " + placeAt(text.data(), text.size(), at) +
            "malformed JSON: " + failure.what();
    return false;
  }
  document = std::move(read);
  return true;
}

}  // namespace

bool readJsonBuffer(const char* data, std::size_t size, const std::string& displayName,
                    GraphDocument& document, std::string& error, const ReadLimits& limits) {
  return readPadded(simdjson::padded_string(data, size), displayName, document, error, limits);
}

bool readJsonFile(const std::string& path, GraphDocument& document, std::string& error,
                  const ReadLimits& limits) {
  simdjson::padded_string text;
  if (const auto failed = simdjson::padded_string::load(path).get(text)) {
    error = path + ": cannot read: " + simdjson::error_message(failed);
    return false;
  }
  return readPadded(text, path, document, error, limits);
}

}  // namespace grvhost
