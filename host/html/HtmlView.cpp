#include "html/HtmlView.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "html/PackedColumn.h"
#include "html/ViewPage.h"
#include "xml/YedLabel.h"

namespace grvhost {

namespace {

constexpr std::size_t flushSize = 1 << 20;

// Collects the page's data and writes it out in pieces, so that a large graph never needs its
// whole page in memory at once.
class JsonOutput {
 public:
  explicit JsonOutput(std::FILE* stream) : stream(stream) {}

  void raw(std::string_view text) {
    buffer.append(text);
    if (buffer.size() >= flushSize) flush();
  }

  // A JSON string that is also safe inside an HTML script element: no "<", ">" or "&" appears
  // as itself, so nothing in it can close the element or open a comment, and the two line
  // separators that older script parsers take for line ends are escaped as well.
  void string(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    buffer += '"';
    for (std::size_t index = 0; index < text.size(); ++index) {
      const unsigned char c = static_cast<unsigned char>(text[index]);
      if (c == '"' || c == '\\') {
        buffer += '\\';
        buffer += static_cast<char>(c);
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        buffer += "\\u00";
        buffer += digits[c >> 4];
        buffer += digits[c & 0x0f];
      } else if (c == 0xe2 && index + 2 < text.size() &&
                 static_cast<unsigned char>(text[index + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[index + 2]) == 0xa8 ||
                  static_cast<unsigned char>(text[index + 2]) == 0xa9)) {
        buffer += static_cast<unsigned char>(text[index + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
        index += 2;
      } else {
        buffer += static_cast<char>(c);
      }
    }
    buffer += '"';
    if (buffer.size() >= flushSize) flush();
  }

  void integer(long long value) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    raw(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
  }

  // The shortest text that reads back as the same double; null for NaN and the infinities,
  // which JSON cannot hold.
  void number(double value) {
    if (!std::isfinite(value)) {
      raw("null");
      return;
    }
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    raw(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
  }

  // A coordinate to a hundredth, which is finer than any screen shows it.
  void coordinate(double value) {
    if (!std::isfinite(value)) value = 0.0;
    const double rounded = std::round(value * 100.0) / 100.0;
    char digits[48];
    const auto written = std::to_chars(digits, digits + sizeof digits, rounded + 0.0);
    raw(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
  }

  // A packed array: its type and its bytes in base64, encoded a piece at a time.
  void packed(const PackedColumn& column) {
    raw("{\"type\":\"");
    raw(column.typeName());
    raw("\",\"base64\":\"");
    constexpr std::size_t piece = 3 * (flushSize / 4);
    for (std::size_t from = 0; from < column.byteCount(); from += piece) {
      column.appendBase64(buffer, from, from + piece);
      if (buffer.size() >= flushSize) flush();
    }
    raw("\"}");
  }

  bool flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), stream) != buffer.size())
      failed = true;
    buffer.clear();
    return !failed;
  }

  bool ok() const { return !failed && !std::ferror(stream); }

 private:
  std::FILE* stream;
  std::string buffer;
  bool failed = false;
};

// A colour as CSS takes it: #rrggbb when opaque, else #rrggbbaa.
std::string cssColour(const grv::Color& colour) {
  std::string hex = colour.toHex();
  if (colour.getA() == 255) hex.resize(7);
  return hex;
}

// Colours are written once each into a palette and referred to by their index.
class Palette {
 public:
  int indexOf(const grv::Color& colour) {
    const std::uint32_t key = (std::uint32_t{colour.getR()} << 24) |
                              (std::uint32_t{colour.getG()} << 16) |
                              (std::uint32_t{colour.getB()} << 8) | colour.getA();
    const auto found = indices.emplace(key, static_cast<int>(colours.size()));
    if (found.second) colours.push_back(cssColour(colour));
    return found.first->second;
  }
  const std::vector<std::string>& entries() const { return colours; }

 private:
  std::unordered_map<std::uint32_t, int> indices;
  std::vector<std::string> colours;
};

// Finds the legend row of a value among the rows of one kind, which are in ascending order of
// value with NaN last; -1 when the value has none.
class GroupLookup {
 public:
  GroupLookup(const std::vector<LegendRow>& legend, Domain kind) {
    for (std::size_t index = 0; index < legend.size(); ++index) {
      if (legend[index].kind != kind) continue;
      if (std::isnan(legend[index].value))
        notANumberRow = static_cast<int>(index);
      else
        rows.emplace_back(legend[index].value, static_cast<int>(index));
    }
  }

  bool empty() const { return rows.empty() && notANumberRow < 0; }

  int find(double value) const {
    if (std::isnan(value)) return notANumberRow;
    const auto found =
        std::lower_bound(rows.begin(), rows.end(), value,
                         [](const std::pair<double, int>& row, double v) { return row.first < v; });
    return found != rows.end() && !(value < found->first) ? found->second : -1;
  }

 private:
  std::vector<std::pair<double, int>> rows;
  int notANumberRow = -1;
};

// Above this many nodes the page's numeric arrays are packed (PackedColumn): at a million nodes
// parsing their JSON numbers, and the garbage of the arrays parsed, took the page longer than
// anything else it did before its first frame.
constexpr std::size_t packedNodeLimit = 50000;

// `count` values as a JSON array, value `index` written by `writeOne(index)`.
template <typename EACH>
void plainArray(JsonOutput& out, std::size_t count, EACH writeOne) {
  out.raw("[");
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) out.raw(",");
    writeOne(index);
  }
  out.raw("]");
}

// Whole numbers `get(0)` to `get(count - 1)`, as a JSON array or packed.
template <typename GET>
void writeIntegers(JsonOutput& out, bool packed, std::size_t count, GET get) {
  if (!packed) return plainArray(out, count, [&](std::size_t index) { out.integer(get(index)); });
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const std::int64_t value = get(index);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  PackedColumn column(PackedColumn::integerType(lowest, highest), count);
  for (std::size_t index = 0; index < count; ++index) column.addInteger(get(index));
  out.packed(column);
}

// Numbers, null (packed: NaN) where one is not finite; packed as float32 when that holds each
// exactly, else float64.
template <typename GET>
void writeNumbers(JsonOutput& out, bool packed, std::size_t count, GET get) {
  if (!packed) return plainArray(out, count, [&](std::size_t index) { out.number(get(index)); });
  const auto finite = [&](std::size_t index) {
    const double value = get(index);
    return std::isfinite(value) ? value : NAN;
  };
  bool exact = true;
  for (std::size_t index = 0; index < count && exact; ++index)
    exact = PackedColumn::exactInFloat(finite(index));
  PackedColumn column(exact ? PackedColumn::Type::float32 : PackedColumn::Type::float64, count);
  for (std::size_t index = 0; index < count; ++index) column.addNumber(finite(index));
  out.packed(column);
}

// Coordinates to a hundredth; packed as float32, whose precision is finer than a pixel at any
// size a layout gives.
template <typename GET>
void writeCoordinates(JsonOutput& out, bool packed, std::size_t count, GET get) {
  if (!packed)
    return plainArray(out, count, [&](std::size_t index) { out.coordinate(get(index)); });
  PackedColumn column(PackedColumn::Type::float32, count);
  for (std::size_t index = 0; index < count; ++index) {
    const double value = get(index);
    column.addNumber(std::isfinite(value) ? std::round(value * 100.0) / 100.0 : 0.0);
  }
  out.packed(column);
}

template <typename ELEMENT, typename EACH>
void array(JsonOutput& out, const std::vector<ELEMENT>& elements, EACH writeOne) {
  out.raw("[");
  bool first = true;
  for (const ELEMENT& element : elements) {
    if (!first) out.raw(",");
    first = false;
    writeOne(element);
  }
  out.raw("]");
}

// Nodes are numbered in the page by their place in the graph, and edges refer to them so: each
// node's place, by node id.
std::vector<std::uint32_t> placesOf(const std::vector<grv::node>& nodes) {
  std::vector<std::uint32_t> placeOf;
  for (std::size_t place = 0; place < nodes.size(); ++place) {
    if (nodes[place].id >= placeOf.size()) placeOf.resize(nodes[place].id + std::size_t{1});
    placeOf[nodes[place].id] = static_cast<std::uint32_t>(place);
  }
  return placeOf;
}

// The page's colours, each once, and each element's index among them (-1: none), by its place in
// the graph; no edge indices when the run coloured no edges. The legend's colours are in the
// palette too.
struct PageColours {
  Palette palette;
  std::vector<int> nodes;
  std::vector<int> edges;
};

PageColours gatherColours(const GraphDocument& document, const std::string& resultName,
                          const std::vector<LegendRow>& legend) {
  const grv::Graph& graph = document.graph();
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  const std::vector<grv::edge>& edges = graph.getEdgeVector();
  const auto* result = dynamic_cast<const grv::ColorProperty*>(graph.findProperty(resultName));
  const AttributeColumn* nodeColours = document.findColumn(Domain::Node, resultName);
  const AttributeColumn* edgeColours = document.findColumn(Domain::Edge, resultName);
  if (result == nullptr) nodeColours = edgeColours = nullptr;
  PageColours colours;
  colours.nodes.assign(nodes.size(), -1);
  if (nodeColours != nullptr)
    for (std::size_t place = 0; place < nodes.size(); ++place)
      if (nodeColours->present[nodes[place].id])
        colours.nodes[place] = colours.palette.indexOf(result->getNodeValue(nodes[place]));
  if (edgeColours != nullptr) {
    colours.edges.assign(edges.size(), -1);
    for (std::size_t place = 0; place < edges.size(); ++place)
      if (edgeColours->present[edges[place].id])
        colours.edges[place] = colours.palette.indexOf(result->getEdgeValue(edges[place]));
  }
  for (const LegendRow& row : legend) colours.palette.indexOf(row.colour);
  return colours;
}

// The legend's bar, when it has one: its kind, colour stops, ticks and the rows listed below it.
void writeGradient(JsonOutput& out, const std::optional<LegendGradient>& gradient) {
  if (!gradient) {
    out.raw("null");
    return;
  }
  out.raw(gradient->kind == Domain::Node ? "{\"kind\":\"node\",\"stops\":"
                                         : "{\"kind\":\"edge\",\"stops\":");
  array(out, gradient->stops, [&](const grv::Color& colour) { out.string(cssColour(colour)); });
  out.raw(",\"ticks\":");
  array(out, gradient->ticks, [&](const LegendTick& tick) {
    out.raw("{\"position\":");
    out.number(tick.position);
    out.raw(",\"label\":");
    out.string(tick.label);
    out.raw("}");
  });
  out.raw(",\"missing\":");
  array(out, gradient->missing,
        [&](std::size_t index) { out.integer(static_cast<long long>(index)); });
  out.raw("}");
}

// The legend's rows, then its bar.
void writeLegend(JsonOutput& out, const Legend& legend) {
  out.raw(",\n\"legend\":");
  array(out, legend.rows, [&](const LegendRow& row) {
    out.raw(row.kind == Domain::Node ? "{\"kind\":\"node\",\"label\":"
                                     : "{\"kind\":\"edge\",\"label\":");
    out.string(row.label);
    out.raw(",\"color\":");
    out.string(cssColour(row.colour));
    out.raw(",\"count\":");
    out.integer(static_cast<long long>(row.count));
    out.raw("}");
  });
  out.raw(",\n\"gradient\":");
  writeGradient(out, legend.gradient);
}

// Every node's attributes ride in the page, for its tooltip, only up to this many nodes: above,
// their texts would add to a page already many megabytes large.
constexpr std::size_t attributeNodeLimit = 20000;

// A column's text for each node: its own value, else the column's default, else null.
void writeNodeTexts(JsonOutput& out, const std::vector<grv::node>& nodes,
                    const AttributeColumn& column) {
  array(out, nodes, [&](grv::node n) {
    if (n.id < column.present.size() && column.present[n.id] && n.id < column.text.size())
      out.string(column.text[n.id]);
    else if (column.defaultText)
      out.string(*column.defaultText);
    else
      out.raw("null");
  });
}

// A label as the page shows it; from DOT (a column no GraphML key gave), Graphviz's line breaks
// as spaces and "\\N" as the node's id, and none for an HTML label, which is markup, not text.
std::optional<std::string> shownLabel(const AttributeColumn& column, unsigned int node,
                                      const std::string& id) {
  const bool present = node < column.present.size() && column.present[node];
  if (!present && !column.defaultText) return std::nullopt;
  if (present && node < column.dot.html.size() && column.dot.html[node]) return std::nullopt;
  const std::string& text = present ? column.text[node] : *column.defaultText;
  if (!column.graphml.keyIds.empty()) return text;
  std::string shown;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char next = index + 1 < text.size() ? text[index + 1] : '\0';
    if (text[index] != '\\' || next == '\0') {
      shown += text[index];
      continue;
    }
    ++index;
    if (next == 'n' || next == 'l' || next == 'r')
      shown += ' ';
    else if (next == 'N')
      shown += id;
    else
      shown += next;
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  if (shown.empty()) return std::nullopt;
  return shown;
}

// The markup columns that hold yEd's labels, which sit inside its own node elements.
std::vector<const AttributeColumn*> yEdLabelColumns(const GraphDocument& document) {
  std::vector<const AttributeColumn*> found;
  for (const AttributeColumn& column : document.columns(Domain::Node)) {
    if (!column.markup) continue;
    for (std::size_t id = 0; id < column.text.size(); ++id)
      if (column.present[id] && column.text[id].find("NodeLabel") != std::string::npos) {
        found.push_back(&column);
        break;
      }
  }
  return found;
}

// A node's label: the label column's, else yEd's; none when neither gives one.
std::optional<std::string> nodeLabel(const GraphDocument& document, const AttributeColumn* labels,
                                     const std::vector<const AttributeColumn*>& yEdColumns,
                                     unsigned int node) {
  if (labels != nullptr) {
    std::optional<std::string> label = shownLabel(*labels, node, document.nodeIds[node]);
    if (label) return label;
  }
  for (const AttributeColumn* column : yEdColumns) {
    if (node >= column->text.size() || !column->present[node]) continue;
    std::string label = yEdLabel(column->text[node]);
    if (!label.empty()) return label;
  }
  return std::nullopt;
}

// The labels, then the nodes' attributes as the file gave them: the columns with text of their
// own (not markup, not computed by this run).
void writeNodeTextFields(JsonOutput& out, const GraphDocument& document,
                         const HtmlViewContent& content) {
  const std::vector<grv::node>& nodes = document.graph().getNodeVector();
  const AttributeColumn* labels = content.labelColumn.empty()
                                      ? nullptr
                                      : document.findColumn(Domain::Node, content.labelColumn);
  const std::vector<const AttributeColumn*> yEdColumns = yEdLabelColumns(document);
  out.raw(",\n\"labels\":");
  if (labels == nullptr && yEdColumns.empty()) {
    out.raw("null");
  } else {
    array(out, nodes, [&](grv::node n) {
      const std::optional<std::string> label = nodeLabel(document, labels, yEdColumns, n.id);
      if (label)
        out.string(*label);
      else
        out.raw("null");
    });
  }
  out.raw(",\n\"attributes\":[");
  bool first = true;
  if (nodes.size() <= attributeNodeLimit) {
    for (const AttributeColumn& column : document.columns(Domain::Node)) {
      if (column.markup || column.text.empty()) continue;
      out.raw(first ? "{\"name\":" : ",\n{\"name\":");
      first = false;
      out.string(column.name);
      out.raw(",\"values\":");
      writeNodeTexts(out, nodes, column);
      out.raw("}");
    }
  }
  out.raw("]");
}

}  // namespace

bool writeHtmlView(const GraphDocument& document, const HtmlViewContent& content, std::FILE* stream,
                   std::string& error) {
  const grv::Graph& graph = document.graph();
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  const std::vector<grv::edge>& edges = graph.getEdgeVector();
  if (!content.positions.empty() && content.positions.size() < document.nodeIds.size()) {
    error = "the layout has fewer positions than the graph has nodes";
    return false;
  }
  if (!content.sizes.empty() && content.sizes.size() < document.nodeIds.size()) {
    error = "the sizes are fewer than the graph's nodes";
    return false;
  }

  const auto* metric =
      content.metricName.empty()
          ? nullptr
          : dynamic_cast<const grv::DoubleProperty*>(graph.findProperty(content.metricName));
  const std::vector<LegendRow>& legend = content.legend.rows;
  const GroupLookup nodeGroups(legend, Domain::Node);
  const GroupLookup edgeGroups(legend, Domain::Edge);

  const std::vector<std::uint32_t> placeOf = placesOf(nodes);
  // Palette indices are gathered before the palette itself is written.
  const PageColours colours = gatherColours(document, content.resultName, legend);

  JsonOutput out(stream);
  out.raw(viewPageBeforeData());
  out.raw("{\"title\":");
  out.string(content.title);
  out.raw(",\"measure\":");
  // The measure as the legend names it, which may differ from the property it was computed into.
  const std::string& measure =
      content.legend.title.empty() ? content.metricName : content.legend.title;
  out.string(metric != nullptr ? measure : std::string());
  out.raw(document.directed ? ",\"directed\":true" : ",\"directed\":false");
  out.raw(document.hasParallelEdges() ? ",\"parallel\":true" : ",\"parallel\":false");
  out.raw(content.dark ? ",\"dark\":true" : ",\"dark\":false");
  out.raw(",\n\"ids\":");
  array(out, nodes, [&](grv::node n) { out.string(document.nodeIds[n.id]); });
  writeNodeTextFields(out, document, content);
  const bool packed = nodes.size() > packedNodeLimit;
  out.raw(",\n\"positions\":");
  if (content.positions.empty()) {
    out.raw("null");
  } else {
    writeCoordinates(out, packed, 2 * nodes.size(), [&](std::size_t index) {
      const NodePosition& place = content.positions[nodes[index / 2].id];
      return index % 2 == 0 ? place.x : place.y;
    });
  }
  out.raw(",\n\"palette\":");
  array(out, colours.palette.entries(), [&](const std::string& colour) { out.string(colour); });
  out.raw(",\n\"color\":");
  writeIntegers(out, packed, nodes.size(), [&](std::size_t place) { return colours.nodes[place]; });
  out.raw(",\n\"value\":");
  writeNumbers(out, packed, nodes.size(), [&](std::size_t place) {
    return metric == nullptr ? NAN : metric->getNodeValue(nodes[place]);
  });
  out.raw(",\n\"sizeMeasure\":");
  out.string(content.sizes.empty() ? std::string() : content.sizeName);
  out.raw(",\n\"size\":");
  if (content.sizes.empty())
    out.raw("null");
  else
    writeNumbers(out, packed, nodes.size(),
                 [&](std::size_t place) { return content.sizes[nodes[place].id]; });
  out.raw(",\n\"group\":");
  writeIntegers(out, packed, nodes.size(), [&](std::size_t place) {
    return metric == nullptr || nodeGroups.empty()
               ? -1
               : nodeGroups.find(metric->getNodeValue(nodes[place]));
  });
  out.raw(",\n\"edges\":");
  writeIntegers(out, packed, 2 * edges.size(), [&](std::size_t index) {
    const std::pair<grv::node, grv::node>& ends = graph.ends(edges[index / 2]);
    return placeOf[(index % 2 == 0 ? ends.first : ends.second).id];
  });
  out.raw(",\n\"edgeColor\":");
  if (colours.edges.empty())
    out.raw("null");
  else
    writeIntegers(out, packed, edges.size(),
                  [&](std::size_t place) { return colours.edges[place]; });
  out.raw(",\n\"edgeGroup\":");
  if (metric == nullptr || edgeGroups.empty())
    out.raw("null");
  else
    writeIntegers(out, packed, edges.size(), [&](std::size_t place) {
      return edgeGroups.find(metric->getEdgeValue(edges[place]));
    });
  writeLegend(out, content.legend);
  out.raw("}");
  out.raw(viewPageAfterData());
  if (!out.flush() || std::fflush(stream) != 0 || !out.ok()) {
    error = std::string("cannot write the page: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace grvhost
