#include "Renderer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <graphviz/gvc.h>

#include <grivane/PropertyTypes.h>

#include "files/Progress.h"
#include "graphviz/ConfinedDirectory.h"
#include "graphviz/ContainedRun.h"
#include "graphviz/CrowdedDrawing.h"
#include "graphviz/GraphvizMessages.h"
#include "graphviz/LegendTable.h"
#include "graphviz/NodeSizing.h"
#include "xml/YedLabel.h"

// Graphviz's confinement of the files it reads (see confineGraphvizFiles); libgvc exports the
// two settings, which its headers do not declare.
extern "C" {
extern char* HTTPServerEnVar;
extern char* Gvfilepath;
}

namespace grvhost {

namespace {

// Beyond this many nodes neato's quadratic layout takes too long.
constexpr unsigned int largeGraph = 1000;
// Beyond this many nodes labels would only cover one another.
constexpr unsigned int labelledNodes = 300;
// From this many nodes on, edges are drawn fainter and markers larger, so that the colours of the
// nodes still show through the mass of edges; and overlap removal and curved edges cost more
// time than they give.
constexpr unsigned int crowdedGraph = 10000;

void setDefault(Agraph_t* graph, int kind, const char* name, const char* value) {
  if (agattr(graph, kind, const_cast<char*>(name), nullptr) == nullptr)
    agattr(graph, kind, const_cast<char*>(name), const_cast<char*>(value));
}

// One font for the labels of nodes, edges and clusters, where the file names none.
void setFont(Agraph_t* graph) {
  for (const int kind : {AGRAPH, AGNODE, AGEDGE}) setDefault(graph, kind, "fontname", "Helvetica");
}

// Our choices of shapes, sizes and routing, for a picture that reads well at the graph's size.
// Only attributes the file leaves unset are given.
void styleForPicture(Agraph_t* graph, const GraphDocument& document, const ResultStyle& style,
                     bool longLabels = false) {
  const unsigned int nodeCount = document.graph().numberOfNodes();
  const bool crowded = nodeCount >= crowdedGraph;
  setDefault(graph, AGRAPH, "outputorder", "edgesfirst");
  setDefault(graph, AGRAPH, "overlap", crowded ? "true" : "false");
  if (crowded) setDefault(graph, AGRAPH, "splines", "false");
  setDefault(graph, AGRAPH, "pad", "0.3");
  setDefault(graph, AGRAPH, "bgcolor", "white");
  setFont(graph);
  setDefault(graph, AGNODE, "fontsize", "10");
  setDefault(graph, AGNODE, "penwidth", crowded ? "0" : "0.6");
  if (crowded) {
    setDefault(graph, AGNODE, "shape", "point");
  } else if (nodeCount > labelledNodes) {
    setDefault(graph, AGNODE, "shape", "point");
    setDefault(graph, AGNODE, "width", "0.06");
  } else {
    const bool shortNames =
        !longLabels && std::all_of(document.nodeIds.begin(), document.nodeIds.end(),
                                   [](const std::string& id) { return id.size() <= 3; });
    setDefault(graph, AGNODE, "shape", shortNames ? "circle" : "ellipse");
    setDefault(graph, AGNODE, "margin", "0.02");
    setDefault(graph, AGNODE, "width", "0.3");
    setDefault(graph, AGNODE, "height", "0.3");
  }
  if (crowded) {
    // Faint enough that the many long edges between clusters do not cover the clusters.
    setDefault(graph, AGEDGE, "color", style.edges ? "#00000050" : "#60606014");
  } else {
    setDefault(graph, AGEDGE, "color", style.edges ? "black" : "#55555580");
    setDefault(graph, AGEDGE, "penwidth", style.edges ? "1.5" : "0.7");
    setDefault(graph, AGEDGE, "arrowsize", "0.5");
  }
}

// Picture defaults even when Graphviz's own shapes and routing stand in for ours.
void plainStyle(Agraph_t* graph) {
  setFont(graph);
  setDefault(graph, AGRAPH, "pad", "0.3");
  setDefault(graph, AGRAPH, "bgcolor", "white");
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

// Pictures show the labels other tools keep where the file has no DOT or GraphML `label`: the
// text of yEd's NodeLabel, else the `name` igraph writes, in place of the ids. Returns whether
// any of them is too long for a circle.
bool labelsToolsKeep(Agraph_t* graph, const GraphDocument& document) {
  const AttributeColumn* label = document.findColumn(Domain::Node, "label");
  const unsigned int nodeCount = document.graph().numberOfNodes();
  if ((label != nullptr && !label->markup) || nodeCount > labelledNodes) return false;
  bool longLabels = false;
  const AttributeColumn* name = document.findColumn(Domain::Node, "name");
  if (name != nullptr && (name->markup || name->kind != AttributeKind::Text)) name = nullptr;
  std::vector<const AttributeColumn*> markup;
  for (const AttributeColumn& column : document.columns(Domain::Node))
    if (column.markup) markup.push_back(&column);
  for (unsigned int id = 0; id < nodeCount; ++id) {
    std::string shown;
    for (const AttributeColumn* column : markup)
      if (shown.empty() && id < column->text.size() && column->present[id])
        shown = yEdLabel(column->text[id]);
    if (shown.empty() && name != nullptr && id < name->text.size() && name->present[id])
      shown = name->text[id];
    Agnode_t* node = agnode(graph, const_cast<char*>(document.nodeIds[id].c_str()), 0);
    if (shown.empty() || node == nullptr) continue;
    setCgraphAttribute(node, AGNODE, "label", shown);
    longLabels = longLabels || shown.size() > 3;
  }
  return longLabels;
}

// An empty graph's picture says so, where it would otherwise be blank.
void sayWhenEmpty(Agraph_t* graph, const GraphDocument& document) {
  if (document.graph().numberOfNodes() != 0) return;
  Agnode_t* note = agnode(graph, const_cast<char*>("no nodes"), 1);
  for (Agsym_t* symbol = agnxtattr(graph, AGNODE, nullptr); symbol != nullptr;
       symbol = agnxtattr(graph, AGNODE, symbol))
    agxset(note, symbol, const_cast<char*>(""));
  setCgraphAttribute(note, AGNODE, "shape", "plaintext");
  setCgraphAttribute(note, AGNODE, "fontname", "Helvetica");
  setCgraphAttribute(note, AGNODE, "fontsize", "14");
  setCgraphAttribute(note, AGNODE, "label", "the graph has no nodes");
}

struct Drawing {
  const GraphDocument& document;
  const ResultStyle& style;
  const Legend& legend;
  const std::string& format;
  const PictureOptions& options;
  std::FILE* stream;
  const char* engine;
  // Where the picture may read files from; empty: nowhere.
  std::string fileDirectory;
};

// How much the file's `size` shrinks the laid-out drawing: 1 when it does not.
double sizeScale(Agraph_t* graph) {
  const char* size = agget(graph, const_cast<char*>("size"));
  double width = 0;
  double height = 0;
  const int given = size == nullptr ? 0 : std::sscanf(size, "%lf,%lf", &width, &height);
  if (given < 1 || width <= 0) return 1;
  if (given == 1 || height <= 0) height = width;
  const boxf box = GD_bb(graph);
  const double drawnWidth = box.UR.x - box.LL.x;
  const double drawnHeight = box.UR.y - box.LL.y;
  if (drawnWidth <= 0 || drawnHeight <= 0) return 1;
  return std::min({1.0, width * 72 / drawnWidth, height * 72 / drawnHeight});
}

// Below this share of its size the legend would not be read.
constexpr double legibleScale = 0.8;

// Lays the graph out with the legend beside it; where the file's `size` shrinks the drawing, the
// legend's text is enlarged and the graph laid out again, so that it is drawn at its own size.
bool layOutWithLegend(const Drawing& drawing, GVC_t* context, Agraph_t* graph) {
  Agnode_t* legend = addLegend(graph, drawing.legend, drawing.options.sizes);
  if (gvLayout(context, graph, drawing.engine) != 0) return false;
  const double scale = sizeScale(graph);
  if (legend == nullptr || scale >= legibleScale) return true;
  gvFreeLayout(context, graph);
  agdelnode(graph, legend);
  addLegend(graph, drawing.legend, drawing.options.sizes, legendFontSize / scale);
  return gvLayout(context, graph, drawing.engine) == 0;
}

// Attributes whose value names a local file that Graphviz would read and draw.
struct FileAttribute {
  int kind;
  const char* name;
  const char* where;
};
constexpr FileAttribute fileAttributes[] = {
    {AGNODE, "image", "node"},
    {AGNODE, "shapefile", "node"},
    {AGRAPH, "imagepath", "graph"},
    {AGRAPH, "fontpath", "graph"},
};

void clearAttribute(Agraph_t* graph, Agsym_t* symbol, int kind) {
  if (kind == AGRAPH) {
    for (Agraph_t* sub = agfstsubg(graph); sub != nullptr; sub = agnxtsubg(sub))
      clearAttribute(sub, symbol, kind);
    agxset(graph, symbol, const_cast<char*>(""));
    return;
  }
  for (Agnode_t* node = agfstnode(graph); node != nullptr; node = agnxtnode(graph, node))
    agxset(node, symbol, const_cast<char*>(""));
}

bool anyValue(Agraph_t* graph, Agsym_t* symbol, int kind) {
  if (kind == AGRAPH) {
    if (*agxget(graph, symbol)) return true;
    for (Agraph_t* sub = agfstsubg(graph); sub != nullptr; sub = agnxtsubg(sub))
      if (anyValue(sub, symbol, kind)) return true;
    return false;
  }
  for (Agnode_t* node = agfstnode(graph); node != nullptr; node = agnxtnode(graph, node))
    if (*agxget(node, symbol)) return true;
  return false;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Graphviz reads the files that image, shapefile and HTML labels' <IMG> name. Run as a web
// service it reads them only from the directories of its file path, by their base name: none by
// default, the input's own files when local files are allowed, through a ConfinedDirectory. Its
// command sets these two from SERVER_NAME and GV_FILE_PATH; the library only reads them.
void confineGraphvizFiles(const std::string& directory) {
  static std::string kept;
  kept = directory;
  HTTPServerEnVar = const_cast<char*>("grivane");
  Gvfilepath = kept.empty() ? nullptr : const_cast<char*>(kept.c_str());
}

// Unless allowed, the attributes that name files are dropped, with one warning each.
void dropFileAttributes(Agraph_t* graph, const PictureOptions& options, ContainedRun& run) {
  if (options.allowLocalFiles) return;
  for (const FileAttribute& attribute : fileAttributes) {
    Agsym_t* symbol = agattr(graph, attribute.kind, const_cast<char*>(attribute.name), nullptr);
    if (symbol == nullptr || !anyValue(graph, symbol, attribute.kind)) continue;
    clearAttribute(graph, symbol, attribute.kind);
    run.warning(options.inputPath + ": " + attribute.where + " attribute " + attribute.name +
                " names a local file, which pictures do not read; give --allow-local-files to "
                "draw files from the input's directory");
  }
}

// Graphviz's own warning when SERVER_NAME stops it reading a file, in the command's words.
// Graphviz's further words on a file it was not let read, or on an attribute we emptied: the
// refusal has been told once already.
bool isConsequenceOfRefusal(const std::string& warning) {
  return warning.find("\" is unsafe") != std::string::npos ||
         warning.find("improper shapefile=\"\"") != std::string::npos ||
         warning.find("improper image=\"\"") != std::string::npos;
}

bool isRefusedImage(const std::string& warning) {
  return warning.find("file loading is disabled") != std::string::npos;
}

std::string reworded(const std::string& warning, const std::string& inputPath) {
  if (isRefusedImage(warning))
    return inputPath +
           ": an HTML label's <IMG> names a local file, which pictures do not read; give "
           "--allow-local-files to draw files from the input's directory";
  return inputPath + ": Graphviz: " + warning;
}

// How a test makes the drawing process kill itself: "always", or "ours" for the first attempt
// only (the one with our shapes and routing).
LayoutProbe layoutProbe = nullptr;

void probeLayout(bool ourChoices) {
  if (layoutProbe != nullptr) layoutProbe(ourChoices);
}

// In the child process: lays the graph out, renders it into memory and writes it whole, so that
// a crash part-way leaves the output as it was.
bool draw(const Drawing& drawing, bool ourChoices, ContainedRun& run, std::string& error) {
  Progress::silence();
  confineGraphvizFiles(drawing.fileDirectory);
  GraphvizMessages messages;
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> context(gvContext(), &gvFreeContext);
  const bool crowded = ourChoices && drawing.document.graph().numberOfNodes() >= crowdedGraph;
  const CrowdedGraph drawn{drawing.document,          drawing.style,         drawing.legend,
                           drawing.options.positions, drawing.options.sizes, drawing.engine};
  const std::vector<bool> drawnEdges = crowded ? crowdedEdgesDrawn(drawn) : std::vector<bool>();
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(
      buildCgraph(drawing.document, &drawing.style, drawnEdges.empty() ? nullptr : &drawnEdges),
      &agclose);
  dropFileAttributes(graph.get(), drawing.options, run);
  const bool longLabels = labelsToolsKeep(graph.get(), drawing.document);
  if (ourChoices)
    styleForPicture(graph.get(), drawing.document, drawing.style, longLabels);
  else
    plainStyle(graph.get());
  labelsReadableOnFills(graph.get(), drawing.document, drawing.style);
  // A crowded graph's nodes are sized once its layout has set their usual size.
  if (!crowded && drawing.options.sizes != nullptr)
    sizeCgraphNodes(graph.get(), drawing.document, *drawing.options.sizes);
  sayWhenEmpty(graph.get(), drawing.document);
  probeLayout(ourChoices);
  std::string failure;
  const bool laidOut = crowded ? layOutCrowded(drawn, context.get(), graph.get(), failure)
                               : layOutWithLegend(drawing, context.get(), graph.get());
  if (!laidOut) {
    error = "cannot lay the graph out with " + std::string(drawing.engine) + ": " +
            (failure.empty() ? messages.errors() : failure);
    return false;
  }
  run.stage("rendering " + drawing.format);
  char* data = nullptr;
  unsigned int length = 0;
  const int rendered =
      gvRenderData(context.get(), graph.get(), drawing.format.c_str(), &data, &length);
  gvFreeLayout(context.get(), graph.get());
  std::unique_ptr<char, void (*)(char*)> bytes(data, &gvFreeRenderData);
  bool toldOfImages = false;
  for (const std::string& warning : messages.warnings()) {
    if (!drawing.options.allowLocalFiles && isConsequenceOfRefusal(warning)) continue;
    const bool image = isRefusedImage(warning);
    if (!image || !toldOfImages) run.warning(reworded(warning, drawing.options.inputPath));
    toldOfImages = toldOfImages || image;
  }
  if (rendered != 0 || data == nullptr) {
    const std::string reported = messages.errors();
    error =
        "cannot render " + drawing.format + (reported.empty() ? std::string() : ": " + reported);
    return false;
  }
  errno = 0;
  if (std::fwrite(data, 1, length, drawing.stream) != length || std::fflush(drawing.stream) != 0) {
    error = std::string("cannot write: ") + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

void printWarnings(const ContainedRun::Outcome& outcome) {
  for (const std::string& warning : outcome.warnings)
    std::fprintf(stderr, "grivane: warning: %s\n", warning.c_str());
}

}  // namespace

void setLayoutProbe(LayoutProbe probe) { layoutProbe = probe; }

namespace {

const std::string* graphAttribute(const GraphDocument& document, const char* name) {
  for (const GraphAttribute& attribute : document.graphAttributes)
    if (attribute.name == name && !attribute.markup) return &attribute.value;
  return nullptr;
}

bool ranked(const std::vector<DotSubgraph>& subgraphs) {
  for (const DotSubgraph& subgraph : subgraphs) {
    if (subgraph.name.rfind("cluster", 0) == 0) return true;
    for (const auto& attribute : subgraph.graphAttributes)
      if (attribute.first == "rank" && !attribute.second.empty()) return true;
    if (ranked(subgraph.subgraphs)) return true;
  }
  return false;
}

// The engine the file's graph attribute `layout` names, when it is one of Graphviz's.
const std::string* engineTheFileNames(const GraphDocument& document) {
  const std::string* named = graphAttribute(document, "layout");
  if (named == nullptr ||
      std::find(layoutEngines().begin(), layoutEngines().end(), *named) == layoutEngines().end())
    return nullptr;
  return named;
}

}  // namespace

std::string layoutEngineFor(const GraphDocument& document, const std::string& chosen) {
  if (!chosen.empty()) return chosen;
  if (const std::string* named = engineTheFileNames(document)) return *named;
  const unsigned int nodeCount = document.graph().numberOfNodes();
  // A file written for dot says so by ranking its nodes; it is laid out as its tool meant.
  if (nodeCount < crowdedGraph &&
      (graphAttribute(document, "rankdir") != nullptr || ranked(document.dot.subgraphs)))
    return "dot";
  return nodeCount > largeGraph ? "sfdp" : "neato";
}

bool layoutIsNamed(const GraphDocument& document, const std::string& chosen) {
  return !chosen.empty() || engineTheFileNames(document) != nullptr;
}

bool takesGivenPositions(const GraphDocument& document, const std::string& chosen) {
  return chosen.empty() && document.graph().numberOfNodes() >= crowdedGraph &&
         layoutEngineFor(document, chosen) == "sfdp";
}

const std::vector<std::string>& layoutEngines() {
  static const std::vector<std::string> engines{"dot",   "neato", "fdp",   "sfdp",
                                                "circo", "twopi", "osage", "patchwork"};
  return engines;
}

namespace {

// In the child process: lays the graph out as a picture would be and reports each node's place
// as "id x y".
bool placeNodes(const GraphDocument& document, const char* engine, bool ourChoices,
                ContainedRun& run, std::string& error) {
  Progress::silence();
  confineGraphvizFiles(std::string());
  GraphvizMessages messages;
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> context(gvContext(), &gvFreeContext);
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(buildCgraph(document, nullptr), &agclose);
  const bool longLabels = labelsToolsKeep(graph.get(), document);
  if (ourChoices)
    styleForPicture(graph.get(), document, ResultStyle(), longLabels);
  else
    plainStyle(graph.get());
  probeLayout(ourChoices);
  const unsigned int nodeCount = document.graph().numberOfNodes();
  if (gvLayout(context.get(), graph.get(), engine) != 0) {
    error = "cannot lay the graph out with " + std::string(engine) + ": " + messages.errors();
    return false;
  }
  char line[96];
  for (unsigned int id = 0; id < nodeCount; ++id) {
    Agnode_t* node = agnode(graph.get(), const_cast<char*>(document.nodeIds[id].c_str()), 0);
    if (node == nullptr) continue;
    std::snprintf(line, sizeof line, "%u %.9g %.9g", id, ND_coord(node).x, ND_coord(node).y);
    run.result(line);
  }
  gvFreeLayout(context.get(), graph.get());
  return true;
}

}  // namespace

bool layoutNodes(const GraphDocument& document, const std::string& chosenEngine,
                 std::vector<NodePosition>& positions, std::string& error) {
  const unsigned int nodeCount = document.graph().numberOfNodes();
  const std::string chosen = layoutEngineFor(document, chosenEngine);
  const char* engine = chosen.c_str();
  const std::string stage = "laying out " + std::to_string(nodeCount) + " nodes with " + engine;
  ContainedRun::Outcome outcome =
      ContainedRun::run(stage, [&](ContainedRun& run, std::string& failure) {
        return placeNodes(document, engine, true, run, failure);
      });
  if (outcome.crashed) {
    std::fprintf(stderr,
                 "grivane: warning: Graphviz's %s crashed (%s); laying out again with Graphviz's "
                 "own node shapes and edge routing\n",
                 engine, outcome.crash.c_str());
    outcome = ContainedRun::run(stage, [&](ContainedRun& run, std::string& failure) {
      return placeNodes(document, engine, false, run, failure);
    });
  }
  if (outcome.crashed) {
    error = "cannot lay the graph out: Graphviz's " + std::string(engine) + " crashed (" +
            outcome.crash + ")";
    return false;
  }
  if (!outcome.succeeded) {
    error = outcome.error;
    return false;
  }
  positions.assign(nodeCount, NodePosition{});
  for (const std::string& line : outcome.results) {
    unsigned int id = 0;
    NodePosition point;
    if (std::sscanf(line.c_str(), "%u %lf %lf", &id, &point.x, &point.y) == 3 && id < nodeCount)
      positions[id] = point;
  }
  return true;
}

bool renderPicture(const GraphDocument& document, const ResultStyle& style, const Legend& legend,
                   const std::string& format, const PictureOptions& options, std::FILE* stream,
                   std::string& error) {
  const unsigned int nodeCount = document.graph().numberOfNodes();
  const std::string chosen = layoutEngineFor(document, options.engine);
  const char* engine = chosen.c_str();
  std::optional<ConfinedDirectory> files;
  if (options.allowLocalFiles) files.emplace(directoryOf(options.inputPath));
  const Drawing drawing{document, style,  legend, format,
                        options,  stream, engine, files ? files->path() : std::string()};
  const std::string stage = "laying out " + std::to_string(nodeCount) + " nodes with " + engine;
  ContainedRun::Outcome outcome = ContainedRun::run(
      stage,
      [&](ContainedRun& run, std::string& failure) { return draw(drawing, true, run, failure); });
  if (outcome.crashed) {
    std::fprintf(stderr,
                 "grivane: warning: %s: Graphviz's %s crashed (%s); drawing again with "
                 "Graphviz's own node shapes and edge routing\n",
                 options.inputPath.c_str(), engine, outcome.crash.c_str());
    outcome = ContainedRun::run(stage, [&](ContainedRun& run, std::string& failure) {
      return draw(drawing, false, run, failure);
    });
  }
  printWarnings(outcome);
  if (outcome.crashed) {
    error = "cannot draw " + options.inputPath + ": Graphviz's " + engine + " crashed (" +
            outcome.crash + ")";
    return false;
  }
  if (!outcome.succeeded) {
    error = outcome.error;
    return false;
  }
  return true;
}

}  // namespace grvhost
