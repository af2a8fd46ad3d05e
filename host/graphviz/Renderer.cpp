#include "Renderer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <graphviz/gvc.h>

#include <grivane/PropertyTypes.h>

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

std::string legendTable(const std::vector<LegendRow>& legend, const std::string& measureName) {
  const bool bothKinds =
      std::any_of(legend.begin(), legend.end(),
                  [](const LegendRow& row) { return row.kind == Domain::Edge; }) &&
      std::any_of(legend.begin(), legend.end(),
                  [](const LegendRow& row) { return row.kind == Domain::Node; });
  const std::string columns = bothKinds ? "4" : "3";
  std::string html =
      "<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"3\" "
      "BGCOLOR=\"white\"><TR><TD COLSPAN=\"" +
      columns + "\"><B>" + escapeHtml(measureName) + "</B></TD></TR><TR>" +
      (bothKinds ? "<TD>kind</TD>" : "") + "<TD>value</TD><TD>colour</TD><TD>count</TD></TR>";
  const std::size_t shown = std::min(legend.size(), legendRows);
  for (std::size_t index = 0; index < shown; ++index) {
    const LegendRow& row = legend[index];
    html += "<TR>";
    if (bothKinds)
      html += std::string("<TD>") + (row.kind == Domain::Node ? "node" : "edge") + "</TD>";
    html += "<TD ALIGN=\"RIGHT\">" + escapeHtml(grv::DoubleType::toString(row.value)) +
            "</TD><TD BGCOLOR=\"" + row.colour.toHex() + "\" WIDTH=\"30\"> </TD>" +
            "<TD ALIGN=\"RIGHT\">" + std::to_string(row.count) + "</TD></TR>";
  }
  if (legend.size() > shown)
    html += "<TR><TD COLSPAN=\"" + columns + "\">and " + std::to_string(legend.size() - shown) +
            " more values</TD></TR>";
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

void addLegend(Agraph_t* graph, const std::vector<LegendRow>& legend,
               const std::string& measureName) {
  if (legend.empty()) return;
  std::string name = freeNodeName(graph);
  Agnode_t* node = agnode(graph, const_cast<char*>(name.c_str()), 1);
  std::string table = legendTable(legend, measureName);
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

bool renderPicture(const GraphDocument& document, const ResultStyle& style,
                   const std::vector<LegendRow>& legend, const std::string& measureName,
                   const std::string& format, std::FILE* stream, std::string& error) {
  GraphvizMessages messages;
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> context(gvContext(), &gvFreeContext);
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(buildCgraph(document, &style), &agclose);
  styleForPicture(graph.get(), document, style);
  addLegend(graph.get(), legend, measureName);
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
