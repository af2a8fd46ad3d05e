// Reading and writing GraphML as the grivane command does, on generated graphs of N nodes with one
// numeric attribute and N edges: the command must handle a million nodes in seconds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "document/GraphDocument.h"
#include "graphml/GraphMLReader.h"
#include "graphml/GraphMLWriter.h"

namespace {

std::string generatedGraphML(unsigned int count) {
  std::mt19937 generator(1);
  std::uniform_int_distribution<unsigned int> score(0, 999);
  std::uniform_int_distribution<unsigned int> node(0, count - 1);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
      "  <key id=\"d0\" for=\"node\" attr.name=\"score\" attr.type=\"double\"/>\n"
      "  <graph edgedefault=\"directed\">\n";
  for (unsigned int i = 0; i < count; ++i)
    text += "    <node id=\"n" + std::to_string(i) + "\"><data key=\"d0\">" +
            std::to_string(score(generator)) + "</data></node>\n";
  for (unsigned int i = 0; i < count; ++i)
    text += "    <edge source=\"n" + std::to_string(i) + "\" target=\"n" +
            std::to_string(node(generator)) + "\"/>\n";
  return text + "  </graph>\n</graphml>\n";
}

void BM_ReadGraphML(benchmark::State& state) {
  const std::string text = generatedGraphML(static_cast<unsigned int>(state.range(0)));
  for (auto _ : state) {
    grvhost::GraphDocument document;
    std::string error;
    if (!grvhost::readGraphMLBuffer(text.data(), text.size(), "generated", document, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(document.graph().numberOfEdges());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadGraphML)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_WriteGraphML(benchmark::State& state) {
  const std::string text = generatedGraphML(static_cast<unsigned int>(state.range(0)));
  grvhost::GraphDocument document;
  std::string error;
  if (!grvhost::readGraphMLBuffer(text.data(), text.size(), "generated", document, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> sink(std::fopen("/dev/null", "wb"), &std::fclose);
  for (auto _ : state)
    if (!grvhost::writeGraphML(document, sink.get(), error)) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_WriteGraphML)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
