// The colouring run through the loaded plug-in, against the same colouring written directly on
// flat arrays (the limits, measured beside it in the same run), on generated graphs with values
// in random order, from 1e4 to 1e7 elements. "run_observed" is the run with an observer on the
// result, which then receives every notification in group order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <QColor>

#include <grivane/ColorAlgorithm.h>
#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>
#include <grivane/PropertyObserver.h>
#include <grivane/QtColor.h>
#include <grivane/RandomGenerator.h>

namespace {

constexpr double goldenRatio = 0.618033988749895;

// Distinct values: one, a thousand, or one per element.
enum Distinct { ONE = 0, THOUSAND = 1, ALL = 2 };

unsigned int distinctCount(Distinct distinct, unsigned int n) {
  return distinct == ONE ? 1 : distinct == THOUSAND ? std::min(1000u, n) : n;
}

// Measures in random order drawing on `distinct` values.
std::vector<double> randomMeasures(unsigned int n, unsigned int distinct, unsigned int seed) {
  std::mt19937 rng(seed);
  std::vector<double> values(n);
  for (unsigned int i = 0; i < n; ++i) values[i] = double(i % distinct) * 0.5;
  std::shuffle(values.begin(), values.end(), rng);
  return values;
}

// A generated graph of n nodes (and 2n random edges when asked) with its measure, kept while
// consecutive benchmarks use the same shape.
struct Workload {
  unsigned int n;
  Distinct distinct;
  bool edges;
  grv::Graph graph;
  grv::DoubleProperty* metric;
  grv::ColorProperty* result;
  std::vector<double> nodeMeasures;
  std::vector<double> edgeMeasures;

  Workload(unsigned int n, Distinct distinct, bool edges) : n(n), distinct(distinct), edges(edges) {
    graph.addNodes(n);
    metric = graph.getProperty<grv::DoubleProperty>("viewMetric");
    result = graph.getProperty<grv::ColorProperty>("result");
    nodeMeasures = randomMeasures(n, distinctCount(distinct, n), 1);
    for (unsigned int i = 0; i < n; ++i) metric->setNodeValue(grv::node(i), nodeMeasures[i]);
    if (!edges) return;
    std::mt19937 rng(2);
    std::uniform_int_distribution<unsigned int> end(0, n - 1);
    graph.reserveEdges(2 * n);
    for (unsigned int i = 0; i < 2 * n; ++i)
      graph.addEdge(grv::node(end(rng)), grv::node(end(rng)));
    edgeMeasures = randomMeasures(2 * n, distinctCount(distinct, 2 * n), 3);
    for (unsigned int i = 0; i < 2 * n; ++i) metric->setEdgeValue(grv::edge(i), edgeMeasures[i]);
  }

  unsigned int elements() const { return edges ? 3 * n : n; }
};

Workload& workload(const benchmark::State& state) {
  static std::unique_ptr<Workload> current;
  const auto n = static_cast<unsigned int>(state.range(0));
  const auto distinct = static_cast<Distinct>(state.range(1));
  const bool edges = state.range(2) != 0;
  if (!current || current->n != n || current->distinct != distinct || current->edges != edges) {
    current.reset();
    current = std::make_unique<Workload>(n, distinct, edges);
  }
  return *current;
}

struct LoadedAlgorithm {
  grv::DataSet dataSet;
  grv::AlgorithmContext context;
  std::unique_ptr<grv::ColorAlgorithm> algorithm;

  explicit LoadedAlgorithm(Workload& w) : context(&w.graph, &dataSet) {
    dataSet.set("edges", w.edges);
    algorithm = grv::PluginLister::create<grv::ColorAlgorithm>("Tintspread", &context);
    if (!algorithm) {
      std::fprintf(stderr, "the Tintspread plug-in is not loaded\n");
      std::exit(1);
    }
    algorithm->result = w.result;
  }
};

grv::Color goldenColour(double& r) {
  r += goldenRatio;
  const double decimalPart = r - std::floor(r);
  return grv::QColorToColor(
      QColor::fromHsv(int(decimalPart * 359), int(decimalPart * 100 + 100), 255, 255));
}

// The limit: the same colouring on a flat array of measures into a flat array of colours.
// Grouping by a hash map of value to group, then ranking the distinct values by sorting them.
void colourByHash(const std::vector<double>& measures, std::vector<grv::Color>& colours) {
  absl::flat_hash_map<double, unsigned int> ids;
  std::vector<unsigned int> groupOf(measures.size());
  std::vector<double> distinct;
  for (std::size_t i = 0; i < measures.size(); ++i) {
    const auto inserted = ids.try_emplace(measures[i], unsigned(distinct.size()));
    if (inserted.second) distinct.push_back(measures[i]);
    groupOf[i] = inserted.first->second;
  }
  std::vector<std::pair<double, unsigned int>> byValue(distinct.size());
  for (std::size_t id = 0; id < distinct.size(); ++id) byValue[id] = {distinct[id], unsigned(id)};
  std::sort(byValue.begin(), byValue.end());
  std::vector<grv::Color> groupColour(distinct.size());
  double r = grv::RandomGenerator::draw() / 32767.0;
  for (const auto& entry : byValue) groupColour[entry.second] = goldenColour(r);
  colours.resize(measures.size());
  for (std::size_t i = 0; i < measures.size(); ++i) colours[i] = groupColour[groupOf[i]];
}

// The limit by sorting (value, index) pairs and colouring each run of equal values.
void colourBySort(const std::vector<double>& measures, std::vector<grv::Color>& colours) {
  std::vector<std::pair<double, unsigned int>> order(measures.size());
  for (std::size_t i = 0; i < measures.size(); ++i) order[i] = {measures[i], unsigned(i)};
  std::sort(order.begin(), order.end());
  colours.resize(measures.size());
  double r = grv::RandomGenerator::draw() / 32767.0;
  grv::Color colour;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || order[k - 1].first < order[k].first) colour = goldenColour(r);
    colours[order[k].second] = colour;
  }
}

using Limit = void (*)(const std::vector<double>&, std::vector<grv::Color>&);

void colourLimit(Limit limit, Workload& w, std::vector<grv::Color>& nodeColours,
                 std::vector<grv::Color>& edgeColours) {
  grv::RandomGenerator::reseed();
  limit(w.nodeMeasures, nodeColours);
  if (w.edges) limit(w.edgeMeasures, edgeColours);
}

// Checked once per workload and limit, outside the timing: with the same draws, the limit
// colours every element exactly as the plug-in does.
void checkLimitAgreesWithPlugin(Limit limit, Workload& w, benchmark::State& state) {
  LoadedAlgorithm loaded(w);
  grv::RandomGenerator::pinSeed(42);
  loaded.algorithm->run();
  std::vector<grv::Color> nodeColours, edgeColours;
  colourLimit(limit, w, nodeColours, edgeColours);
  grv::RandomGenerator::unpinSeed();
  for (unsigned int i = 0; i < w.n; ++i)
    if (!(w.result->getNodeValue(grv::node(i)) == nodeColours[i]))
      return state.SkipWithError("the limit disagrees with the plug-in on a node");
  for (unsigned int i = 0; w.edges && i < 2 * w.n; ++i)
    if (!(w.result->getEdgeValue(grv::edge(i)) == edgeColours[i]))
      return state.SkipWithError("the limit disagrees with the plug-in on an edge");
}

void reportPerElement(benchmark::State& state, const Workload& w) {
  state.SetItemsProcessed(int64_t(state.iterations()) * w.elements());
  state.counters["per_element"] =
      benchmark::Counter(double(w.elements()), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

void BM_Run(benchmark::State& state) {
  Workload& w = workload(state);
  LoadedAlgorithm loaded(w);
  for (auto _ : state) benchmark::DoNotOptimize(loaded.algorithm->run());
  reportPerElement(state, w);
}

// Counts what it is told, as a cheap observer would.
class CountingObserver : public grv::PropertyObserver {
 public:
  void afterSetNodeValue(grv::PropertyInterface*, const grv::node) override { ++count; }
  void afterSetEdgeValue(grv::PropertyInterface*, const grv::edge) override { ++count; }
  unsigned long long count = 0;
};

void BM_RunObserved(benchmark::State& state) {
  Workload& w = workload(state);
  LoadedAlgorithm loaded(w);
  CountingObserver observer;
  w.result->addObserver(&observer);
  for (auto _ : state) benchmark::DoNotOptimize(loaded.algorithm->run());
  w.result->removeObserver(&observer);
  benchmark::DoNotOptimize(observer.count);
  reportPerElement(state, w);
}

template <Limit limit>
void BM_Limit(benchmark::State& state) {
  Workload& w = workload(state);
  checkLimitAgreesWithPlugin(limit, w, state);
  std::vector<grv::Color> nodeColours, edgeColours;
  for (auto _ : state) {
    colourLimit(limit, w, nodeColours, edgeColours);
    benchmark::DoNotOptimize(nodeColours.data());
    benchmark::DoNotOptimize(edgeColours.data());
  }
  reportPerElement(state, w);
}

}  // namespace

int main(int argc, char** argv) {
  std::string message;
  if (!grv::PluginLister::loadPluginLibrary(TINTSPREAD_MODULE_PATH, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  // Registered shape by shape, so that each generated graph serves its four benchmarks.
  for (const int edges : {0, 1})
    for (const int64_t n : {10000, 100000, 1000000, 10000000})
      for (const int distinct : {ONE, THOUSAND, ALL}) {
        const std::vector<int64_t> args{n, distinct, edges};
        for (auto* b : {benchmark::RegisterBenchmark("run", BM_Run),
                        benchmark::RegisterBenchmark("run_observed", BM_RunObserved),
                        benchmark::RegisterBenchmark("limit_hash", BM_Limit<colourByHash>),
                        benchmark::RegisterBenchmark("limit_sort", BM_Limit<colourBySort>)})
          b->ArgNames({"N", "distinct", "edges"})->Args(args)->Unit(benchmark::kMillisecond);
      }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  grv::PluginLister::unloadAllLibraries();
  return 0;
}
