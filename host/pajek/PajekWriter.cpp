/*
 * Turns a graph document into Pajek text in one pass: an optional name line, then the vertex
 * lines, then the edge lines. Columns are looked up by name once per section and wrapped as
 * fields, and each element's line is then put together by appending tokens to one shared output
 * buffer. Vertices come out as id + 1, and the edge lines use the same numbering for their ends.
 * The name tables that pick the columns to write also decide which columns are reported as
 * omitted, so a change to them affects both answers.
 */
#include "pajek/PajekWriter.h"

#include <algorithm>
#include <memory>

#include <grivane/ColorProperty.h>

#include "document/ColumnValues.h"
#include "document/NumberText.h"
#include "files/BlockedOutput.h"

namespace grvhost {

namespace {

// Pajek's own parameters, after a vertex's coordinates and shape and after an edge's weight.
const std::vector<std::string> vertexParameters{"x_fact", "y_fact", "phi", "r",     "q",  "ic",
                                                "bc",     "bw",     "lc",  "la",    "lr", "lphi",
                                                "fos",    "font",   "url", "s_size"};
const std::vector<std::string> edgeParameters{"c",  "p",    "s",  "a",  "w",   "h1",   "h2",
                                              "a1", "a2",   "k1", "k2", "ap",  "l",    "lp",
                                              "lr", "lphi", "lc", "la", "fos", "font", "url"};
// These vertex columns are written by position and without a key, which is why parameters() skips
// them; otherwise they would appear a second time as key and value.
const std::vector<std::string> vertexPositions{"label", "x", "y", "z", "shape"};

bool isNumber(const std::string& text) {
  double ignored = 0.0;
  return readNumberText(text, ignored);
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the writer gives the column: a position, a parameter the file gave, or one of Pajek's.
bool written(const GraphDocument& document, Domain domain, const AttributeColumn& column) {
  // field() drops markup columns too, so the two tests must stay in step for the omitted list to
  // match the output.
  if (column.markup) return false;
  if (domain == Domain::Node)
    return contains(vertexPositions, column.name) || contains(vertexParameters, column.name) ||
           contains(document.pajek.vertexKeys, column.name);
  return column.name == "weight" || contains(edgeParameters, column.name) ||
         contains(document.pajek.edgeKeys, column.name);
}

// A column ready for writing. `values` is null when the document has no such column or it is
// markup, so test it before use.
struct Field {
  std::string name;
  std::unique_ptr<ColumnValues> values;
  std::string key;  // the key written before each value, the column's name but for a few
};

class PajekOutput {
 public:
  PajekOutput(const GraphDocument& document, std::FILE* stream)
      : document(document), out(stream, std::size_t(1) << 16) {}
  bool write(std::string& error);

 private:
  // A value as one token, quoted where it must be (empty, with blanks, starting with a quote) or
  // `quote` asks; Pajek has no escapes, so a quote inside a quoted value becomes an apostrophe and
  // a line break a blank.
  void token(std::string_view text, bool quote) {
    out.text += ' ';
    const bool blank =
        text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos || text[0] == '"';
    // A value holding a quote but no blank stays bare even when `quote` is asked, because that
    // keeps its quote: a"b is written as it is, while 5" pipe has to be quoted and becomes "5'
    // pipe".
    if (!blank && (!quote || text.find('"') != std::string_view::npos)) {
      out.text += text;
      return;
    }
    out.text += '"';
    for (const char c : text) out.text += c == '"' ? '\'' : c == '\n' || c == '\r' ? ' ' : c;
    out.text += '"';
  }
  Field field(Domain domain, const std::string& name) const;
  std::vector<Field> parameters(Domain domain) const;
  std::string colour(Domain domain, unsigned int id) const;
  void vertices();
  void edges();
  void parameterTokens(std::vector<Field>& fields, unsigned int id, const char* colourKey,
                       const std::string& runColour);

  const GraphDocument& document;
  BlockedOutput out;
  // Working space handed to each text() call; token() copies the result into the output before the
  // next call reuses it.
  std::string scratch;
};

// Looks up the key to write in the document's column-to-key pairs, falling back to the column's
// own name. A missing column still gives a field, with null values.
Field PajekOutput::field(Domain domain, const std::string& name) const {
  std::string key = name;
  for (const auto& [column, written] : domain == Domain::Node
                                           ? document.pajek.vertexParameterColumns
                                           : document.pajek.edgeParameterColumns)
    if (column == name) key = written;
  const AttributeColumn* column = document.findColumn(domain, name);
  if (column == nullptr || column->markup) return {name, nullptr, key};
  return {name, std::make_unique<ColumnValues>(document, domain, *column), key};
}

// The parameters in the order the file gave them, then the others Pajek knows.
std::vector<Field> PajekOutput::parameters(Domain domain) const {
  const bool nodes = domain == Domain::Node;
  std::vector<std::string> names;
  for (const std::string& name : nodes ? document.pajek.vertexKeys : document.pajek.edgeKeys)
    if (!(nodes ? contains(vertexPositions, name) : name == "weight")) names.push_back(name);
  // Adds known Pajek parameters that the file's key list didn't mention, in column order; the
  // check against `names` keeps a column from being written twice.
  for (const AttributeColumn& column : document.columns(domain))
    if (!contains(names, column.name) &&
        contains(nodes ? vertexParameters : edgeParameters, column.name))
      names.push_back(column.name);
  std::vector<Field> fields;
  for (const std::string& name : names) fields.push_back(field(domain, name));
  return fields;
}

// The run's colour of the element as #rrggbb, empty when the run coloured none of its kind.
std::string PajekOutput::colour(Domain domain, unsigned int id) const {
  const std::string& name = document.computedColour(domain);
  if (name.empty()) return {};
  const auto* colours =
      dynamic_cast<const grv::ColorProperty*>(document.graph().findProperty(name));
  // A property of another type counts as no run colour, so the element's own colour column is
  // written instead.
  if (colours == nullptr) return {};
  return (domain == Domain::Node ? colours->getNodeValue(grv::node(id))
                                 : colours->getEdgeValue(grv::edge(id)))
      .toHex()
      .substr(0, 7);
}

// Puts the run's colour in place of the element's own value under `colourKey`, keeping that
// parameter's place in the order, or at the end when there is no such field. With an empty
// `runColour`, `coloured` starts true and the column's own values go out.
void PajekOutput::parameterTokens(std::vector<Field>& fields, unsigned int id,
                                  const char* colourKey, const std::string& runColour) {
  bool coloured = runColour.empty();
  for (Field& field : fields) {
    const bool isColour = field.name == colourKey && !coloured;
    if (isColour) {
      coloured = true;
      token(field.name, false);
      token(runColour, true);
      continue;
    }
    // An element without a value gets neither key nor value, since a key alone would pair up with
    // the next token.
    if (field.values == nullptr || !field.values->has(id)) continue;
    // A key that reads as a number would be taken for a coordinate or a weight.
    token(field.key, isNumber(field.key));
    token(field.values->text(id, scratch), false);
  }
  if (!coloured) {
    token(colourKey, false);
    token(runColour, true);
  }
}

void PajekOutput::vertices() {
  const unsigned int count = document.graph().numberOfNodes();
  out.text += "*Vertices " + std::to_string(count);
  // The second number appears only when it is set: 5 vertices with a firstMode of 2 give
  // "*Vertices 5 2".
  if (document.pajek.firstMode != 0) out.text += ' ' + std::to_string(document.pajek.firstMode);
  out.text += '\n';
  Field label = field(Domain::Node, "label");
  Field x = field(Domain::Node, "x");
  Field y = field(Domain::Node, "y");
  Field z = field(Domain::Node, "z");
  Field shape = field(Domain::Node, "shape");
  std::vector<Field> params = parameters(Domain::Node);
  const auto has = [](const Field& f, unsigned int id) { return f.values && f.values->has(id); };
  for (unsigned int id = 0; id < count; ++id) {
    const std::string number = std::to_string(id + 1);
    out.text += number;
    // A vertex named by its number alone needs no label unless something follows it.
    const std::size_t labelAt = out.text.size();
    // The label is written first and taken back below if it proves needless. Node 0 named "1" with
    // nothing else ends as just 1, but with coordinates it keeps its label, so that x is not read
    // as the label.
    const bool ownLabel = has(label, id) || document.nodeIds[id] != number;
    token(has(label, id) ? label.values->text(id, scratch) : std::string_view(document.nodeIds[id]),
          true);
    const std::size_t labelEnd = out.text.size();
    // Coordinates are told apart by position alone, so x is written only together with y, and z
    // only after both.
    if (has(x, id) && has(y, id)) {
      token(x.values->text(id, scratch), false);
      token(y.values->text(id, scratch), false);
      if (has(z, id)) token(z.values->text(id, scratch), false);
    }
    if (has(shape, id)) token(shape.values->text(id, scratch), true);
    parameterTokens(params, id, "ic", colour(Domain::Node, id));
    if (!ownLabel && out.text.size() == labelEnd) out.text.resize(labelAt);
    out.text += '\n';
    // Flush only once the line is complete: `labelAt` and `labelEnd` are offsets into the buffer
    // and would no longer fit if it were emptied midway.
    out.flushIfFull();
  }
}

bool isList(PajekSection section) {
  return section == PajekSection::Arcslist || section == PajekSection::Edgeslist;
}

const char* sectionName(PajekSection section) {
  switch (section) {
    case PajekSection::Arcs:
      return "*Arcs";
    case PajekSection::Edges:
      return "*Edges";
    case PajekSection::Arcslist:
      return "*Arcslist";
    case PajekSection::Edgeslist:
      break;
  }
  return "*Edgeslist";
}

// Walks the edges in id order and starts a new header whenever the section changes, so a section
// name may occur several times. List lines stay open so that following edges can join them: arcs
// 0-1, 0-2 and 1-2 in an Arcslist give the lines "1 2 3" and "2 3".
void PajekOutput::edges() {
  const grv::Graph& graph = document.graph();
  const unsigned int count = graph.numberOfEdges();
  const std::vector<PajekSection>& sections = document.pajek.sections;
  const PajekSection fallback = document.directed ? PajekSection::Arcs : PajekSection::Edges;
  Field weight = field(Domain::Edge, "weight");
  std::vector<Field> params = parameters(Domain::Edge);
  bool open = false;
  PajekSection current = fallback;
  for (unsigned int id = 0; id < count; ++id) {
    // Edges beyond the recorded sections take the one that fits the graph's direction.
    const PajekSection section = id < sections.size() ? sections[id] : fallback;
    const auto& ends = graph.ends(grv::edge(id));
    const bool list = isList(section);
    // Only neighbouring edges with the same start share a line; gathering distant ones would
    // change the edge order.
    const bool sameLine = list && open && section == current && id > 0 &&
                          graph.ends(grv::edge(id - 1)).first == ends.first;
    if (!open || section != current) {
      // The last list line has no line break yet, and the header must start on its own line.
      if (open && isList(current)) out.text += '\n';
      out.text += sectionName(section);
      out.text += '\n';
      open = true;
      current = section;
    } else if (list && !sameLine) {
      out.text += '\n';
    }
    if (list) {
      if (!sameLine) out.text += std::to_string(ends.first.id + 1);
      out.text += ' ' + std::to_string(ends.second.id + 1);
      continue;
    }
    out.text += std::to_string(ends.first.id + 1) + ' ' + std::to_string(ends.second.id + 1);
    if (weight.values && weight.values->has(id)) token(weight.values->text(id, scratch), false);
    parameterTokens(params, id, "c", colour(Domain::Edge, id));
    out.text += '\n';
    out.flushIfFull();
  }
  // Ends a list line still open after the last edge.
  if (open && isList(current)) out.text += '\n';
}

bool PajekOutput::write(std::string& error) {
  // The name on one line, without the blanks around it that a reader drops.
  std::string name = document.graphId;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  const std::size_t first = name.find_first_not_of(" \t\v\f");
  // A name that is empty or all blanks gives no *Network line.
  if (first != std::string::npos)
    out.text +=
        "*Network " + name.substr(first, name.find_last_not_of(" \t\v\f") - first + 1) + '\n';
  vertices();
  edges();
  return out.finish("Pajek", error);
}

}  // namespace

bool writePajek(const GraphDocument& document, std::FILE* stream, std::string& error) {
  return PajekOutput(document, stream).write(error);
}

// The run's colour column is not reported, because its values go out under `ic` or `c` rather than
// under its own name.
std::vector<std::string> pajekOmittedColumns(const GraphDocument& document, Domain domain) {
  std::vector<std::string> omitted;
  for (const AttributeColumn& column : document.columns(domain))
    if (!written(document, domain, column) && column.name != document.computedColour(domain))
      omitted.push_back(column.name);
  return omitted;
}

}  // namespace grvhost
