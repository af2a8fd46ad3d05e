#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <graphviz/gvc.h>

#include "files/Progress.h"
#include "graphviz/GraphvizMessages.h"

namespace grvhost {

namespace {

// Beyond this many nodes neato's quadratic layout takes too long.
constexpr unsigned int largeGraph = 1000;
// Beyond this many nodes labels would only cover one another.
constexpr unsigned int labelledNodes = 300;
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

// Rows of groups: value (category, range), colour and count.
std::string groupTable(const std::vector<LegendRow>& rows, const std::string& title) {
  const bool bothKinds =
      std::any_of(rows.begin(), rows.end(),
                  [](const LegendRow& row) { return row.kind == Domain::Edge; }) &&
      std::any_of(rows.begin(), rows.end(),
                  [](const LegendRow& row) { return row.kind == Domain::Node; });
  const std::string columns = bothKinds ? "4" : "3";
  std::string html =
      "<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"3\" "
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
            row.colour.toHex() + "\" WIDTH=\"30\"> </TD>" + "<TD ALIGN=\"RIGHT\">" +
            std::to_string(row.count) + "</TD></TR>";
  }
  if (rows.size() > shown)
    html += "<TR><TD COLSPAN=\"" + columns + "\">and " + std::to_string(rows.size() - shown) +
            " more values</TD></TR>";
  return html + "</TABLE>";
}

// A tick names a position on the bar: a number needs three digits there, not all of them.
std::string tickLabel(const LegendRow& row) {
  return row.label == shortestNumber(row.value) ? roundedNumber(row.value, 3) : row.label;
}

// A bar through the groups' colours in ascending order, each group an equal share, with five
// ticks (lowest, quartiles, highest) naming the groups found there. The bar is made of cells
// shaded linearly from one sampled colour to the next.
std::string gradientTable(const std::vector<LegendRow>& rows, const std::string& title) {
  constexpr std::size_t cells = 16;
  const auto rowAt = [&rows](double position) -> const LegendRow& {
    return rows[std::size_t(position * double(rows.size() - 1) + 0.5)];
  };
  std::string html =
      "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\" "
      "BGCOLOR=\"white\"><TR><TD COLSPAN=\"" +
      std::to_string(cells) + "\"><B>" + escapeHtml(title) + "</B></TD></TR><TR>";
  for (std::size_t cell = 0; cell < cells; ++cell)
    html += "<TD BGCOLOR=\"" + rowAt(double(cell) / cells).colour.toHex() + ":" +
            rowAt(double(cell + 1) / cells).colour.toHex() + "\" WIDTH=\"12\" HEIGHT=\"16\"> </TD>";
  html += "</TR><TR>";
  // Tick k sits at k/4 of the bar: centred on a cell boundary, the outer two flush with the ends.
  const std::size_t quarter = cells / 4;
  const struct {
    double position;
    std::size_t span;
    const char* align;
  } ticks[] = {{0.0, quarter / 2, "LEFT"},
               {0.25, quarter, "CENTER"},
               {0.5, quarter, "CENTER"},
               {0.75, quarter, "CENTER"},
               {1.0, quarter / 2, "RIGHT"}};
  for (const auto& tick : ticks)
    html += "<TD COLSPAN=\"" + std::to_string(tick.span) + "\" ALIGN=\"" + tick.align + "\">" +
            escapeHtml(tickLabel(rowAt(tick.position))) + "</TD>";
  return html + "</TR></TABLE>";
}

std::string legendTable(const Legend& legend) {
  std::vector<LegendRow> mapped;
  std::vector<LegendRow> missing;
  for (const LegendRow& row : legend.rows)
    (std::isnan(row.value) ? missing : mapped).push_back(row);
  if (!legend.gradient || mapped.size() < 2 ||
      std::any_of(mapped.begin(), mapped.end(),
                  [&](const LegendRow& row) { return row.kind != mapped.front().kind; }))
    return groupTable(legend.rows, legend.title);
  std::string html = "<TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\"><TR><TD>" +
                     gradientTable(mapped, legend.title) + "</TD></TR>";
  if (!missing.empty()) html += "<TR><TD>" + groupTable(missing, "") + "</TD></TR>";
  return html + "</TABLE>";
}

// A node name that no node of the graph has.
std::string freeNodeName(Agraph_t* graph) {
  std::string name = "legend";
  while (agnode(graph, const_cast<char*>(name.c_str()), 0) != nullptr) name += "_";
  return name;
}

void setDefault(Agraph_t* graph, int kind, const char* name, const char* value) {
  if (agattr(graph, kind, const_cast<char*>(name), nullptr) == nullptr)
    agattr(graph, kind, const_cast<char*>(name), const_cast<char*>(value));
}

void styleForPicture(Agraph_t* graph, const GraphDocument& document, const ResultStyle& style) {
  const unsigned int nodeCount = document.graph().numberOfNodes();
  setDefault(graph, AGRAPH, "outputorder", "edgesfirst");
  setDefault(graph, AGRAPH, "overlap", "false");
  setDefault(graph, AGRAPH, "pad", "0.3");
  setDefault(graph, AGRAPH, "bgcolor", "white");
  setDefault(graph, AGNODE, "fontname", "Helvetica");
  setDefault(graph, AGNODE, "fontsize", "10");
  setDefault(graph, AGNODE, "penwidth", "0.6");
  if (nodeCount > labelledNodes) {
    setDefault(graph, AGNODE, "shape", "point");
    setDefault(graph, AGNODE, "width", "0.06");
  } else {
    const bool shortNames = std::all_of(document.nodeIds.begin(), document.nodeIds.end(),
                                        [](const std::string& id) { return id.size() <= 3; });
    setDefault(graph, AGNODE, "shape", shortNames ? "circle" : "ellipse");
    setDefault(graph, AGNODE, "margin", "0.02");
    setDefault(graph, AGNODE, "width", "0.3");
    setDefault(graph, AGNODE, "height", "0.3");
  }
  setDefault(graph, AGEDGE, "color", style.edges ? "black" : "#55555580");
  setDefault(graph, AGEDGE, "penwidth", style.edges ? "1.5" : "0.7");
  setDefault(graph, AGEDGE, "arrowsize", "0.5");
}

// Relative luminance of a colour's sRGB channels.
double luminance(const grv::Color& colour) {
  const auto linear = [](unsigned char channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.getR()) + 0.7152 * linear(colour.getG()) +
         0.0722 * linear(colour.getB());
}

// Labels on dark fills are drawn in white: black on them would not be read. A node whose file
// gives it a font colour keeps it.
void labelsReadableOnFills(Agraph_t* graph, const GraphDocument& document,
                           const ResultStyle& style) {
  const auto* result =
      dynamic_cast<const grv::ColorProperty*>(document.graph().findProperty(style.resultName));
  if (!style.nodes || result == nullptr) return;
  Agsym_t* fontcolor = agattr(graph, AGNODE, const_cast<char*>("fontcolor"), nullptr);
  for (unsigned int id = 0; id < document.nodeIds.size(); ++id) {
    Agnode_t* node = agnode(graph, const_cast<char*>(document.nodeIds[id].c_str()), 0);
    if (node == nullptr || (fontcolor != nullptr && *agxget(node, fontcolor) != '\0')) continue;
    // Below this luminance white text contrasts more than black does.
    if (luminance(result->getNodeValue(grv::node(id))) < 0.179)
      setCgraphAttribute(node, AGNODE, "fontcolor", "white");
  }
}

void addLegend(Agraph_t* graph, const Legend& legend) {
  if (legend.rows.empty()) return;
  std::string name = freeNodeName(graph);
  Agnode_t* node = agnode(graph, const_cast<char*>(name.c_str()), 1);
  std::string table = legendTable(legend);
  char* html = agstrdup_html(graph, const_cast<char*>(table.c_str()));
  setCgraphAttribute(node, AGNODE, "shape", "plain");
  setCgraphAttribute(node, AGNODE, "style", "solid");
  setCgraphAttribute(node, AGNODE, "fontsize", "11");
  Agsym_t* label = agattr(graph, AGNODE, const_cast<char*>("label"), nullptr);
  if (label == nullptr)
    label = agattr(graph, AGNODE, const_cast<char*>("label"), const_cast<char*>("\\N"));
  agxset(node, label, html);
  agstrfree(graph, html);
}

}  // namespace

const char* layoutEngineFor(unsigned int nodeCount) {
  return nodeCount > largeGraph ? "sfdp" : "neato";
}

bool layoutNodes(const GraphDocument& document, std::vector<LayoutPoint>& positions,
                 std::string& error) {
  GraphvizMessages messages;
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> context(gvContext(), &gvFreeContext);
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(buildCgraph(document, nullptr), &agclose);
  const ResultStyle plain;
  styleForPicture(graph.get(), document, plain);
  const unsigned int nodeCount = document.graph().numberOfNodes();
  const char* engine = layoutEngineFor(nodeCount);
  Progress::announce("laying out " + std::to_string(nodeCount) + " nodes with " + engine);
  if (gvLayout(context.get(), graph.get(), engine) != 0) {
    error = "cannot lay the graph out: " + messages.errors();
    return false;
  }
  positions.assign(nodeCount, LayoutPoint{});
  for (unsigned int id = 0; id < nodeCount; ++id) {
    Agnode_t* node = agnode(graph.get(), const_cast<char*>(document.nodeIds[id].c_str()), 0);
    if (node != nullptr) positions[id] = LayoutPoint{ND_coord(node).x, ND_coord(node).y};
  }
  gvFreeLayout(context.get(), graph.get());
  return true;
}

bool renderPicture(const GraphDocument& document, const ResultStyle& style, const Legend& legend,
                   const std::string& format, std::FILE* stream, std::string& error) {
  GraphvizMessages messages;
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> context(gvContext(), &gvFreeContext);
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(buildCgraph(document, &style), &agclose);
  styleForPicture(graph.get(), document, style);
  labelsReadableOnFills(graph.get(), document, style);
  addLegend(graph.get(), legend);
  const char* engine = layoutEngineFor(document.graph().numberOfNodes());
  Progress::announce("laying out " + std::to_string(document.graph().numberOfNodes()) +
                     " nodes with " + engine);
  if (gvLayout(context.get(), graph.get(), engine) != 0) {
    error = "cannot lay the graph out: " + messages.errors();
    return false;
  }
  Progress::announce("rendering " + format);
  const int rendered = gvRender(context.get(), graph.get(), format.c_str(), stream);
  gvFreeLayout(context.get(), graph.get());
  const std::string warnings = messages.warnings();
  if (!warnings.empty()) std::fprintf(stderr, "grivane: warning: Graphviz: %s\n", warnings.c_str());
  if (rendered != 0 || std::fflush(stream) != 0 || std::ferror(stream)) {
    const std::string reported = messages.errors();
    error = "cannot render " + format + (reported.empty() ? std::string() : ": " + reported);
    return false;
  }
  return true;
}

}  // namespace grvhost
