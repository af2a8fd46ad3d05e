#include "graphviz/LegendTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphviz/CgraphConversion.h"
#include "graphviz/NodeSizing.h"

namespace grvhost {

namespace {

// Rows of the legend drawn before the rest is summed up in one line.
constexpr std::size_t legendRows = 30;

std::string escapeHtml(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A length of the legend's drawing, in points, at the legend's scale.
std::string points(double length, double scale) {
  return std::to_string(std::max(1L, std::lround(length * scale)));
}

// Rows of groups: value (category, range), colour and count.
std::string groupTable(const std::vector<LegendRow>& rows, const std::string& title, double scale) {
  const bool bothKinds =
      std::any_of(rows.begin(), rows.end(),
                  [](const LegendRow& row) { return row.kind == Domain::Edge; }) &&
      std::any_of(rows.begin(), rows.end(),
                  [](const LegendRow& row) { return row.kind == Domain::Node; });
  const std::string columns = bothKinds ? "4" : "3";
  std::string html =
      "<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"" + points(3, scale) +
      "\" "
      "BGCOLOR=\"white\">" +
      (title.empty()
           ? std::string()
           : "<TR><TD COLSPAN=\"" + columns + "\"><B>" + escapeHtml(title) + "</B></TD></TR>") +
      "<TR>" + (bothKinds ? "<TD>kind</TD>" : "") +
      "<TD>value</TD><TD>colour</TD><TD>count</TD></TR>";
  const std::size_t shown = std::min(rows.size(), legendRows);
  for (std::size_t index = 0; index < shown; ++index) {
    const LegendRow& row = rows[index];
    html += "<TR>";
    if (bothKinds)
      html += std::string("<TD>") + (row.kind == Domain::Node ? "node" : "edge") + "</TD>";
    html += "<TD ALIGN=\"RIGHT\">" + escapeHtml(row.label) + "</TD><TD BGCOLOR=\"" +
            row.colour.toHex() + "\" WIDTH=\"" + points(30, scale) + "\"> </TD>" +
            "<TD ALIGN=\"RIGHT\">" + std::to_string(row.count) + "</TD></TR>";
  }
  if (rows.size() > shown)
    html += "<TR><TD COLSPAN=\"" + columns + "\">and " + std::to_string(rows.size() - shown) +
            " more values</TD></TR>";
  return html + "</TABLE>";
}

// The bar as a row of cells, each shaded linearly from one stop to the next, and the ticks below
// it, each centred on its position, the outer two flush with the ends.
std::string gradientTable(const LegendGradient& gradient, const std::string& title, double scale) {
  const std::size_t cells = gradient.stops.size() - 1;
  std::string html = "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"" +
                     points(2, scale) +
                     "\" "
                     "BGCOLOR=\"white\"><TR><TD COLSPAN=\"" +
                     std::to_string(cells) + "\"><B>" + escapeHtml(title) + "</B></TD></TR><TR>";
  for (std::size_t cell = 0; cell < cells; ++cell)
    html += "<TD BGCOLOR=\"" + gradient.stops[cell].toHex() + ":" +
            gradient.stops[cell + 1].toHex() + "\" WIDTH=\"" + points(12, scale) + "\" HEIGHT=\"" +
            points(16, scale) + "\"> </TD>";
  html += "</TR><TR>";
  // A tick's cells reach halfway to its neighbours' positions.
  const std::vector<LegendTick>& ticks = gradient.ticks;
  const auto cellAt = [cells](double position) { return std::lround(position * double(cells)); };
  for (std::size_t index = 0; index < ticks.size(); ++index) {
    const double from = index == 0 ? 0.0 : (ticks[index - 1].position + ticks[index].position) / 2;
    const double to =
        index + 1 == ticks.size() ? 1.0 : (ticks[index].position + ticks[index + 1].position) / 2;
    const char* align = index == 0 ? "LEFT" : index + 1 == ticks.size() ? "RIGHT" : "CENTER";
    html += "<TD COLSPAN=\"" + std::to_string(cellAt(to) - cellAt(from)) + "\" ALIGN=\"" + align +
            "\">" + escapeHtml(ticks[index].label) + "</TD>";
  }
  return html + "</TR></TABLE>";
}

// The legend as an HTML-like table; `scale` multiplies its cells' sizes, to go with its font size.
std::string legendTable(const Legend& legend, double scale) {
  if (!legend.gradient) return groupTable(legend.rows, legend.title, scale);
  std::string html = "<TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\"><TR><TD>" +
                     gradientTable(*legend.gradient, legend.title, scale) + "</TD></TR>";
  std::vector<LegendRow> missing;
  for (const std::size_t index : legend.gradient->missing) missing.push_back(legend.rows[index]);
  if (!missing.empty()) html += "<TR><TD>" + groupTable(missing, "", scale) + "</TD></TR>";
  return html + "</TABLE>";
}

// The black circle's diameter in ems in the face the size legend draws it in, measured on its
// drawing: a disc's point size is the node's diameter over this.
constexpr double discPerEm = 0.765;

// What the nodes' sizes stand for: a disc for the lowest, the middle and the highest value, each
// over its value and as wide as a node of that value whose width is `nodeWidth` at the usual size.
// The discs go with the nodes, not with the legend's text, so `scale` leaves them as they are.
std::string sizeTable(const NodeSizes& sizes, double nodeWidth, double scale) {
  std::vector<double> values{sizes.low};
  if (sizes.high > sizes.low) values = {sizes.low, (sizes.low + sizes.high) / 2, sizes.high};
  std::string html = "<TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"" + points(3, scale) +
                     "\" BGCOLOR=\"white\"><TR><TD COLSPAN=\"" + std::to_string(values.size()) +
                     "\"><B>Size: " + escapeHtml(sizes.name) + "</B></TD></TR><TR>";
  char size[32];
  for (const double value : values) {
    std::snprintf(size, sizeof size, "%.4g", nodeWidth * sizes.factorOf(value) / discPerEm);
    html += std::string(
                "<TD VALIGN=\"BOTTOM\"><FONT FACE=\"DejaVu Sans\" COLOR=\"#70757c\" "
                "POINT-SIZE=\"") +
            size + "\">&#9679;</FONT></TD>";
  }
  html += "</TR><TR>";
  char text[32];
  for (const double value : values) {
    std::snprintf(text, sizeof text, "%.4g", value);
    html += std::string("<TD>") + text + "</TD>";
  }
  return html + "</TR></TABLE>";
}

// A node name that no node of the graph has.
std::string freeNodeName(Agraph_t* graph) {
  std::string name = "legend";
  while (agnode(graph, const_cast<char*>(name.c_str()), 0) != nullptr) name += "_";
  return name;
}

}  // namespace

// Whether the legend shows what sizes the nodes.
bool showsSizes(const NodeSizes* sizes) {
  return sizes != nullptr && !sizes->empty() && std::isfinite(sizes->low);
}

Agnode_t* addLegend(Agraph_t* graph, const Legend& legend, const NodeSizes* sizes,
                    double fontSize) {
  if (legend.rows.empty()) return nullptr;
  std::string name = freeNodeName(graph);
  Agnode_t* node = agnode(graph, const_cast<char*>(name.c_str()), 1);
  const double scale = fontSize / legendFontSize;
  std::string table = legendTable(legend, scale);
  if (showsSizes(sizes))
    table = "<TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\"><TR><TD>" + table +
            "</TD></TR><TR><TD>" + sizeTable(*sizes, usualNodeWidth(graph), scale) +
            "</TD></TR></TABLE>";
  char* html = agstrdup_html(graph, const_cast<char*>(table.c_str()));
  char size[32];
  std::snprintf(size, sizeof size, "%.6g", fontSize);
  // The legend has styles of its own: none of the file's node defaults reach it.
  for (Agsym_t* symbol = agnxtattr(graph, AGNODE, nullptr); symbol != nullptr;
       symbol = agnxtattr(graph, AGNODE, symbol))
    agxset(node, symbol, const_cast<char*>(""));
  setCgraphAttribute(node, AGNODE, "fontname", "Helvetica");
  setCgraphAttribute(node, AGNODE, "shape", "plain");
  setCgraphAttribute(node, AGNODE, "style", "solid");
  setCgraphAttribute(node, AGNODE, "fontsize", size);
  Agsym_t* label = agattr(graph, AGNODE, const_cast<char*>("label"), nullptr);
  if (label == nullptr)
    label = agattr(graph, AGNODE, const_cast<char*>("label"), const_cast<char*>("\\N"));
  agxset(node, label, html);
  agstrfree(graph, html);
  return node;
}

}  // namespace grvhost
