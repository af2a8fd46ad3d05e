#include "layout/MultilevelLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <utility>

#include <igraph.h>

#include "files/Progress.h"
#include "layout/ComponentPacking.h"

namespace grvhost {

namespace {

// igraph reports an error to its handler before it returns the code; the handler keeps the
// reason and frees igraph's temporary memory, where the default would abort.
std::string lastReason;
void keepReason(const char* reason, const char* file, int line, igraph_error_t code) {
  lastReason = reason != nullptr && *reason != '\0' ? reason : igraph_strerror(code);
  igraph_error_handler_ignore(reason, file, line, code);
}

struct IgraphFailure {
  std::string message;
};

void check(igraph_error_t code) {
  if (code != IGRAPH_SUCCESS) throw IgraphFailure{lastReason};
}

// Owners of igraph's structures, destroyed on every way out.
struct OwnedGraph {
  igraph_t graph;
  OwnedGraph(const std::vector<igraph_integer_t>& ends, igraph_integer_t vertices) {
    igraph_vector_int_t view{};
    static const igraph_integer_t none = 0;
    igraph_vector_int_view(&view, ends.empty() ? &none : ends.data(),
                           igraph_integer_t(ends.size()));
    check(igraph_create(&graph, &view, vertices, IGRAPH_UNDIRECTED));
  }
  OwnedGraph(const OwnedGraph&) = delete;
  OwnedGraph& operator=(const OwnedGraph&) = delete;
  ~OwnedGraph() { igraph_destroy(&graph); }
};
struct OwnedMatrix {
  igraph_matrix_t matrix;
  explicit OwnedMatrix(igraph_integer_t rows) { check(igraph_matrix_init(&matrix, rows, 2)); }
  OwnedMatrix(const OwnedMatrix&) = delete;
  OwnedMatrix& operator=(const OwnedMatrix&) = delete;
  ~OwnedMatrix() { igraph_matrix_destroy(&matrix); }
  double& at(igraph_integer_t row, int column) { return MATRIX(matrix, row, column); }
};
struct OwnedMemberships {
  igraph_vector_int_t last;
  OwnedMemberships() { check(igraph_vector_int_init(&last, 0)); }
  OwnedMemberships(const OwnedMemberships&) = delete;
  OwnedMemberships& operator=(const OwnedMemberships&) = delete;
  ~OwnedMemberships() { igraph_vector_int_destroy(&last); }
};

// One level of the layout: its graph as ends, how hard each edge pulls (empty: all alike) and,
// below the top, for each of its vertices the community it belongs to.
struct Level {
  igraph_integer_t vertices = 0;
  std::vector<igraph_integer_t> ends;
  std::vector<double> pull;
  std::vector<igraph_integer_t> parent;
};

// Components up to this size are laid out in one go, which is quick and shows them best.
constexpr igraph_integer_t directLimit = 1000;
// Refinement steps between reports of progress.
constexpr igraph_integer_t chunk = 10;

// The same jitter for the same graph, on every platform.
class Jitter {
 public:
  double next() { return double(engine() >> 11) * 0x1.0p-53 - 0.5; }

 private:
  std::mt19937_64 engine{1};
};

// How hard an edge pulls at the finest level, within a community and between two: weak enough
// that igraph's grid keeps a low density, where its repulsion is cheap, and between communities
// weaker still, so that their many edges do not mix them.
constexpr double withinPull = 0.5;
constexpr double crossPull = 0.05;

// The graph of the communities of `fine`, and how hard fine's own edges pull. Many edges
// between two communities pull harder, but only by their logarithm, so that two large
// communities do not merge.
Level contract(Level& fine, std::vector<igraph_integer_t> community, igraph_integer_t count) {
  Level coarse;
  coarse.vertices = count;
  std::vector<std::uint64_t> joined;
  joined.reserve(fine.ends.size() / 2);
  fine.pull.assign(fine.ends.size() / 2, withinPull);
  for (std::size_t e = 0; e + 1 < fine.ends.size(); e += 2) {
    igraph_integer_t a = community[std::size_t(fine.ends[e])];
    igraph_integer_t b = community[std::size_t(fine.ends[e + 1])];
    if (a == b) continue;
    fine.pull[e / 2] = crossPull;
    if (a > b) std::swap(a, b);
    joined.push_back(std::uint64_t(a) << 32 | std::uint64_t(b));
  }
  std::sort(joined.begin(), joined.end());
  for (std::size_t k = 0; k < joined.size();) {
    std::size_t next = k + 1;
    while (next < joined.size() && joined[next] == joined[k]) ++next;
    coarse.ends.push_back(igraph_integer_t(joined[k] >> 32));
    coarse.ends.push_back(igraph_integer_t(joined[k] & 0xffffffffu));
    coarse.pull.push_back(1.0 + std::log(double(next - k)));
    k = next;
  }
  fine.parent = std::move(community);
  return coarse;
}

// Fruchterman-Reingold from the given places, cooling from `temperature` over `iterations`, in
// chunks so that progress can be shown.
void refine(const Level& level, OwnedMatrix& places, igraph_integer_t iterations,
            double temperature, const std::function<void()>& step) {
  OwnedGraph graph(level.ends, level.vertices);
  const std::vector<double>& pull = level.pull;
  igraph_vector_t weights{};
  igraph_vector_view(&weights, pull.data(), igraph_integer_t(pull.size()));
  for (igraph_integer_t done = 0; done < iterations; done += chunk) {
    const igraph_integer_t now = std::min(chunk, iterations - done);
    const double start = temperature * double(iterations - done) / double(iterations);
    check(igraph_layout_fruchterman_reingold(
        &graph.graph, &places.matrix, true, now, start, IGRAPH_LAYOUT_AUTOGRID,
        pull.empty() ? nullptr : &weights, nullptr, nullptr, nullptr, nullptr));
    step();
  }
}

// Leiden's passes: the second still separates communities better, a third gains little.
constexpr igraph_integer_t leidenIterations = 2;
// About the share of a large component's time that finding its communities takes.
constexpr double communityShare = 0.7;
// Refinement steps of the communities' layout, and of the nodes' from there.
constexpr igraph_integer_t coarsestIterations = 300;
constexpr igraph_integer_t finestIterations = 20;

// Lays one connected component out in two levels: the graph of its communities (Leiden's),
// then its nodes, each starting near its community's place; `done(share)` tells how much of the
// work is done. A small component is laid out in one.
class ComponentLayout {
 public:
  ComponentLayout(Level whole, std::function<void(double)> done) : done(std::move(done)) {
    levels.push_back(std::move(whole));
  }

  std::unique_ptr<OwnedMatrix> run() {
    if (levels[0].vertices > directLimit) {
      coarsen();
      found = communityShare;
      done(found);
    }
    for (std::size_t k = 0; k < levels.size(); ++k)
      work += double(levels[k].vertices) * double(iterationsAt(k));
    const Level& top = levels.back();
    auto places = std::make_unique<OwnedMatrix>(top.vertices);
    const double side = std::sqrt(double(top.vertices));
    for (igraph_integer_t v = 0; v < top.vertices; ++v)
      for (int axis = 0; axis < 2; ++axis) places->at(v, axis) = side * jitter.next();
    refineAt(levels.size() - 1, *places, side / 5);
    if (levels.size() > 1) places = expand(*places);
    return places;
  }

 private:
  igraph_integer_t iterationsAt(std::size_t k) const {
    return k + 1 == levels.size() ? coarsestIterations : finestIterations;
  }

  void coarsen() {
    OwnedGraph graph(levels[0].ends, levels[0].vertices);
    OwnedMemberships found;
    // Leiden on modularity: node weights the degrees, resolution 1 / 2m.
    std::vector<double> degrees(std::size_t(levels[0].vertices), 0.0);
    for (const igraph_integer_t end : levels[0].ends) degrees[std::size_t(end)] += 1.0;
    igraph_vector_t nodeWeights{};
    igraph_vector_view(&nodeWeights, degrees.data(), igraph_integer_t(degrees.size()));
    const double resolution = 1.0 / std::max(1.0, double(levels[0].ends.size()));
    check(igraph_community_leiden(&graph.graph, nullptr, &nodeWeights, resolution, 0.01, false,
                                  leidenIterations, &found.last, nullptr, nullptr));
    std::vector<igraph_integer_t> community(std::size_t(levels[0].vertices), 0);
    igraph_integer_t count = 0;
    for (igraph_integer_t v = 0; v < levels[0].vertices; ++v) {
      community[std::size_t(v)] = VECTOR(found.last)[v];
      count = std::max(count, VECTOR(found.last)[v] + 1);
    }
    if (count < 2) return;
    Level top = contract(levels[0], std::move(community), count);
    levels.push_back(std::move(top));
  }

  // The nodes' places from their communities' places: spread over igraph's grid, each within a
  // square about its community's place that holds its members a little more densely than the
  // grid on average, so that gaps are left between communities; then refined.
  std::unique_ptr<OwnedMatrix> expand(OwnedMatrix& coarse) {
    const Level& fine = levels[0];
    const igraph_integer_t communities = levels[1].vertices;
    std::vector<double> members(std::size_t(communities), 0.0);
    for (const igraph_integer_t c : fine.parent) members[std::size_t(c)] += 1.0;
    // igraph's grid covers a square of side √n about the origin; a layout that spills over it
    // crowds its edge cells, where repulsion costs quadratic time.
    double low[2] = {coarse.at(0, 0), coarse.at(0, 1)};
    double high[2] = {low[0], low[1]};
    for (igraph_integer_t c = 0; c < communities; ++c)
      for (int axis = 0; axis < 2; ++axis) {
        low[axis] = std::min(low[axis], coarse.at(c, axis));
        high[axis] = std::max(high[axis], coarse.at(c, axis));
      }
    const double extent = std::max({high[0] - low[0], high[1] - low[1], 1e-9});
    const double scale = 0.8 * std::sqrt(double(fine.vertices)) / extent;
    auto places = std::make_unique<OwnedMatrix>(fine.vertices);
    for (igraph_integer_t v = 0; v < fine.vertices; ++v) {
      const igraph_integer_t c = fine.parent[std::size_t(v)];
      const double spread = 0.6 * std::sqrt(members[std::size_t(c)]);
      for (int axis = 0; axis < 2; ++axis)
        places->at(v, axis) =
            (coarse.at(c, axis) - (low[axis] + high[axis]) / 2) * scale + spread * jitter.next();
    }
    // Each node moves about a tenth of its community's size: far enough to find its neighbours,
    // not so far that the communities mix.
    refineAt(0, *places, 0.1 * std::sqrt(double(fine.vertices) / double(communities)));
    return places;
  }

  void refineAt(std::size_t k, OwnedMatrix& places, double temperature) {
    const double perChunk = double(levels[k].vertices) * double(chunk);
    refine(levels[k], places, iterationsAt(k), temperature, [&] {
      worked += perChunk;
      done(found + (1.0 - found) * std::min(1.0, worked / work));
    });
  }

  std::vector<Level> levels;
  std::function<void(double)> done;
  Jitter jitter;
  double work = 0.0;
  double worked = 0.0;
  // The share of the work done once the communities are found.
  double found = 0.0;
};

// The connected components, largest first: their vertices and their edges in their own indexes.
struct Components {
  std::vector<Level> parts;
  std::vector<std::vector<igraph_integer_t>> vertices;
};

Components splitComponents(const std::vector<igraph_integer_t>& ends, igraph_integer_t count) {
  OwnedGraph whole(ends, count);
  igraph_vector_int_t membership;
  check(igraph_vector_int_init(&membership, 0));
  std::unique_ptr<igraph_vector_int_t, void (*)(igraph_vector_int_t*)> owned(
      &membership, &igraph_vector_int_destroy);
  igraph_integer_t found = 0;
  check(igraph_connected_components(&whole.graph, &membership, nullptr, &found, IGRAPH_WEAK));
  std::vector<std::vector<igraph_integer_t>> members(static_cast<std::size_t>(found));
  for (igraph_integer_t v = 0; v < count; ++v)
    members[std::size_t(VECTOR(membership)[v])].push_back(v);
  std::vector<std::size_t> order(members.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return members[a].size() > members[b].size();
  });
  std::vector<std::size_t> rank(order.size());
  Components split;
  split.parts.resize(order.size());
  split.vertices.resize(order.size());
  std::vector<igraph_integer_t> local(std::size_t(count), 0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    rank[order[k]] = k;
    split.vertices[k] = std::move(members[order[k]]);
    split.parts[k].vertices = igraph_integer_t(split.vertices[k].size());
    for (std::size_t i = 0; i < split.vertices[k].size(); ++i)
      local[std::size_t(split.vertices[k][i])] = igraph_integer_t(i);
  }
  for (std::size_t e = 0; e + 1 < ends.size(); e += 2) {
    Level& part = split.parts[rank[std::size_t(VECTOR(membership)[ends[e]])]];
    part.ends.push_back(local[std::size_t(ends[e])]);
    part.ends.push_back(local[std::size_t(ends[e + 1])]);
  }
  return split;
}

struct Placed {
  std::vector<NodePosition> points;
  double left = 0.0, bottom = 0.0;
  ComponentBox box;
};

Placed layOutComponent(Level part, const std::function<void(double)>& done) {
  Placed placed;
  placed.points.resize(std::size_t(part.vertices));
  const std::vector<igraph_integer_t> ends = part.ends;
  if (part.vertices > 1) {
    std::unique_ptr<OwnedMatrix> places = ComponentLayout(std::move(part), done).run();
    for (std::size_t v = 0; v < placed.points.size(); ++v)
      placed.points[v] = {places->at(igraph_integer_t(v), 0), places->at(igraph_integer_t(v), 1)};
  }
  // Every component at one scale, its median edge a unit long, however densely its layout packed
  // it. The median, not the mean: a few edges across the whole drawing would otherwise shrink a
  // component beside the others and set the gaps between them far apart.
  std::vector<double> lengths;
  lengths.reserve(ends.size() / 2);
  for (std::size_t e = 0; e + 1 < ends.size(); e += 2) {
    const NodePosition& a = placed.points[std::size_t(ends[e])];
    const NodePosition& b = placed.points[std::size_t(ends[e + 1])];
    if (ends[e] != ends[e + 1]) lengths.push_back(std::hypot(a.x - b.x, a.y - b.y));
  }
  if (!lengths.empty()) {
    const auto middle = lengths.begin() + std::ptrdiff_t(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    if (*middle > 0.0)
      for (NodePosition& point : placed.points) {
        point.x /= *middle;
        point.y /= *middle;
      }
  }
  double right = placed.points[0].x;
  double top = placed.points[0].y;
  placed.left = right;
  placed.bottom = top;
  for (const NodePosition& point : placed.points) {
    placed.left = std::min(placed.left, point.x);
    placed.bottom = std::min(placed.bottom, point.y);
    right = std::max(right, point.x);
    top = std::max(top, point.y);
  }
  placed.box = {right - placed.left, top - placed.bottom};
  return placed;
}

// Above this many nodes the layout takes long enough to show its progress.
constexpr std::size_t longLayout = 20000;
// Between components' drawings, in units of the distance between neighbours.
constexpr double componentGap = 2.0;

// The gap between components: no wider than twice the spacing of the largest one's nodes, so
// that small components sit close around a large drawing whose edges are long.
double gapAround(const Placed& largest) {
  const double area = largest.box.width * largest.box.height;
  const double spacing = std::sqrt(area / double(largest.points.size()));
  return spacing > 0.0 ? componentGap * std::min(1.0, spacing) : componentGap;
}

void layOutComponents(const std::vector<igraph_integer_t>& ends, igraph_integer_t count,
                      std::vector<igraph_integer_t>& vertexToId,
                      std::vector<NodePosition>& positions) {
  Components split = splitComponents(ends, count);
  Progress progress("laying out " + std::to_string(count) + " nodes", std::size_t(count),
                    std::size_t(count) >= longLayout);
  std::vector<Placed> placed;
  std::vector<ComponentBox> boxes;
  std::size_t laidOut = 0;
  for (Level& part : split.parts) {
    const double size = double(part.vertices);
    placed.push_back(layOutComponent(std::move(part), [&](double share) {
      progress.advance(laidOut + std::size_t(share * size));
    }));
    laidOut += std::size_t(size);
    progress.advance(laidOut);
    boxes.push_back(placed.back().box);
  }
  const std::vector<BoxPlace> places = packAroundFirst(boxes, gapAround(placed[0]));
  for (std::size_t k = 0; k < placed.size(); ++k)
    for (std::size_t i = 0; i < placed[k].points.size(); ++i) {
      const NodePosition& point = placed[k].points[i];
      positions[std::size_t(vertexToId[std::size_t(split.vertices[k][i])])] = {
          point.x - placed[k].left + places[k].x, point.y - placed[k].bottom + places[k].y};
    }
}

}  // namespace

bool layOutLarge(const grv::Graph& graph, std::vector<NodePosition>& positions,
                 std::string& error) {
  const std::vector<grv::node>& nodes = graph.getNodeVector();
  unsigned int idEnd = 0;
  for (const grv::node n : nodes) idEnd = std::max(idEnd, n.id + 1);
  positions.assign(idEnd, NodePosition{});
  if (nodes.empty()) return true;
  std::vector<igraph_integer_t> vertexOf(idEnd);
  std::vector<igraph_integer_t> idOf(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    vertexOf[nodes[i].id] = igraph_integer_t(i);
    idOf[i] = igraph_integer_t(nodes[i].id);
  }
  const std::vector<grv::edge>& edges = graph.getEdgeVector();
  std::vector<igraph_integer_t> ends;
  ends.reserve(2 * edges.size());
  for (const grv::edge e : edges) {
    const auto& pair = graph.ends(e);
    ends.push_back(vertexOf[pair.first.id]);
    ends.push_back(vertexOf[pair.second.id]);
  }
  igraph_error_handler_t* previous = igraph_set_error_handler(&keepReason);
  igraph_warning_handler_t* previousWarnings =
      igraph_set_warning_handler(&igraph_warning_handler_ignore);
  bool laidOut = true;
  try {
    check(igraph_rng_seed(igraph_rng_default(), 1));
    layOutComponents(ends, igraph_integer_t(nodes.size()), idOf, positions);
  } catch (const IgraphFailure& failure) {
    error = "cannot lay the graph out: igraph: " + failure.message;
    laidOut = false;
  }
  igraph_set_warning_handler(previousWarnings);
  igraph_set_error_handler(previous);
  return laidOut;
}

}  // namespace grvhost
