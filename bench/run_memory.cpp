// Peak memory of one colouring run through the loaded plug-in, against the bytes that the
// measure, the result and the grouping inherently need: 8 bytes of measure, 4 of colour and 4 of
// group per element, plus a key and a colour per distinct value.
//
// Usage: run_memory N DISTINCT   (DISTINCT: a count, or "N" for one value per node)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <grivane/ColorAlgorithm.h>
#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>

#include "ProcessMemory.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s N DISTINCT\n", argv[0]);
    return 2;
  }
  const unsigned int n = std::stoul(argv[1]);
  const unsigned int distinct = std::string(argv[2]) == "N" ? n : std::stoul(argv[2]);
  std::string message;
  if (!grv::PluginLister::loadPluginLibrary(TINTSPREAD_MODULE_PATH, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  const long long baseline = statusBytes("VmRSS");

  grv::Graph graph;
  graph.addNodes(n);
  auto* metric = graph.getProperty<grv::DoubleProperty>("viewMetric");
  // Scattered values, none the default 0: i * 2654435761 is a bijection modulo 2^32.
  for (unsigned int i = 0; i < n; ++i)
    metric->setNodeValue(grv::node(i), 1.0 + double((i * 2654435761u) % distinct));
  auto* result = graph.getProperty<grv::ColorProperty>("result");
  grv::DataSet dataSet;
  grv::AlgorithmContext context(&graph, &dataSet);
  std::unique_ptr<grv::ColorAlgorithm> algorithm =
      grv::PluginLister::create<grv::ColorAlgorithm>("Tintspread", &context);
  algorithm->result = result;

  const long long beforeRun = statusBytes("VmRSS");
  // Resets the peak so that it covers the run alone.
  std::ofstream("/proc/self/clear_refs") << "5";
  if (!algorithm->run()) return 1;
  const long long peak = statusBytes("VmHWM");

  const long long graphBytes = (long long)graph.getNodeVector().capacity() * sizeof(grv::node);
  const long long measureBytes = 8LL * n;
  const long long inherent = measureBytes + 4LL * n + 4LL * n + 12LL * distinct;
  const long long used = peak - baseline - graphBytes;
  std::printf(
      "{\"N\": %u, \"distinct\": %u, \"baseline\": %lld, \"before_run\": %lld, \"peak\": %lld, "
      "\"graph\": %lld, \"inherent\": %lld, \"used\": %lld, \"ratio\": %.3f}\n",
      n, distinct, baseline, beforeRun, peak, graphBytes, inherent, used,
      double(used) / double(inherent));
  algorithm.reset();
  grv::PluginLister::unloadAllLibraries();
  return 0;
}
