/*
 * Turns GML text into a GraphDocument by recursive descent with one current token. In GmlParser,
 * parse() takes the top level and graph() the graph's list, which hands each complete node or edge
 * list to node() or edge(). Those two pick out the names and ends and pass the remaining keys to a
 * GmlElements. Edge ends stay text until finish(), which runs after the last token, so an edge may
 * come before its nodes. The result is built in a local document and moved to the caller's only on
 * success.
 */
#include "gml/GmlReader.h"

#include <unordered_map>

#include "document/Utf8Text.h"
#include "files/InputFile.h"
#include "gml/GmlElements.h"
#include "gml/GmlText.h"
#include "gml/GmlTokenizer.h"

namespace grvhost {

namespace {

// The keys that make the graph rather than describe it; every other key is kept as data.
enum class Role { Other, Graph, Node, Edge, Directed, Id, Source, Target };

struct KeyRole {
  const char* scope;  // "" (the file), "graph", "node" or "edge"
  const char* key;
  Role role;
};

constexpr KeyRole keyRoles[] = {
    {"", "graph", Role::Graph},       {"graph", "node", Role::Node},
    {"graph", "edge", Role::Edge},    {"graph", "directed", Role::Directed},
    {"node", "id", Role::Id},         {"edge", "id", Role::Id},
    {"edge", "source", Role::Source}, {"edge", "target", Role::Target},
};

// The comparison is exact and case-sensitive, and the scope matters: `id` directly in the graph,
// or `source` in a node, is plain data.
Role roleOf(std::string_view scope, std::string_view key) {
  for (const KeyRole& entry : keyRoles)
    if (scope == entry.scope && key == entry.key) return entry.role;
  return Role::Other;
}

struct PendingEdge {
  std::string source;
  std::string target;
  std::size_t line;
};

// Holds a view of the text and references to the name, the limits and the document, so all four
// must outlive the parser.
class GmlParser {
 public:
  GmlParser(std::string_view text, const std::string& displayName, const ReadLimits& limits,
            GraphDocument& document)
      : tokens(text), displayName(displayName), limits(limits), document(document) {}

  bool parse(std::string& error);

 private:
  bool fail(const std::string& what) {
    problem = displayName + ": " + tokens.where() + ": " + what;
    return false;
  }
  bool failAt(std::size_t line, const std::string& what) {
    problem = displayName + ": line " + std::to_string(line) + ": " + what;
    return false;
  }
  // Moves to the next token and turns a tokenizer problem into a message with its position.
  // Callers must stop on false, since the current token is then no longer meaningful.
  bool advance() {
    std::string what;
    return tokens.next(what) || fail(what);
  }
  bool value(GmlValue& out, std::size_t depth);
  bool entries(std::vector<GmlEntry>& out, std::size_t depth);
  bool graph();
  bool node(std::vector<GmlEntry>& list, std::size_t line);
  bool edge(std::vector<GmlEntry>& list, std::size_t line);
  bool finish();

  GmlTokenizer tokens;
  const std::string& displayName;
  const ReadLimits& limits;
  GraphDocument& document;
  std::string problem;
  bool graphRead = false;
  // From a node's id text to its index in document.nodeIds, which is also its node number in the
  // graph.
  std::unordered_map<std::string, unsigned int> nodeIndex;
  std::vector<PendingEdge> edges;
  GmlElements nodeKeys;
  GmlElements edgeKeys;
};

// The value at the current token, which is consumed; a list up to its closing bracket.
bool GmlParser::value(GmlValue& out, std::size_t depth) {
  switch (tokens.kind()) {
    case GmlToken::Integer:
    case GmlToken::Real:
      out.kind =
          tokens.kind() == GmlToken::Integer ? GmlValue::Kind::Integer : GmlValue::Kind::Real;
      out.text = std::string(tokens.text());
      return advance();
    case GmlToken::String: {
      // The limit applies to the raw text, before entities are decoded, and 0 means no limit.
      if (limits.maxValueBytes != 0 && tokens.text().size() > limits.maxValueBytes)
        return fail("a string of more than " + std::to_string(limits.maxValueBytes) + " bytes");
      out.kind = GmlValue::Kind::String;
      out.text = decodeGmlString(tokens.text());
      // The check follows decoding, so the reported byte counts from 1 in the decoded string, not
      // in the file.
      const std::size_t bad = invalidTextOffset(out.text);
      if (bad != std::string::npos)
        return fail("a string that is not UTF-8 text (byte " + std::to_string(bad + 1) + ")");
      return advance();
    }
    case GmlToken::Key:
      // NetworkX writes infinities and NaN as bare words.
      if (tokens.text() == "INF" || tokens.text() == "NAN") {
        // Only the unsigned words arrive here, as keys; with a sign, as in -INF, the tokenizer
        // already gives a Real.
        out.kind = GmlValue::Kind::Real;
        out.text = std::string(tokens.text());
        return advance();
      }
      return fail("a key '" + std::string(tokens.text()) + "' where a value belongs");
    case GmlToken::Open:
      if (limits.maxDepth != 0 && depth > limits.maxDepth)
        return fail("lists nested more than " + std::to_string(limits.maxDepth) + " deep");
      out.kind = GmlValue::Kind::List;
      // entries() also returns true at the end of the text, so the closing bracket has to be
      // checked separately.
      if (!advance() || !entries(out.list, depth + 1)) return false;
      if (tokens.kind() != GmlToken::Close) return fail("a list that is never closed");
      return advance();
    case GmlToken::Close:
      return fail("']' where a value belongs");
    case GmlToken::End:
      break;
  }
  return fail("the file ends where a value belongs");
}

// Key and value pairs up to a closing bracket or the end, either left as the current token.
bool GmlParser::entries(std::vector<GmlEntry>& out, std::size_t depth) {
  while (tokens.kind() == GmlToken::Key) {
    GmlEntry entry;
    entry.key = std::string(tokens.text());
    if (!advance() || !value(entry.value, depth)) return false;
    out.push_back(std::move(entry));
  }
  if (tokens.kind() == GmlToken::Close || tokens.kind() == GmlToken::End) return true;
  return fail("a value where a key belongs");
}

bool GmlParser::parse(std::string& error) {
  bool ok = advance();
  while (ok && tokens.kind() == GmlToken::Key) {
    GmlEntry entry;
    entry.key = std::string(tokens.text());
    ok = advance();
    // A `graph` key followed by anything but a bracket is not the graph and falls through to be
    // kept as an ordinary entry.
    if (ok && roleOf("", entry.key) == Role::Graph && tokens.kind() == GmlToken::Open) {
      ok = graphRead ? fail("a second graph; a file is read for one") : graph();
      continue;
    }
    ok = ok && value(entry.value, 1);
    // Entries are split by whether the graph has been read, so that the writer can put them back
    // on the same side of it.
    if (ok) (graphRead ? document.gml.after : document.gml.before).push_back(std::move(entry));
  }
  if (ok && tokens.kind() == GmlToken::Close) ok = fail("']' that closes no list");
  if (ok && tokens.kind() != GmlToken::End) ok = fail("a value where a key belongs");
  if (ok && !graphRead) ok = fail("no graph [ ... ] in the file");
  if (ok) ok = finish();
  if (!ok) error = problem;
  return ok;
}

// The graph's list, its current token the opening bracket.
bool GmlParser::graph() {
  graphRead = true;
  // A graph without a `directed` key is undirected.
  document.directed = false;
  if (!advance()) return false;
  std::vector<GmlEntry> list;
  while (tokens.kind() == GmlToken::Key) {
    GmlEntry entry;
    entry.key = std::string(tokens.text());
    const Role role = roleOf("graph", entry.key);
    if (!advance()) return false;
    if ((role == Role::Node || role == Role::Edge) && tokens.kind() == GmlToken::Open) {
      // The bracket's line is saved now, because by the time node() or edge() reports a problem
      // the current token is the closing bracket.
      const std::size_t line = tokens.line();
      list.clear();
      if (!advance() || !entries(list, 2)) return false;
      if (tokens.kind() != GmlToken::Close) return fail("a list that is never closed");
      if (!(role == Role::Node ? node(list, line) : edge(list, line)) || !advance()) return false;
      continue;
    }
    if (!value(entry.value, 2)) return false;
    if (role == Role::Directed) {
      // Only an integer other than 0 makes the graph directed: `directed 1` does, while `directed
      // "1"` and `directed 1.0` do not. If the key is repeated, the last one decides.
      document.directed = entry.value.kind == GmlValue::Kind::Integer && entry.value.text != "0";
    } else if (entry.value.kind != GmlValue::Kind::List) {
      // Scalars are copied here for the rest of the program, while the entry itself, with its
      // type, goes to graphEntries below. The writer skips attributes whose key it has already
      // written from there.
      document.graphAttributes.push_back({entry.key, entry.value.text, false, {}});
    }
    document.gml.graphEntries.push_back(std::move(entry));
  }
  if (tokens.kind() != GmlToken::Close) return fail("the graph's list is never closed");
  return advance();
}

bool GmlParser::node(std::vector<GmlEntry>& list, std::size_t line) {
  const unsigned int id = static_cast<unsigned int>(document.nodeIds.size());
  bool named = false;
  for (GmlEntry& entry : list) {
    // The first integer or string id names the node. A further id, or one that is a real or a
    // list, is kept as ordinary data under the same key.
    if (!named && roleOf("node", entry.key) == Role::Id &&
        (entry.value.kind == GmlValue::Kind::Integer ||
         entry.value.kind == GmlValue::Kind::String)) {
      named = true;
      // The first node alone settles where `id` stands among the keys, and it cannot lack one
      // without failing the read.
      if (id == 0) nodeKeys.place(entry.key);
      // Ids are compared as text, so `id 1` and `id "1"` clash. The map takes a copy, which leaves
      // the text free to be moved into nodeIds below.
      if (!nodeIndex.emplace(entry.value.text, id).second)
        return failAt(line, "a second node '" + entry.value.text + "'");
      // One string id is enough to have all node ids written as strings.
      document.gml.stringIds = document.gml.stringIds || entry.value.kind == GmlValue::Kind::String;
      document.nodeIds.push_back(std::move(entry.value.text));
      continue;
    }
    nodeKeys.add(id, std::move(entry));
  }
  if (!named) return failAt(line, "a node without an id (an integer or a string)");
  return true;
}

bool GmlParser::edge(std::vector<GmlEntry>& list, std::size_t line) {
  const unsigned int id = static_cast<unsigned int>(edges.size());
  PendingEdge ends{{}, {}, line};
  bool hasSource = false;
  bool hasTarget = false;
  std::string name;
  for (GmlEntry& entry : list) {
    const Role role = roleOf("edge", entry.key);
    const bool scalar = entry.value.kind != GmlValue::Kind::List;
    // Placed before the text is moved away, and for the first edge only; a key that edge lacks is
    // left out of the order unless it is added as data later, and the writer then puts it first.
    if (id == 0 && role != Role::Other && scalar) edgeKeys.place(entry.key);
    if (role == Role::Source && !hasSource && scalar) {
      hasSource = true;
      ends.source = std::move(entry.value.text);
    } else if (role == Role::Target && !hasTarget && scalar) {
      hasTarget = true;
      ends.target = std::move(entry.value.text);
    } else if (role == Role::Id && name.empty() && scalar && !entry.value.text.empty()) {
      // An empty name means no id has been taken yet, so an id with empty text does not count and
      // is kept as data instead. Unlike node ids, edge ids may repeat.
      name = std::move(entry.value.text);
    } else {
      edgeKeys.add(id, std::move(entry));
    }
  }
  if (!hasSource || !hasTarget)
    return failAt(line, std::string("an edge without a ") + (hasSource ? "target" : "source"));
  edges.push_back(std::move(ends));
  if (!name.empty()) {
    // Pads the edges before this one with empty names. If edges 0 and 1 have no id and edge 2 has
    // "e7", the vector grows to two empty strings and "e7" lands at index 2.
    document.edgeIds.resize(id);
    document.edgeIds.push_back(std::move(name));
  }
  return true;
}

bool GmlParser::finish() {
  grv::Graph& graph = document.graph();
  graph.addNodes(static_cast<unsigned int>(document.nodeIds.size()));
  graph.reserveEdges(static_cast<unsigned int>(edges.size()));
  // Edges are added in file order, since the columns filled below address them by their position
  // in `edges`.
  for (const PendingEdge& pending : edges) {
    const auto source = nodeIndex.find(pending.source);
    const auto target = nodeIndex.find(pending.target);
    if (source == nodeIndex.end() || target == nodeIndex.end())
      return failAt(pending.line,
                    "an edge to no node: '" +
                        (source == nodeIndex.end() ? pending.source : pending.target) + "'");
    graph.addEdge(grv::node(source->second), grv::node(target->second));
  }
  // Covers unnamed edges after the last named one. A vector left empty means that no edge has a
  // name.
  if (!document.edgeIds.empty()) document.edgeIds.resize(edges.size());
  // Properties share one set of names, so nodes come first: if `weight` holds numbers on nodes and
  // colours on edges, the nodes get the property and the edge column stays text.
  nodeKeys.finish(document, Domain::Node, document.nodeIds.size(), document.gml.nodes);
  edgeKeys.finish(document, Domain::Edge, edges.size(), document.gml.edges);
  return true;
}

}  // namespace

bool readGmlBuffer(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error, const ReadLimits& limits) {
  // A failed parse may leave this document half built; it is dropped and the caller's stays
  // untouched.
  GraphDocument read;
  GmlParser parser(std::string_view(data, size), displayName, limits, read);
  if (!parser.parse(error)) return false;
  document = std::move(read);
  return true;
}

bool readGmlFile(const std::string& path, GraphDocument& document, std::string& error,
                 const ReadLimits& limits) {
  std::string text;
  if (!readWholeFile(path, text, error)) return false;
  return readGmlBuffer(text.data(), text.size(), path, document, error, limits);
}

}  // namespace grvhost
