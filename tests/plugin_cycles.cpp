// Load, create, run, destroy and unload cycles of the plug-in in one process, as a framework
// session goes through them again and again: nothing may pile up, neither memory nor open files
// nor registry entries. The graph outlives each load, as a framework's graph does, so the
// properties that a run made must stay usable after their maker is unloaded.

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <grivane/ColorAlgorithm.h>
#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>

namespace {

const std::string modulePath = TINTSPREAD_MODULE_PATH;

// AddressSanitizer's runtime grows with every load by design: it keeps every allocation site it
// has seen, and its exit-handler hook pins a new block of exit handlers at each load. Memory is
// measured only without it; the cycles, their descriptors and the registry are checked in both.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool measureMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool measureMemory = false;
#else
constexpr bool measureMemory = true;
#endif
#else
constexpr bool measureMemory = true;
#endif

// A ring of nodes with chords, a measure of three values on the nodes and two on the edges.
std::unique_ptr<grv::Graph> makeGraph() {
  auto graph = std::make_unique<grv::Graph>();
  constexpr unsigned int nodes = 12;
  graph->addNodes(nodes);
  for (unsigned int i = 0; i < nodes; ++i) {
    graph->addEdge(grv::node(i), grv::node((i + 1) % nodes));
    if (i % 3 == 0) graph->addEdge(grv::node(i), grv::node((i + 5) % nodes));
  }
  auto* measure = graph->getProperty<grv::DoubleProperty>("measure");
  for (const grv::node n : graph->getNodeVector()) measure->setNodeValue(n, n.id % 3);
  for (const grv::edge e : graph->getEdgeVector()) measure->setEdgeValue(e, e.id % 2);
  return graph;
}

// One cycle: load, create, run on nodes and edges, destroy, unload; then the graph, with the
// properties the run made, is checked and destroyed.
void cycle() {
  std::unique_ptr<grv::Graph> graph = makeGraph();
  std::string message;
  ASSERT_TRUE(grv::PluginLister::loadPluginLibrary(modulePath, message)) << message;
  {
    grv::DataSet dataSet;
    dataSet.set("metric", graph->getProperty<grv::DoubleProperty>("measure"));
    dataSet.set("edges", true);
    grv::AlgorithmContext context(graph.get(), &dataSet);
    const std::unique_ptr<grv::ColorAlgorithm> algorithm =
        grv::PluginLister::create<grv::ColorAlgorithm>("Tintspread", &context);
    ASSERT_NE(algorithm, nullptr);
    algorithm->result = graph->getProperty<grv::ColorProperty>("result");
    ASSERT_TRUE(algorithm->run());
  }
  ASSERT_TRUE(grv::PluginLister::unloadPluginLibrary(modulePath));
  ASSERT_EQ(grv::PluginLister::registeredFactoryCount(), 0u);
  ASSERT_TRUE(grv::PluginLister::loadedLibraries().empty());

  // The run made "viewMetric" and "viewColor"; they and the result work without the plug-in.
  auto* result = graph->getProperty<grv::ColorProperty>("result");
  ASSERT_NE(graph->getProperty<grv::DoubleProperty>("viewMetric"), nullptr);
  ASSERT_NE(graph->getProperty<grv::ColorProperty>("viewColor"), nullptr);
  EXPECT_EQ(result->getNodeValue(grv::node(0)), result->getNodeValue(grv::node(3)));
  EXPECT_NE(result->getNodeValue(grv::node(0)), result->getNodeValue(grv::node(1)));
  EXPECT_EQ(result->getEdgeValue(grv::edge(0)), result->getEdgeValue(grv::edge(2)));
  EXPECT_NE(result->getEdgeValue(grv::edge(0)), result->getEdgeValue(grv::edge(1)));
  graph.reset();
}

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long sizePages = 0, residentPages = 0;
  statm >> sizePages >> residentPages;
  return residentPages * sysconf(_SC_PAGESIZE);
}

int openDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

TEST(PluginCycles, TwoFullCycles) {
  for (int i = 0; i < 2 && !testing::Test::HasFatalFailure(); ++i) cycle();
}

TEST(PluginCycles, ThousandCyclesKeepMemoryAndDescriptorsFlat) {
  // The first cycles fill the allocator's and the loader's caches; after them, a cycle that
  // keeps anything shows as steady growth.
  constexpr int warmUp = 100;
  constexpr int cycles = 1000;
  // Room for the allocator's noise, far below what a leak of one small block per cycle adds
  // up to over the measured cycles.
  constexpr long allowedGrowth = 64 * 1024;
  long baselineBytes = 0;
  int baselineDescriptors = 0;
  for (int i = 0; i < cycles; ++i) {
    cycle();
    if (testing::Test::HasFatalFailure()) FAIL() << "cycle " << i;
    if (i + 1 == warmUp) {
      baselineBytes = residentBytes();
      baselineDescriptors = openDescriptors();
    } else if (i + 1 > warmUp) {
      ASSERT_EQ(openDescriptors(), baselineDescriptors) << "cycle " << i;
    }
  }
  if (!measureMemory) {
    std::printf("resident memory not measured: the build runs AddressSanitizer\n");
    return;
  }
  const long growth = residentBytes() - baselineBytes;
  std::printf("resident memory after %d cycles: %ld bytes above the level after %d\n", cycles,
              growth, warmUp);
  EXPECT_LE(growth, allowedGrowth);
}

}  // namespace
