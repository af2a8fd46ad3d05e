// The measures that --measure computes with igraph, checked against NetworkX on real graphs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>

#include "TestFiles.h"
#include "graphml/GraphMLReader.h"
#include "measures/GraphMeasures.h"
#include "measures/MeasureTable.h"

namespace {

// Only the seed is set here; callers change exact, forEdges, sampledSources or edgeWeights on the
// returned copy, and whatever they leave alone keeps its default.
grvhost::MeasureSettings seeded(unsigned int seed) {
  grvhost::MeasureSettings settings;
  settings.seed = seed;
  return settings;
}

TEST(GraphMeasures, DegreesAndTheMeanOfTheEndsOnEdges) {
  grv::Graph graph;
  graph.addNodes(3);
  graph.addEdge(grv::node(0), grv::node(1));
  graph.addEdge(grv::node(0), grv::node(2));
  // A loop on node 2. It counts twice in the degree, once as an end going out and once as an end
  // coming in, so node 2 has 1 + 2 = 3, but only 2 in the indegree and 1 in the outdegree.
  graph.addEdge(grv::node(2), grv::node(2));
  const struct {
    std::string measure;
    bool directed;
    std::vector<double> nodes;
    std::vector<double> edges;
  } cases[] = {
      {"degree", true, {2, 1, 3}, {1.5, 2.5, 3}}, {"degree", false, {2, 1, 3}, {1.5, 2.5, 3}},
      {"indegree", true, {0, 1, 2}, {0.5, 1, 2}}, {"outdegree", true, {2, 0, 1}, {1, 1.5, 1}},
      {"component", true, {0, 0, 0}, {0, 0, 0}},
  };
  // An edge gets the mean of its two ends: for the degree, edge 0-1 gets (2 + 1) / 2 = 1.5, edge
  // 0-2 gets (2 + 3) / 2 = 2.5 and the loop gets node 2's own 3. Halves are exact in binary, so
  // the values are compared with plain equality.
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.measure + (expected.directed ? " directed" : " undirected"));
    grv::DoubleProperty values(&graph, "d");
    std::string error;
    ASSERT_TRUE(grvhost::computeMeasure(graph, expected.directed, expected.measure, seeded(1u),
                                        values, error))
        << error;
    // The graph has three nodes and three edges, so one index serves both.
    for (unsigned int i = 0; i < 3; ++i) {
      EXPECT_EQ(values.getNodeValue(grv::node(i)), expected.nodes[i]);
      EXPECT_EQ(values.getEdgeValue(grv::edge(i)), expected.edges[i]);
    }
  }
}

TEST(GraphMeasures, UnknownNamesAreRefused) {
  grv::Graph graph;
  graph.addNodes(2);
  grv::DoubleProperty values(&graph, "d");
  std::string error;
  EXPECT_FALSE(grvhost::computeMeasure(graph, false, "no-such-measure", seeded(1u), values, error));
  // The list of names is taken from measureNames() rather than written out, so adding a measure
  // does not break this test.
  EXPECT_EQ(error, "unknown measure \"no-such-measure\"; measures: " + grvhost::measureNames());
}

// The README's table of measures is the measure table's, row for row.
TEST(MeasureTable, IsTheReadmesTable) {
  std::vector<std::string> rows;
  for (const grvhost::MeasureEntry& measure : grvhost::measureTable())
    rows.push_back(measure.readmeRow());
  // Comparing whole vectors checks the order and the number of the rows as well as their text, so
  // a change to the table needs the same change in the README.
  EXPECT_EQ(readmeTableRows("| `--measure` | nodes get | edges get |"), rows);
}

grvhost::GraphDocument example(const std::string& name) {
  grvhost::GraphDocument document;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand
  // in a function that returns one. After a failed read the caller still gets the document, so it
  // goes on running.
  EXPECT_TRUE(
      grvhost::readGraphMLFile(std::string(GRIVANE_EXAMPLES_DIR) + "/" + name, document, error))
      << error;
  return document;
}

// Every measure of both example graphs, unweighted and weighted, written out and compared by the
// NetworkX script: values to 1e-9, components as NetworkX's, communities as connected parts of
// Louvain's quality, weighted communities within 2% of NetworkX's weighted Louvain.
TEST(GraphMeasures, AgreeWithNetworkX) {
  for (const std::string name : {"karate.graphml", "lesmiserables.graphml"}) {
    SCOPED_TRACE(name);
    grvhost::GraphDocument document = example(name);
    const grv::Graph& graph = document.graph();
    // Stops a document that was read empty or nearly so, which would leave little for the
    // comparison to check.
    ASSERT_GT(graph.numberOfNodes(), 30u);
    TemporaryDirectory directory;
    const std::string valuesPath = directory.file("values.tsv");
    std::FILE* out = std::fopen(valuesPath.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // The examples weigh their edges by "weight"; a weighted measure is written as NAME@weight.
    const auto& weight = dynamic_cast<const grv::DoubleProperty&>(*graph.findProperty("weight"));
    std::vector<double> weights;
    // One weight per edge in the order of getEdgeVector(); the weights carry no edge ids, so their
    // position alone ties them to their edges.
    for (const grv::edge e : graph.getEdgeVector()) weights.push_back(weight.getEdgeValue(e));
    for (const grvhost::MeasureEntry& measure : grvhost::measureTable()) {
      // These two are not compared here; the test of degrees above checks them against values
      // worked out by hand.
      if (measure.name == "indegree" || measure.name == "outdegree") continue;
      for (const bool weighted : {false, true}) {
        // A measure that takes no weights is written once, under its plain name.
        if (weighted && !measure.weighted) continue;
        grvhost::MeasureSettings settings = seeded(7u);
        if (weighted) settings.edgeWeights = weights;
        const std::string written = measure.name + (weighted ? "@weight" : "");
        grv::DoubleProperty values(&document.graph(), "values");
        std::string error;
        ASSERT_TRUE(grvhost::computeMeasure(graph, document.directed, measure.name, settings,
                                            values, error))
            << written << ": " << error;
        // Each line has four fields: the name, two ids and the value. A node's line leaves the
        // second id empty, an edge's line gives source and target. The ids are the document's own,
        // not the graph's indices. With 17 significant digits a double survives the trip through
        // text unchanged, so the writing adds no error to the comparison.
        for (const grv::node n : graph.getNodeVector())
          std::fprintf(out, "%s\t%s\t\t%.17g\n", written.c_str(), document.nodeIds[n.id].c_str(),
                       values.getNodeValue(n));
        if (!measure.givesEdges()) continue;
        for (const grv::edge e : graph.getEdgeVector())
          std::fprintf(out, "%s\t%s\t%s\t%.17g\n", written.c_str(),
                       document.nodeIds[graph.source(e).id].c_str(),
                       document.nodeIds[graph.target(e).id].c_str(), values.getEdgeValue(e));
      }
    }
    // Closing writes out what is still buffered; the script started below must find the file
    // complete.
    std::fclose(out);
    const std::string command = std::string(GRIVANE_PYTHON3) + " " + MEASURES_SCRIPT + " " +
                                GRIVANE_EXAMPLES_DIR + "/" + name + " " + valuesPath;
    // The script's exit status is the verdict. As this is an EXPECT, a disagreement on the first
    // graph still lets the second be checked.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

// Ranks from 1, ties sharing the mean of their places.
std::vector<double> ranks(const std::vector<double>& values) {
  // Sorts indices instead of the values, so that each rank can be put back at its value's own
  // place. The values must hold no NaN, which has no place in the order that std::sort relies on;
  // callers drop such entries first.
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<double> result(values.size());
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    while (last + 1 < order.size() && values[order[last + 1]] == values[order[first]]) ++last;
    // Places first to last, counted from 0, hold equal values and share the mean place plus 1. For
    // {5, 2, 5} the order is 1, 0, 2: the 2 gets rank 1, and both fives, at places 1 and 2, get 3
    // / 2 + 1 = 2.5. Converting to double before the division keeps the half.
    for (std::size_t k = first; k <= last; ++k) result[order[k]] = double(first + last) / 2 + 1;
    first = last + 1;
  }
  return result;
}

// The rank correlation: the ordinary correlation of the two lists' ranks, 1 for the same order and
// -1 for the reverse. For {1, 2, 3} and {1, 3, 2} the product is 1 and the squares are 2 and 2,
// which gives 0.5. Both lists must be equally long. If one holds a single value throughout, the
// result is 0 / 0, a NaN, which fails the checks below.
double spearman(const std::vector<double>& x, const std::vector<double>& y) {
  const std::vector<double> a = ranks(x);
  const std::vector<double> b = ranks(y);
  // Ties share their places without changing the sum of the ranks, so this one mean holds for both
  // lists.
  const double mean = double(a.size() + 1) / 2;
  double product = 0, squaresA = 0, squaresB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    product += (a[i] - mean) * (b[i] - mean);
    squaresA += (a[i] - mean) * (a[i] - mean);
    squaresB += (b[i] - mean) * (b[i] - mean);
  }
  return product / std::sqrt(squaresA * squaresB);
}

// Betweenness from a third of the nodes as sources ranks the nodes as the exact values do, at
// their scale, and says once that it is a sample.
TEST(GraphMeasures, SampledBetweennessFollowsTheExact) {
  grv::Graph graph;
  const unsigned int count = 3000;
  graph.addNodes(count);
  // The standard fixes the numbers mt19937 yields for a seed, and taking them by remainder avoids
  // the library's distributions, which may differ between platforms. The graph is therefore the
  // same everywhere.
  std::mt19937 random(1);
  for (unsigned int i = 0; i < 2 * count; ++i)
    graph.addEdge(grv::node(i % count), grv::node(random() % count));
  std::vector<std::vector<double>> values;
  std::vector<std::string> warnings;
  for (const bool sampled : {false, true}) {
    grvhost::MeasureSettings settings = seeded(1u);
    // Only the values of the nodes are read below.
    settings.forEdges = false;
    // The exact run asks for it outright, so that the size of the graph cannot turn it into a
    // sample too.
    settings.exact = !sampled;
    if (sampled) settings.sampledSources = count / 3;
    grv::DoubleProperty property(&graph, "betweenness");
    std::string error;
    ASSERT_TRUE(
        grvhost::computeMeasure(graph, false, "betweenness", settings, property, error,
                                [&](const std::string& warning) { warnings.push_back(warning); }))
        << error;
    values.emplace_back();
    for (const grv::node n : graph.getNodeVector())
      values.back().push_back(property.getNodeValue(n));
  }
  EXPECT_GE(spearman(values[0], values[1]), 0.95);
  const double exactSum = std::accumulate(values[0].begin(), values[0].end(), 0.0);
  const double sampledSum = std::accumulate(values[1].begin(), values[1].end(), 0.0);
  // Ranks say nothing about scale: values left unscaled from 1000 of 3000 sources would keep their
  // ranking but sum to about a third of the exact ones. Comparing the sums catches that.
  EXPECT_NEAR(sampledSum / exactSum, 1.0, 0.05);
  // The list gathers the warnings of both runs, so a single entry also shows that the exact run
  // gave none.
  EXPECT_EQ(warnings, std::vector<std::string>{"betweenness from a random sample of 1000 of the "
                                               "3000 nodes as sources, scaled; --exact for all "
                                               "of them"});
}

// The graph shapes closeness is sampled on: random, in dense blocks, directed, weighted, in pieces
// (a random part, pairs and lone nodes), and citations, where most nodes reach few others.
struct ClosenessShape {
  std::string name;
  bool directed = false;
  std::vector<std::pair<unsigned int, unsigned int>> edges;
  // One weight per edge in the order of edges, or empty for an unweighted shape.
  std::vector<double> weights;
};

std::vector<ClosenessShape> closenessShapes(unsigned int count) {
  // One generator serves all the shapes in turn, so adding, removing or moving a draw changes
  // every shape built after it.
  std::mt19937 random(1);
  auto randomEdges = [&](unsigned int nodes, unsigned int edges) {
    std::vector<std::pair<unsigned int, unsigned int>> ends;
    // Sources go round the nodes while targets are random: with twice as many edges as nodes, each
    // node is the source of two. Loops and parallel edges can occur.
    for (unsigned int i = 0; i < edges; ++i) ends.emplace_back(i % nodes, random() % nodes);
    return ends;
  };
  std::vector<ClosenessShape> shapes(6);
  shapes[0] = {"random", false, randomEdges(count, 2 * count), {}};
  shapes[1] = {"blocks", false, {}, {}};
  // Blocks are 100 nodes wide. From source 1234, nine targets in ten fall in 1200 to 1299 and the
  // rest anywhere. The count must be a multiple of 100, or the last block would reach past the
  // last node.
  for (unsigned int i = 0; i < 5 * count; ++i) {
    const unsigned int source = random() % count;
    shapes[1].edges.emplace_back(
        source, random() % 10 == 0 ? random() % count : source / 100 * 100 + random() % 100);
  }
  shapes[2] = {"directed blocks", true, shapes[1].edges, {}};
  shapes[3] = {"weighted", false, randomEdges(count, 2 * count), {}};
  for (std::size_t k = 0; k < shapes[3].edges.size(); ++k)
    shapes[3].weights.push_back(1 + double(random() % 5));
  // With 2000 nodes, 0 to 999 form the random part, 1000 to 1499 make 250 pairs, and 1500 to 1999
  // stay without edges.
  shapes[4] = {"pieces", false, randomEdges(count / 2, count), {}};
  for (unsigned int i = count / 2; i + 1 < count * 3 / 4; i += 2)
    shapes[4].edges.emplace_back(i, i + 1);
  shapes[5] = {"citations", true, {}, {}};
  // Halving i gives each node from 1 on two edges, to targets numbered no higher than itself: i =
  // 9 joins node 4 to one of 0 to 4. Paths therefore only lead downwards, and low nodes reach few
  // others.
  for (unsigned int i = 1; i < 2 * count; ++i)
    shapes[5].edges.emplace_back(i / 2, random() % (i / 2 + 1));
  return shapes;
}

// Closeness from a fifth of the nodes keeps the exact ranking and, near enough, the values; the
// nodes that reach none have none in both, and one seed gives one result, said on one line.
TEST(GraphMeasures, SampledClosenessFollowsTheExact) {
  // The shapes need a multiple of 100 and of 4, and the 400 and 2000 in the expected warning below
  // follow from this number.
  const unsigned int count = 2000;
  for (const ClosenessShape& shape : closenessShapes(count)) {
    SCOPED_TRACE(shape.name);
    grv::Graph graph;
    graph.addNodes(count);
    for (const auto& ends : shape.edges)
      graph.addEdge(grv::node(ends.first), grv::node(ends.second));
    std::vector<std::vector<double>> runs;
    std::vector<std::string> warnings;
    // Run 0 is exact; runs 1 and 2 are the same sample with the same seed, to be compared with
    // each other.
    for (const bool sampled : {false, true, true}) {
      grvhost::MeasureSettings settings = seeded(1u);
      settings.edgeWeights = shape.weights;
      settings.exact = !sampled;
      if (sampled) settings.sampledSources = count / 5;
      grv::DoubleProperty property(&graph, "closeness");
      std::string error;
      ASSERT_TRUE(
          grvhost::computeMeasure(graph, shape.directed, "closeness", settings, property, error,
                                  [&](const std::string& warning) { warnings.push_back(warning); }))
          << error;
      runs.emplace_back();
      for (const grv::node n : graph.getNodeVector())
        runs.back().push_back(property.getNodeValue(n));
    }
    std::vector<double> exact, sampled;
    double error = 0;
    for (unsigned int i = 0; i < count; ++i) {
      // NaN marks a node that reaches no other. Both runs must agree on these nodes before they
      // are left out, since a NaN would spoil the mean error and the sorting in ranks().
      ASSERT_EQ(std::isnan(runs[0][i]), std::isnan(runs[1][i])) << i;
      if (std::isnan(runs[0][i])) continue;
      exact.push_back(runs[0][i]);
      sampled.push_back(runs[1][i]);
      error += std::abs(runs[1][i] / runs[0][i] - 1);
    }
    EXPECT_GE(spearman(exact, sampled), 0.95);
    EXPECT_LE(error / double(exact.size()), 0.03);
    // The quarter of the nodes without edges must be the only ones without a value. The check
    // hangs on the shape's name, so renaming the shape would silently drop it.
    if (shape.name == "pieces") {
      EXPECT_EQ(
          std::count_if(runs[0].begin(), runs[0].end(), [](double v) { return std::isnan(v); }),
          count / 4);
    }
    ASSERT_EQ(runs[1].size(), runs[2].size());
    // NaN is unequal to itself, so comparing the two vectors whole would fail on nodes without a
    // value. Other values must match exactly, not just nearly.
    for (unsigned int i = 0; i < count; ++i)
      EXPECT_TRUE(runs[1][i] == runs[2][i] || (std::isnan(runs[1][i]) && std::isnan(runs[2][i])))
          << i;
    // One warning from each of the two sampled runs and none from the exact one.
    EXPECT_EQ(warnings, std::vector<std::string>(2,
                                                 "closeness from a random sample of 400 of the "
                                                 "2000 nodes as sources; --exact for all of "
                                                 "them"));
  }
}

// A graph whose nodes times edges call for a sample, but whose edges all lie among a few of its
// nodes, is computed exactly: each node's search stays within its component.
TEST(GraphMeasures, ClosenessInPiecesStaysExact) {
  grv::Graph graph;
  graph.addNodes(200000);
  std::mt19937 random(1);
  // Both ends stay below 1000, so the other 199000 nodes have no edges.
  for (unsigned int i = 0; i < 20000; ++i)
    graph.addEdge(grv::node(i % 1000), grv::node(random() % 1000));
  std::vector<std::vector<double>> runs;
  std::vector<std::string> warnings;
  // The second run leaves the choice between exact and sampled to computeMeasure; the first gives
  // the values it must match.
  for (const bool exact : {true, false}) {
    grvhost::MeasureSettings settings = seeded(1u);
    settings.exact = exact;
    grv::DoubleProperty property(&graph, "closeness");
    std::string error;
    ASSERT_TRUE(
        grvhost::computeMeasure(graph, false, "closeness", settings, property, error,
                                [&](const std::string& warning) { warnings.push_back(warning); }))
        << error;
    runs.emplace_back();
    // The first 2000 nodes cover both kinds, a thousand that have edges and a thousand that have
    // none.
    for (unsigned int i = 0; i < 2000; ++i)
      runs.back().push_back(property.getNodeValue(grv::node(i)));
  }
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  for (unsigned int i = 0; i < 2000; ++i)
    EXPECT_TRUE(runs[0][i] == runs[1][i] || (std::isnan(runs[0][i]) && std::isnan(runs[1][i])))
        << i;
}

// igraph gets the edges in an order of its own; each edge keeps its weight going in and its value
// coming back, parallel edges and ends given either way round included. The path from 0 to 2
// through 1 (length 2) is shorter than the direct edge (3), and only the light one of the
// parallel edges between 0 and 1 carries paths.
TEST(GraphMeasures, EdgesKeepTheirWeightsAndValuesInAnyOrder) {
  struct Edge {
    unsigned int source, target;
    double weight, betweenness;
  };
  // The last number is the betweenness expected of the edge, each pair of nodes counted once.
  // Light carries the pairs 0-1 and 0-2, onward carries 1-2 and 0-2, so both get 2; heavy and
  // direct lie on no shortest path and get 0.
  const Edge light{0, 1, 1, 2}, heavy{1, 0, 5, 0}, onward{1, 2, 1, 2}, direct{2, 0, 3, 0};
  const std::vector<std::vector<Edge>> orders = {{light, heavy, onward, direct},
                                                 {direct, onward, heavy, light},
                                                 {heavy, direct, light, onward}};
  for (const auto& order : orders) {
    // The first weights are 1, 3 and 5, so they tell the three orders apart in a failure.
    SCOPED_TRACE(order.front().weight);
    grv::Graph graph;
    graph.addNodes(3);
    grvhost::MeasureSettings settings = seeded(1u);
    for (const Edge& e : order) {
      graph.addEdge(grv::node(e.source), grv::node(e.target));
      // Pushed in step with addEdge, so that entry k is the weight of the k-th edge; the values
      // are read back by the same position below.
      settings.edgeWeights.push_back(e.weight);
    }
    grv::DoubleProperty values(&graph, "betweenness");
    std::string error;
    ASSERT_TRUE(grvhost::computeMeasure(graph, false, "betweenness", settings, values, error))
        << error;
    for (std::size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(values.getEdgeValue(graph.getEdgeVector()[k]), order[k].betweenness) << k;
    // Node 1 lies between one pair only, 0 and 2. Without the weights the direct edge would carry
    // that pair and leave it 0.
    EXPECT_EQ(values.getNodeValue(grv::node(1)), 1);
  }
}

// Louvain says before it starts that it can take minutes on a graph this large; without edges it
// takes none.
TEST(GraphMeasures, LouvainWarnsOnlyOnLargeGraphs) {
  // One size well below the limit and one above it. The test does not pin the limit itself, only
  // that 1000 nodes stay silent and 200001 do not.
  for (const unsigned int count : {1000u, 200001u}) {
    grv::Graph graph;
    graph.addNodes(count);
    grv::DoubleProperty values(&graph, "values");
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(
        grvhost::computeMeasure(graph, false, "community:louvain", seeded(1u), values, error,
                                [&](const std::string& warning) { warnings.push_back(warning); }))
        << error;
    EXPECT_EQ(warnings, count < 200000 ? std::vector<std::string>()
                                       : std::vector<std::string>{
                                             "community:louvain can take many minutes on 200001 "
                                             "nodes; community (Leiden) takes about a minute at "
                                             "a million"});
  }
}

// Community detection draws from igraph's generator: one seed gives one partition.
TEST(GraphMeasures, CommunitiesFollowTheSeed) {
  grvhost::GraphDocument document = example("lesmiserables.graphml");
  const grv::Graph& graph = document.graph();
  for (const std::string measure : {"community", "community:leiden"}) {
    SCOPED_TRACE(measure);
    std::vector<std::vector<double>> runs;
    // The same seed twice; nothing is asked of different seeds, which may well give the same
    // partition.
    for (const unsigned int seed : {3u, 3u}) {
      grv::DoubleProperty values(&document.graph(), "values");
      std::string error;
      ASSERT_TRUE(grvhost::computeMeasure(graph, false, measure, seeded(seed), values, error))
          << error;
      runs.emplace_back();
      for (const grv::node n : graph.getNodeVector()) runs.back().push_back(values.getNodeValue(n));
    }
    // The community numbers themselves must match, not only the grouping of the nodes.
    EXPECT_EQ(runs[0], runs[1]);
  }
}

}  // namespace
