#include "graphviz/CrowdedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <grivane/PropertyTypes.h>

#include "graphviz/LegendTable.h"
#include "graphviz/NodeSizing.h"

namespace grvhost {

namespace {

// The width or height a crowded graph's layout is scaled to, in points: 40 inches, about 4000
// pixels across in PNG.
constexpr double crowdedExtent = 2880;

struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
  double extent() const { return std::max(right - left, top - bottom); }
};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

void setDefaultNumber(Agraph_t* graph, int kind, const char* name, double value) {
  if (agattr(graph, kind, const_cast<char*>(name), nullptr) == nullptr)
    agattr(graph, kind, const_cast<char*>(name), const_cast<char*>(number(value).c_str()));
}

bool placeByEngine(const CrowdedGraph& crowded, GVC_t* context, Agraph_t* graph, Box& box,
                   std::string& error) {
  if (gvLayout(context, graph, crowded.engine) != 0) return false;
  attach_attrs(graph);
  const char* bounds = agget(graph, const_cast<char*>("bb"));
  if (bounds == nullptr ||
      std::sscanf(bounds, "%lf,%lf,%lf,%lf", &box.left, &box.bottom, &box.right, &box.top) != 4) {
    error = "Graphviz gave no bounding box";
    return false;
  }
  gvFreeLayout(context, graph);
  return true;
}

bool placeGiven(const CrowdedGraph& crowded, Agraph_t* graph, Box& box, std::string& error) {
  const std::vector<NodePosition>& given = *crowded.positions;
  const std::vector<std::string>& ids = crowded.document.nodeIds;
  if (given.size() < ids.size()) {
    error = "the layout has fewer positions than the graph has nodes";
    return false;
  }
  Agsym_t* position = agattr(graph, AGNODE, const_cast<char*>("pos"), const_cast<char*>(""));
  bool first = true;
  for (std::size_t id = 0; id < ids.size(); ++id) {
    Agnode_t* node = agnode(graph, const_cast<char*>(ids[id].c_str()), 0);
    if (node == nullptr) continue;
    const NodePosition& point = given[id];
    agxset(node, position, const_cast<char*>((number(point.x) + "," + number(point.y)).c_str()));
    if (first) box = Box{point.x, point.y, point.x, point.y};
    first = false;
    box = Box{std::min(box.left, point.x), std::min(box.bottom, point.y),
              std::max(box.right, point.x), std::max(box.top, point.y)};
  }
  return true;
}

struct Place {
  double x = 0, y = 0;
};

// The edge colour's opacity where a crowded graph has about this many edges a node or fewer;
// a denser graph's edges are fainter, so that together they still leave the nodes visible.
constexpr double usualDegree = 5;
constexpr double betweenOpacity = 0x20;
constexpr double withinOpacity = 0x30;
// Below this opacity (of 255) an edge adds nothing that can be seen and is not drawn.
constexpr double visibleOpacity = 1.5;
// Cairo takes some 25 microseconds an edge: beyond this many, the longest edges, the faintest,
// are left out, so that a picture takes seconds, not minutes.
constexpr std::size_t drawnEdgeLimit = 150000;
// Edges longer than a community's usual reach in the scaled drawing fade.
constexpr double reach = crowdedExtent / 16;

// Whether the edges are shaded here: not when the file or the result gives them colours.
bool shadesEdges(const CrowdedGraph& crowded) {
  return !crowded.style.edges && crowded.document.findColumn(Domain::Edge, "color") == nullptr;
}

double densityOf(const GraphDocument& document) {
  const grv::Graph& graph = document.graph();
  return std::min(1.0, usualDegree * std::max(1u, graph.numberOfNodes()) /
                           std::max(1.0, double(graph.numberOfEdges())));
}

// An edge fades with the square of its length beyond the reach, so that the many long edges
// between communities do not hide them.
double edgeOpacity(double length, bool within, double density) {
  const double fade = length <= reach ? 1.0 : (reach / length) * (reach / length);
  return (within ? withinOpacity : betweenOpacity) * density * fade;
}

std::string tinted(const char* colour, double opacity) {
  char text[16];
  std::snprintf(text, sizeof text, "%.7s%02x", colour, static_cast<unsigned int>(opacity));
  return text;
}

// Edges between nodes of one colour take that colour, the others a grey, each as opaque as
// edgeOpacity says.
void shadeEdges(const CrowdedGraph& crowded, Agraph_t* graph,
                const std::unordered_map<Agnode_t*, Place>& places) {
  if (!shadesEdges(crowded)) return;
  Agsym_t* fill = crowded.style.nodes
                      ? agattr(graph, AGNODE, const_cast<char*>("fillcolor"), nullptr)
                      : nullptr;
  Agsym_t* colour = agattr(graph, AGEDGE, const_cast<char*>("color"), nullptr);
  if (colour == nullptr) return;
  const double density = densityOf(crowded.document);
  for (Agnode_t* node = agfstnode(graph); node != nullptr; node = agnxtnode(graph, node)) {
    const auto from = places.find(node);
    if (from == places.end()) continue;
    const char* nodeColour = fill == nullptr ? "" : agxget(node, fill);
    for (Agedge_t* edge = agfstout(graph, node); edge != nullptr; edge = agnxtout(graph, edge)) {
      const auto to = places.find(aghead(edge));
      if (to == places.end()) continue;
      const double length =
          std::hypot(to->second.x - from->second.x, to->second.y - from->second.y);
      const char* headColour = fill == nullptr ? "" : agxget(aghead(edge), fill);
      const bool within = nodeColour[0] == '#' && std::strlen(nodeColour) >= 7 &&
                          std::strncmp(nodeColour, headColour, 7) == 0;
      const double opacity = edgeOpacity(length, within, density);
      agxset(edge, colour,
             const_cast<char*>(tinted(within ? nodeColour : "#606060", opacity).c_str()));
    }
  }
}

// The legend's width and height in points as Graphviz draws it, discs and all: a node's
// position is its centre, known from its size only once Graphviz has measured its table, so the
// legend is measured alone first, beside nodes of the graph's usual width.
bool measureLegend(const CrowdedGraph& crowded, GVC_t* context, double nodeWidth, double fontSize,
                   double& width, double& height) {
  Agraph_t* alone = agopen(const_cast<char*>("legend"), Agundirected, nullptr);
  setDefaultNumber(alone, AGNODE, "width", nodeWidth / 72);
  Agnode_t* legend = addLegend(alone, crowded.legend, crowded.sizes, fontSize);
  bool measured = false;
  if (legend != nullptr) {
    setCgraphAttribute(legend, AGNODE, "pos", "0,0");
    if (gvLayout(context, alone, "nop") == 0) {
      width = ND_width(legend) * 72;
      height = ND_height(legend) * 72;
      measured = true;
      gvFreeLayout(context, alone);
    }
  }
  agclose(alone);
  return measured;
}

}  // namespace

std::vector<bool> crowdedEdgesDrawn(const CrowdedGraph& crowded) {
  if (crowded.positions == nullptr || !shadesEdges(crowded)) return {};
  const GraphDocument& document = crowded.document;
  const std::vector<NodePosition>& given = *crowded.positions;
  const std::size_t nodeCount = std::min(given.size(), document.nodeIds.size());
  if (nodeCount == 0) return {};
  Box box{given[0].x, given[0].y, given[0].x, given[0].y};
  for (std::size_t id = 0; id < nodeCount; ++id)
    box = Box{std::min(box.left, given[id].x), std::min(box.bottom, given[id].y),
              std::max(box.right, given[id].x), std::max(box.top, given[id].y)};
  const double scale = crowdedExtent / std::max(box.extent(), 1.0);
  const grv::Graph& graph = document.graph();
  const auto* result =
      crowded.style.nodes
          ? dynamic_cast<const grv::ColorProperty*>(graph.findProperty(crowded.style.resultName))
          : nullptr;
  const double density = densityOf(document);
  std::vector<bool> drawn(graph.numberOfEdges(), false);
  std::vector<std::pair<double, unsigned int>> visible;
  for (unsigned int id = 0; id < drawn.size(); ++id) {
    const auto& ends = graph.ends(grv::edge(id));
    if (ends.first.id >= nodeCount || ends.second.id >= nodeCount) continue;
    const NodePosition& from = given[ends.first.id];
    const NodePosition& to = given[ends.second.id];
    const double length = std::hypot(to.x - from.x, to.y - from.y) * scale;
    const bool within =
        result != nullptr && result->getNodeValue(ends.first) == result->getNodeValue(ends.second);
    if (edgeOpacity(length, within, density) < visibleOpacity) continue;
    drawn[id] = true;
    visible.emplace_back(length, id);
  }
  if (visible.size() > drawnEdgeLimit) {
    std::nth_element(visible.begin(), visible.begin() + drawnEdgeLimit, visible.end());
    for (auto longer = visible.begin() + drawnEdgeLimit; longer != visible.end(); ++longer)
      drawn[longer->second] = false;
  }
  return drawn;
}

bool layOutCrowded(const CrowdedGraph& crowded, GVC_t* context, Agraph_t* graph,
                   std::string& error) {
  Box box;
  if (crowded.positions != nullptr ? !placeGiven(crowded, graph, box, error)
                                   : !placeByEngine(crowded, context, graph, box, error))
    return false;
  // Scaled to a fixed extent, so that marker and text sizes have a picture size to go by.
  const double scale = crowdedExtent / std::max(box.extent(), 1.0);
  Agsym_t* position = agattr(graph, AGNODE, const_cast<char*>("pos"), nullptr);
  if (position == nullptr) {
    error = "Graphviz gave no positions";
    return false;
  }
  std::unordered_map<Agnode_t*, Place> places;
  for (Agnode_t* node = agfstnode(graph); node != nullptr; node = agnxtnode(graph, node)) {
    double x = 0;
    double y = 0;
    if (std::sscanf(agxget(node, position), "%lf,%lf", &x, &y) != 2) continue;
    const Place place{(x - box.left) * scale, (y - box.bottom) * scale};
    places[node] = place;
    const std::string scaled = number(place.x) + "," + number(place.y);
    agxset(node, position, const_cast<char*>(scaled.c_str()));
  }
  box = Box{0, 0, (box.right - box.left) * scale, (box.top - box.bottom) * scale};
  const unsigned int nodeCount = std::max(1u, crowded.document.graph().numberOfNodes());
  const double spacing = crowdedExtent / std::sqrt(static_cast<double>(nodeCount));
  setDefaultNumber(graph, AGNODE, "width", 0.5 * spacing / 72);
  setDefaultNumber(graph, AGEDGE, "penwidth", (crowded.style.edges ? 0.06 : 0.03) * spacing);
  setDefaultNumber(graph, AGEDGE, "arrowsize", 0.03 * spacing);
  if (crowded.sizes != nullptr) sizeCgraphNodes(graph, crowded.document, *crowded.sizes);
  shadeEdges(crowded, graph, places);
  // The legend's text a 80th of the drawing, its top level with the drawing's.
  const double fontSize = crowdedExtent / 80;
  if (Agnode_t* legend = addLegend(graph, crowded.legend, crowded.sizes, fontSize)) {
    double width = 0;
    double height = 0;
    if (!measureLegend(crowded, context, usualNodeWidth(graph), fontSize, width, height)) {
      error = "Graphviz could not measure the legend";
      return false;
    }
    const double x = box.right + 2 * fontSize + width / 2;
    const double y = box.top - height / 2;
    setCgraphAttribute(legend, AGNODE, "pos", number(x) + "," + number(y));
  }
  return gvLayout(context, graph, "nop") == 0;
}

}  // namespace grvhost
