/*
 * Reads a Pajek network from a file or a buffer into a GraphDocument. The parser goes through the
 * input line by line: split cuts a line into tokens, section handles the lines that start with a
 * star and sets how the next lines are read, and vertex, edge or edgeList read those. Edges and
 * attribute values are held in the parser until the last line is read; only then are the graph,
 * the node ids and the columns built. All this goes into a document of its own, which replaces the
 * caller's only on success.
 */
#include "pajek/PajekReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>

#include <grivane/DoubleProperty.h>

#include "document/NumberText.h"
#include "document/Utf8Text.h"
#include "files/InputFile.h"

namespace grvhost {

namespace {

// A piece of the current line. The text points into the parser's input and is no copy, and the
// column counts bytes from 1. `quoted` is kept because a number in quotes is taken neither as a
// vertex nor as a coordinate or weight.
struct Token {
  std::string_view text;
  std::size_t column;
  bool quoted;
};

// The values of one key, by element, until every element is read.
struct PendingColumn {
  // Runs parallel to `texts`: texts[v] belongs to element ids[v]. The ids stand in reading order,
  // and elements without the key are left out.
  std::vector<unsigned int> ids;
  std::vector<std::string> texts;
  // Where the key first shows in vertex order: vertex lines may come in any order, and the
  // writer gives them in vertex order, so this is the order that a round trip keeps.
  unsigned int firstId = ~0u;
  // The token's place on the line of `firstId`, which orders keys that first show on the same
  // element.
  std::size_t firstPlace = 0;
};

// Gathers the values of one kind of element, a column for each key as it turns up. All calls of
// add come first, then nameParameterColumns, then keys and finish: the last two give out the names
// that the renaming sets, and finish moves the texts away.
class PendingColumns {
 public:
  // The value of `key` for element `id`, at token `place` of its line; `repeated` when the
  // element has a value of the key already.
  void add(unsigned int id, std::string_view key, std::string_view value, std::size_t place,
           bool& repeated) {
    // A new key gets the count of columns so far as its number, which is the place where its
    // column and name are appended just below.
    const auto [found, made] = index.emplace(std::string(key), columns.size());
    if (made) {
      columns.emplace_back();
      names.emplace_back(key);
    }
    PendingColumn& column = columns[found->second];
    // The last id is enough to look at, because all values of an element are added while its one
    // line is read.
    repeated = !column.ids.empty() && column.ids.back() == id;
    if (repeated) return;
    column.ids.push_back(id);
    column.texts.emplace_back(value);
    if (id < column.firstId) {
      column.firstId = id;
      column.firstPlace = place;
    }
  }
  // The key of a parameter named as a position of the line, apart from the position's own.
  static std::string parameterKey(std::string_view key) { return "\n" + std::string(key); }
  // Names the columns of such parameters: the key and "_parameter", and a number should a key of
  // the file have that name too.
  void nameParameterColumns(std::vector<std::pair<std::string, std::string>>& named);
  void finish(GraphDocument& document, Domain domain, std::size_t count);
  // The keys in the order they first show in element order.
  std::vector<std::string> keys() const {
    std::vector<std::string> ordered;
    for (const std::size_t k : order()) ordered.push_back(names[k]);
    return ordered;
  }

 private:
  std::vector<std::size_t> order() const {
    std::vector<std::size_t> ranks(columns.size());
    for (std::size_t k = 0; k < ranks.size(); ++k) ranks[k] = k;
    // No two keys tie, since a token holds one key. If vertex 2 is listed before vertex 1, a key
    // on vertex 1 still comes before one that only vertex 2 has.
    std::sort(ranks.begin(), ranks.end(), [&](std::size_t a, std::size_t b) {
      return std::pair(columns[a].firstId, columns[a].firstPlace) <
             std::pair(columns[b].firstId, columns[b].firstPlace);
    });
    return ranks;
  }

  std::unordered_map<std::string, std::size_t> index;
  std::vector<PendingColumn> columns;
  std::vector<std::string> names;
};

// Such parameters are known by the line break that parameterKey puts in front. No key of the file
// can start with one, as keys are cut from single lines. `named` gets the pair of the column's new
// name and the plain key.
void PendingColumns::nameParameterColumns(std::vector<std::pair<std::string, std::string>>& named) {
  for (std::string& name : names) {
    if (name.empty() || name[0] != '\n') continue;
    const std::string key = name.substr(1);
    std::string column = key + "_parameter";
    // `index` holds the keys of the file and is not updated by the renaming, so the names given
    // here have to be looked up in `named`.
    const auto taken = [&](const std::string& candidate) {
      return index.count(candidate) != 0 ||
             std::any_of(named.begin(), named.end(),
                         [&](const auto& pair) { return pair.first == candidate; });
    };
    // If a file has the parameter `x` and another called `x_parameter`, the first gets the column
    // `x_parameter_2`.
    for (int k = 2; taken(column); ++k) column = key + "_parameter_" + std::to_string(k);
    named.emplace_back(column, key);
    name = column;
  }
}

// Spreads the gathered values over columns of `count` elements. Each gathered id must be below
// `count`, and the elements must be in the graph already, since numbers are stored in its
// properties.
void PendingColumns::finish(GraphDocument& document, Domain domain, std::size_t count) {
  for (const std::size_t k : order()) {
    AttributeColumn column;
    column.name = names[k];
    column.text.resize(count);
    column.present.assign(count, false);
    std::vector<double> values(count, 0.0);
    bool numbers = true;
    for (std::size_t v = 0; v < columns[k].ids.size(); ++v) {
      const unsigned int id = columns[k].ids[v];
      column.text[id] = std::move(columns[k].texts[v]);
      column.present[id] = true;
      // One value that is no number makes the whole column text, and the values after it are no
      // longer parsed.
      numbers = numbers && readNumberText(column.text[id], values[id]);
    }
    // A column of numbers is stored twice: as text in the column and as numbers in a property of
    // the same name. When there is no property, the column keeps the kind it was made with.
    auto* property =
        numbers ? document.graph().getLocalProperty<grv::DoubleProperty>(column.name) : nullptr;
    if (property != nullptr) {
      column.kind = AttributeKind::Number;
      for (unsigned int id = 0; id < count; ++id) {
        if (!column.present[id]) continue;
        if (domain == Domain::Node)
          property->setNodeValue(grv::node(id), values[id]);
        else
          property->setEdgeValue(grv::edge(id), values[id]);
      }
    }
    document.columns(domain).push_back(std::move(column));
  }
}

bool isNumber(std::string_view text) {
  double ignored = 0.0;
  return !text.empty() && readNumberText(text, ignored);
}

// Pajek's shapes of vertices: a shape before parameters that are complete without it.
bool isShape(std::string_view text) {
  static const std::string_view shapes[] = {"ellipse", "box",   "diamond", "triangle",
                                            "cross",   "empty", "man",     "woman"};
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(shapes), std::end(shapes), lower) != std::end(shapes);
}

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// `word` has to be in lower case, as only the line's letters are lowered. The blank or line end
// asked for after it keeps `*arcs` from matching a line with `*arcslist`.
bool startsWithWord(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(line[k])) != word[k]) return false;
  return line.size() == word.size() || std::isspace(static_cast<unsigned char>(line[word.size()]));
}

// Reads one input once, as its position, state and gathered values are never reset. It holds
// references to the name, the limits and the document and a view of the text, so all of these must
// outlive it.
class PajekParser {
 public:
  PajekParser(std::string_view text, const std::string& displayName, const ReadLimits& limits,
              GraphDocument& document)
      : input(text), displayName(displayName), limits(limits), document(document) {}
  bool parse(std::string& error);

 private:
  // Returns false so that callers can pass the failure on in one statement; parse copies `problem`
  // to its caller at the end. Column 0 leaves the column out of the message.
  bool fail(std::size_t column, const std::string& what) {
    problem = displayName + ": line " + std::to_string(lineNumber) +
              (column == 0 ? "" : ", column " + std::to_string(column)) + ": " + what;
    return false;
  }
  bool split(std::string_view line);
  bool section(std::string_view line);
  bool vertexNumber(const Token& token, unsigned int& id);
  bool vertex();
  bool edge();
  bool edgeList();
  bool addEdge(unsigned int source, unsigned int target);
  bool pairs(std::size_t from, PendingColumns& columns, unsigned int id);

  std::string_view input;
  const std::string& displayName;
  const ReadLimits& limits;
  GraphDocument& document;
  std::string problem;
  std::size_t lineNumber = 0;
  std::size_t lineStart = 0;
  std::vector<Token> tokens;
  // Goes from Start to Vertices to Edges and never back, so all vertex lines must come before the
  // first edge section.
  enum class State { Start, Vertices, Edges } state = State::Start;
  PajekSection current = PajekSection::Arcs;
  unsigned long vertexCount = 0;
  // Marks the vertices that have had their line, so that a second one is refused.
  std::vector<bool> listed;
  // The edges in reading order with ends counted from 0. An edge's place here is its id in
  // `edgeColumns` and later in the graph.
  std::vector<std::pair<unsigned int, unsigned int>> ends;
  PendingColumns vertexColumns;
  PendingColumns edgeColumns;
};

// The line's tokens: blank-separated words, or quoted strings without their quotes.
bool PajekParser::split(std::string_view line) {
  tokens.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[at]))) {
      ++at;
      continue;
    }
    // A quote opens a string only at the start of a token; inside a word it is a character like
    // others. After the closing quote a new token can start without a blank, so "a"b gives the
    // tokens a and b.
    const bool quoted = line[at] == '"';
    std::size_t end = quoted ? line.find('"', at + 1) : at;
    if (quoted && end == std::string_view::npos) return fail(at + 1, "a string never closed");
    if (!quoted)
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    const std::string_view text =
        quoted ? line.substr(at + 1, end - at - 1) : line.substr(at, end - at);
    // A limit of 0 means that there is none.
    if (limits.maxValueBytes != 0 && text.size() > limits.maxValueBytes)
      return fail(at + 1,
                  "a value of more than " + std::to_string(limits.maxValueBytes) + " bytes");
    const std::size_t bad = invalidTextOffset(text);
    // The offset counts from the start of the text, so a quoted value needs one more for its
    // opening quote.
    if (bad != std::string_view::npos)
      return fail(at + 1 + (quoted ? 1 : 0) + bad, "a value that is not UTF-8 text");
    tokens.push_back({text, at + 1, quoted});
    at = quoted ? end + 1 : end;
  }
  return true;
}

// A line starting with '*': the section it opens.
bool PajekParser::section(std::string_view line) {
  static const struct {
    std::string_view word;
    PajekSection section;
  } edgeSections[] = {{"*arcslist", PajekSection::Arcslist},
                      {"*edgeslist", PajekSection::Edgeslist},
                      {"*arcs", PajekSection::Arcs},
                      {"*edges", PajekSection::Edges}};
  if (startsWithWord(line, "*network")) {
    // Taken from the line and not from the tokens, so that blanks and quotes inside the name are
    // kept; 8 is the length of `*network`. The state does not change, so this line may stand
    // anywhere.
    document.graphId = trimmed(line.substr(8));
    return true;
  }
  if (startsWithWord(line, "*vertices")) {
    if (state != State::Start) return fail(1, "a second *Vertices; a file is read for one network");
    if (tokens.size() < 2 || tokens.size() > 3)
      return fail(1, "*Vertices without its number of vertices");
    // The second number is optional and stays 0 without it: `*Vertices 5 2` declares five
    // vertices, the first two of them being the first mode.
    unsigned long count[2] = {0, 0};
    for (std::size_t k = 1; k < tokens.size(); ++k) {
      const std::string_view text = tokens[k].text;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), count[k - 1]);
      // Both tests are needed: `12a` is read without an error but stops before the end, while a
      // number too large is read to its end and shows only in the error code.
      if (result.ptr != text.data() + text.size() || result.ec != std::errc())
        return fail(tokens[k].column, "'" + std::string(text) + "' is no number of vertices");
    }
    // Vertices not listed have lines of their own to lose: a bound on what a file can declare.
    if (count[0] > 1024 + 16 * input.size())
      return fail(tokens[1].column, "*Vertices " + std::to_string(count[0]) +
                                        " declares more vertices than a file of " +
                                        std::to_string(input.size()) + " bytes describes");
    if (count[1] > count[0]) return fail(tokens[2].column, "a first mode larger than the network");
    vertexCount = count[0];
    document.pajek.firstMode = count[1];
    listed.assign(vertexCount, false);
    state = State::Vertices;
    return true;
  }
  for (const auto& candidate : edgeSections)
    if (startsWithWord(line, candidate.word)) {
      if (state == State::Start) return fail(1, "edges before *Vertices");
      if (tokens.size() > 1)
        document.warnings.push_back("line " + std::to_string(lineNumber) +
                                    ": the relation number and name after " +
                                    std::string(tokens[0].text) + " are not kept");
      current = candidate.section;
      state = State::Edges;
      return true;
    }
  return fail(1, "'" + std::string(tokens[0].text) +
                     "' is not read: the sections read are *Network, *Vertices, *Arcs, *Edges, "
                     "*Arcslist and *Edgeslist");
}

// Turns a vertex number of the file, from 1, into an id from 0, so `1` becomes 0. A vertex needs
// no line of its own to be an edge's end; it only has to be within the declared number.
bool PajekParser::vertexNumber(const Token& token, unsigned int& id) {
  unsigned long number = 0;
  const auto result =
      std::from_chars(token.text.data(), token.text.data() + token.text.size(), number);
  if (token.quoted || result.ptr != token.text.data() + token.text.size() ||
      result.ec != std::errc() || number == 0 || number > vertexCount)
    return fail(token.column, "'" + std::string(token.text) + "' is no vertex: vertices are 1 to " +
                                  std::to_string(vertexCount));
  id = static_cast<unsigned int>(number - 1);
  return true;
}

// Key and value pairs from token `from` on.
bool PajekParser::pairs(std::size_t from, PendingColumns& columns, unsigned int id) {
  if (from >= tokens.size()) return true;
  if ((tokens.size() - from) % 2 != 0)
    return fail(tokens.back().column,
                "a parameter '" + std::string(tokens.back().text) + "' without its value");
  for (std::size_t k = from; k < tokens.size(); k += 2) {
    // Else the shape before complete parameters could not be told from a parameter.
    if (&columns == &vertexColumns && isShape(tokens[k].text))
      return fail(tokens[k].column, "the shape '" + std::string(tokens[k].text) +
                                        "' after the parameters: it goes before them");
    // The positions of a line have columns of these names: a parameter of one has its own.
    const std::string_view key = tokens[k].text;
    // In the edge line `1 2 3.5 weight 7`, 3.5 goes to the column `weight` as the position's
    // value, and 7 to a column apart, later named `weight_parameter`. Without this the second
    // value would count as given twice.
    const bool position = &columns == &vertexColumns ? key == "label" || key == "x" || key == "y" ||
                                                           key == "z" || key == "shape"
                                                     : key == "weight";
    std::string apart;
    if (position) apart = PendingColumns::parameterKey(key);
    bool repeated = false;
    columns.add(id, position ? std::string_view(apart) : key, tokens[k + 1].text, k, repeated);
    if (repeated)
      return fail(tokens[k].column,
                  "the parameter '" + std::string(tokens[k].text) + "' given twice");
  }
  return true;
}

// `n label [x y [z]] [shape] [key value ...]`
bool PajekParser::vertex() {
  unsigned int id = 0;
  if (!vertexNumber(tokens[0], id)) return false;
  if (listed[id])
    return fail(tokens[0].column, "vertex " + std::string(tokens[0].text) + " listed twice");
  listed[id] = true;
  bool repeated = false;
  if (tokens.size() > 1) vertexColumns.add(id, "label", tokens[1].text, 1, repeated);
  std::size_t at = 2;
  // Takes up to three numbers and stops at the first token that is none, so a line may also give
  // no position at all.
  for (const char* axis : {"x", "y", "z"}) {
    if (at >= tokens.size() || tokens[at].quoted || !isNumber(tokens[at].text)) break;
    vertexColumns.add(id, axis, tokens[at].text, at, repeated);
    ++at;
  }
  // In `1 a 0.5 0.5 box k 2` three tokens remain after the coordinates; the odd one is the shape,
  // whatever its word, and `k 2` is a pair. In `1 a box k` two remain, but `box` is a known shape,
  // so it is taken as one and `k` is reported as lacking its value.
  if (at < tokens.size() && ((tokens.size() - at) % 2 == 1 || isShape(tokens[at].text))) {
    vertexColumns.add(id, "shape", tokens[at].text, at, repeated);
    ++at;
  }
  return pairs(at, vertexColumns, id);
}

bool PajekParser::addEdge(unsigned int source, unsigned int target) {
  ends.emplace_back(source, target);
  // Grows together with `ends`, so that sections[k] is the section of edge k.
  document.pajek.sections.push_back(current);
  return true;
}

// `a b [weight] [key value ...]`
bool PajekParser::edge() {
  unsigned int source = 0;
  unsigned int target = 0;
  if (tokens.size() < 2) return fail(tokens[0].column, "an edge without its second end");
  if (!vertexNumber(tokens[0], source) || !vertexNumber(tokens[1], target)) return false;
  // Taken before addEdge, while the count of edges is still the id that the new one will get.
  const unsigned int id = static_cast<unsigned int>(ends.size());
  addEdge(source, target);
  std::size_t at = 2;
  bool repeated = false;
  if (at < tokens.size() && !tokens[at].quoted && isNumber(tokens[at].text)) {
    edgeColumns.add(id, "weight", tokens[at].text, at, repeated);
    ++at;
  }
  return pairs(at, edgeColumns, id);
}

// `a b c ...`: edges from a to each of the others.
bool PajekParser::edgeList() {
  unsigned int source = 0;
  if (!vertexNumber(tokens[0], source)) return false;
  // The line `3 1 4` gives the edges 3 to 1 and 3 to 4; a vertex standing alone gives none.
  for (std::size_t k = 1; k < tokens.size(); ++k) {
    unsigned int target = 0;
    if (!vertexNumber(tokens[k], target)) return false;
    addEdge(source, target);
  }
  return true;
}

bool PajekParser::parse(std::string& error) {
  // Skips a UTF-8 byte order mark, which would otherwise stick to the first token and hide its
  // star.
  if (input.compare(0, 3, "\xef\xbb\xbf") == 0) lineStart = 3;
  bool ok = true;
  while (ok && lineStart < input.size()) {
    // A last line without a line break ends at the end of the input; `lineStart` then goes one
    // past it, which ends the loop.
    const std::size_t end = std::min(input.find('\n', lineStart), input.size());
    std::string_view line = input.substr(lineStart, end - lineStart);
    lineStart = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    // Comment lines are dropped before split, so an open quote in one is no error.
    if (first == std::string_view::npos || line[first] == '%') continue;
    // Gets the line with its leading blanks, so that the columns in messages count from the line's
    // start.
    ok = split(line);
    // Blanks other than spaces and tabs (a form feed, a vertical tab) make a line blank too.
    if (!ok || tokens.empty()) continue;
    if (tokens[0].text[0] == '*' && !tokens[0].quoted)
      ok = section(line.substr(first));
    else if (state == State::Vertices)
      ok = vertex();
    else if (state == State::Edges)
      ok = current == PajekSection::Arcs || current == PajekSection::Edges ? edge() : edgeList();
    else
      ok = fail(first + 1, "a line before *Vertices");
  }
  if (ok && state == State::Start) {
    problem = displayName + ": no *Vertices in the file";
    ok = false;
  }
  if (!ok) {
    error = problem;
    return false;
  }
  const auto count = static_cast<unsigned int>(vertexCount);
  // Every declared vertex becomes a node, with or without a line of its own. The edges and values
  // below rely on node k of this new graph being vertex k + 1.
  document.graph().addNodes(count);
  for (unsigned int id = 0; id < count; ++id) document.nodeIds.push_back(std::to_string(id + 1));
  document.graph().reserveEdges(static_cast<unsigned int>(ends.size()));
  for (const auto& [source, target] : ends)
    document.graph().addEdge(grv::node(source), grv::node(target));
  // A single arc makes the whole graph directed. In a file that mixes both, `sections` still tells
  // which edges were not arcs.
  document.directed = std::any_of(
      document.pajek.sections.begin(), document.pajek.sections.end(),
      [](PajekSection s) { return s == PajekSection::Arcs || s == PajekSection::Arcslist; });
  vertexColumns.nameParameterColumns(document.pajek.vertexParameterColumns);
  edgeColumns.nameParameterColumns(document.pajek.edgeParameterColumns);
  document.pajek.vertexKeys = vertexColumns.keys();
  document.pajek.edgeKeys = edgeColumns.keys();
  vertexColumns.finish(document, Domain::Node, count);
  edgeColumns.finish(document, Domain::Edge, ends.size());
  return true;
}

}  // namespace

bool readPajekBuffer(const char* data, std::size_t size, const std::string& displayName,
                     GraphDocument& document, std::string& error, const ReadLimits& limits) {
  GraphDocument read;
  PajekParser parser(std::string_view(data, size), displayName, limits, read);
  if (!parser.parse(error)) return false;
  document = std::move(read);
  return true;
}

bool readPajekFile(const std::string& path, GraphDocument& document, std::string& error,
                   const ReadLimits& limits) {
  std::string text;
  if (!readWholeFile(path, text, error)) return false;
  // The path serves as the name in error messages. `text` has to live until this call returns, as
  // the parser only holds views of it.
  return readPajekBuffer(text.data(), text.size(), path, document, error, limits);
}

}  // namespace grvhost
