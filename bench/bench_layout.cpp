// The command's layout of large graphs beside igraph's single-level layouts, on planted-partition
// graphs of blocks of 1,000 nodes, five edges a node, 30% of them between random nodes. Each
// reports its time and "separation": the mean distance within a block over the mean distance
// between blocks (below 0.5: the blocks are apart).
//
//   bench_layout --benchmark_filter=Multilevel     the command's layout at 1e4, 1e5 and 1e6 nodes
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include <igraph.h>

#include <grivane/Graph.h>

#include "PlantedPartition.h"
#include "layout/MultilevelLayout.h"

namespace {

// Passed both to plantPartition and to blockSeparation, so that the separation is taken over the
// blocks that were planted. A change here moves both together.
constexpr unsigned int block = 1000;

// Every benchmark here takes its graph from this function, so that equal sizes get the same
// request: 10,000 nodes ask for 50,000 edges.
void planted(grv::Graph& graph, unsigned int count) {
  plantPartition(graph, count, 5 * count, block, 0.3);
}

// The graph is built before the loop and the separation taken after it, so only layOutLarge is
// timed. positions outlives the loop because the separation is computed from it.
void BM_MultilevelLayout(benchmark::State& state) {
  grv::Graph graph;
  planted(graph, unsigned(state.range(0)));
  std::vector<grvhost::NodePosition> positions;
  for (auto _ : state) {
    std::string error;
    if (!grvhost::layOutLarge(graph, positions, error)) state.SkipWithError(error.c_str());
  }
  state.counters["separation"] = blockSeparation(positions, block);
}
BENCHMARK(BM_MultilevelLayout)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// One igraph layout call on the whole graph, for comparison.
void singleLevel(benchmark::State& state,
                 const std::function<igraph_error_t(const igraph_t*, igraph_matrix_t*)>& layout) {
  // The graph is converted to igraph's form once, outside the timed loop, which then holds nothing
  // but the layout call.
  grv::Graph graph;
  planted(graph, unsigned(state.range(0)));
  igraph_vector_int_t ends;
  igraph_vector_int_init(&ends, 0);
  // igraph takes edges as one flat list in which each two entries are an edge: one from 3 to 7
  // appends 3, then 7. Node ids serve directly as igraph's vertex numbers.
  for (const grv::edge e : graph.getEdgeVector()) {
    igraph_vector_int_push_back(&ends, graph.ends(e).first.id);
    igraph_vector_int_push_back(&ends, graph.ends(e).second.id);
  }
  igraph_t igraph;
  // The node count is given as well as the edges, so that a node without edges still gets a vertex
  // and a place.
  igraph_create(&igraph, &ends, igraph_integer_t(graph.numberOfNodes()), IGRAPH_UNDIRECTED);
  igraph_matrix_t places;
  // It starts with no rows: the igraph layouts resize it to one row per vertex.
  igraph_matrix_init(&places, 0, 2);
  // The layouts draw from igraph's default generator. Seeding it here gives each benchmark the
  // same start, whichever ran before it.
  igraph_rng_seed(igraph_rng_default(), 1);
  for (auto _ : state)
    if (layout(&igraph, &places) != IGRAPH_SUCCESS) state.SkipWithError("igraph failed");
  std::vector<grvhost::NodePosition> positions(graph.numberOfNodes());
  // Row v holds the place of vertex v, x in column 0 and y in column 1.
  for (std::size_t v = 0; v < positions.size(); ++v)
    positions[v] = {MATRIX(places, igraph_integer_t(v), 0), MATRIX(places, igraph_integer_t(v), 1)};
  state.counters["separation"] = blockSeparation(positions, block);
  igraph_matrix_destroy(&places);
  igraph_destroy(&igraph);
  igraph_vector_int_destroy(&ends);
}

void BM_Drl(benchmark::State& state) {
  singleLevel(state, [](const igraph_t* graph, igraph_matrix_t* places) {
    igraph_layout_drl_options_t options;
    igraph_layout_drl_options_init(&options, IGRAPH_LAYOUT_DRL_DEFAULT);
    return igraph_layout_drl(graph, places, false, &options, nullptr);
  });
}
BENCHMARK(BM_Drl)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// 500 iterations with a starting temperature of a tenth of the square root of the node count: 10
// for 10,000 nodes.
void BM_FruchtermanReingoldGrid(benchmark::State& state) {
  singleLevel(state, [](const igraph_t* graph, igraph_matrix_t* places) {
    return igraph_layout_fruchterman_reingold(
        graph, places, false, 500, std::sqrt(double(igraph_vcount(graph))) / 10, IGRAPH_LAYOUT_GRID,
        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}
BENCHMARK(BM_FruchtermanReingoldGrid)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The parameters grow with the node count n: at 10,000 nodes the area is 1e8, the repulsion radius
// 1e12 and the cell side 10. They are computed in double, as n cubed would overflow a 32-bit
// integer. The root of -1 lets igraph choose one at random.
void BM_Lgl(benchmark::State& state) {
  singleLevel(state, [](const igraph_t* graph, igraph_matrix_t* places) {
    const double count = double(igraph_vcount(graph));
    return igraph_layout_lgl(graph, places, 150, count, count * count, 1.5, count * count * count,
                             std::sqrt(std::sqrt(count)), -1);
  });
}
BENCHMARK(BM_Lgl)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Umap(benchmark::State& state) {
  singleLevel(state, [](const igraph_t* graph, igraph_matrix_t* places) {
    return igraph_layout_umap(graph, places, false, nullptr, 0.01, 200, 0.8);
  });
}
BENCHMARK(BM_Umap)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
