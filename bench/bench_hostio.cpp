// Reading and writing GraphML as the grivane command does, each beside its bound measured in the
// same run: pugixml parsing the same text alone, and a plain buffered write of the same bytes on
// one thread (the writer formats on up to eight threads and writes on one).
// The graphs are those of make_large_graph.py: N nodes with a "score" of 1000 values, 2N edges.
// BM_ReadKeys reads K keys, each of a name of its own, on a graph of two nodes: its time per key
// stays flat from 1e4 to 1e6 keys.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <pugixml.hpp>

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
  for (unsigned int i = 0; i < 2 * count; ++i)
    text += "    <edge source=\"n" + std::to_string(i % count) + "\" target=\"n" +
            std::to_string(node(generator)) + "\"/>\n";
  return text + "  </graph>\n</graphml>\n";
}

// One text per size, made once for all benchmarks of that size.
const std::string& textOf(unsigned int count) {
  static unsigned int madeFor = 0;
  static std::string text;
  if (madeFor != count) {
    text = generatedGraphML(count);
    madeFor = count;
  }
  return text;
}

void perElement(benchmark::State& state, unsigned int count) {
  state.counters["ns_per_element"] =
      benchmark::Counter(3.0 * count * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

// A file in the temporary directory, emptied before each write.
class Sink {
 public:
  Sink() : path(std::filesystem::temp_directory_path() / "grivane-bench-hostio.graphml") {}
  ~Sink() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  std::FILE* open() {
    if (stream != nullptr) std::fclose(stream);
    stream = std::fopen(path.c_str(), "wb");
    return stream;
  }
  void close() {
    if (stream != nullptr) std::fclose(stream);
    stream = nullptr;
  }

 private:
  std::filesystem::path path;
  std::FILE* stream = nullptr;
};

void BM_ParseBound(benchmark::State& state) {
  const unsigned int count = static_cast<unsigned int>(state.range(0));
  const std::string& text = textOf(count);
  for (auto _ : state) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) state.SkipWithError(parsed.description());
    benchmark::DoNotOptimize(document.first_child());
  }
  perElement(state, count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Read(benchmark::State& state) {
  const unsigned int count = static_cast<unsigned int>(state.range(0));
  const std::string& text = textOf(count);
  for (auto _ : state) {
    grvhost::GraphDocument document;
    std::string error;
    if (!grvhost::readGraphMLBuffer(text.data(), text.size(), "generated", document, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(document.graph().numberOfEdges());
  }
  perElement(state, count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

std::string keysGraphML(unsigned int count) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<graphml>\n";
  for (unsigned int i = 0; i < count; ++i)
    text += "  <key id=\"k" + std::to_string(i) + "\" for=\"node\" attr.name=\"a" +
            std::to_string(i) + "\" attr.type=\"double\"/>\n";
  return text +
         "  <graph edgedefault=\"directed\">\n    <node id=\"a\"><data "
         "key=\"k0\">1</data></node>\n    <node id=\"b\"/>\n    <edge source=\"a\" "
         "target=\"b\"/>\n  </graph>\n</graphml>\n";
}

void BM_ReadKeys(benchmark::State& state) {
  const unsigned int count = static_cast<unsigned int>(state.range(0));
  const std::string text = keysGraphML(count);
  for (auto _ : state) {
    grvhost::GraphDocument document;
    std::string error;
    if (!grvhost::readGraphMLBuffer(text.data(), text.size(), "keys", document, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(document.columns(grvhost::Domain::Node).size());
  }
  state.counters["ns_per_key"] = benchmark::Counter(
      count * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The document the write benchmarks write, and the bytes it writes.
struct Written {
  grvhost::GraphDocument document;
  std::string bytes;
};

const Written& writtenOf(unsigned int count) {
  static unsigned int madeFor = 0;
  static std::unique_ptr<Written> written;
  if (madeFor != count) {
    written = std::make_unique<Written>();
    const std::string& text = textOf(count);
    std::string error;
    if (!grvhost::readGraphMLBuffer(text.data(), text.size(), "generated", written->document,
                                    error))
      std::abort();
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (!grvhost::writeGraphML(written->document, memory, error)) std::abort();
    std::fclose(memory);
    written->bytes.assign(buffer, size);
    std::free(buffer);
    madeFor = count;
  }
  return *written;
}

void BM_WriteBound(benchmark::State& state) {
  const unsigned int count = static_cast<unsigned int>(state.range(0));
  const std::string& bytes = writtenOf(count).bytes;
  Sink sink;
  for (auto _ : state) {
    std::FILE* stream = sink.open();
    constexpr std::size_t piece = 1 << 16;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      std::fwrite(bytes.data() + at, 1, std::min(piece, bytes.size() - at), stream);
    if (std::fflush(stream) != 0) state.SkipWithError("cannot write");
    sink.close();
  }
  perElement(state, count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_Write(benchmark::State& state) {
  const unsigned int count = static_cast<unsigned int>(state.range(0));
  const Written& written = writtenOf(count);
  Sink sink;
  std::string error;
  for (auto _ : state) {
    if (!grvhost::writeGraphML(written.document, sink.open(), error))
      state.SkipWithError(error.c_str());
    sink.close();
  }
  perElement(state, count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written.bytes.size()));
}

}  // namespace

// Each size's four benchmarks together, so that each text is made once. 1e7 needs some 6 GB:
// scripts/bench runs it only on request (--benchmark_filter).
int main(int argc, char** argv) {
  for (const int count : {100000, 1000000, 10000000})
    for (const auto& [name, function] :
         {std::pair{"BM_ParseBound", &BM_ParseBound}, std::pair{"BM_Read", &BM_Read},
          std::pair{"BM_WriteBound", &BM_WriteBound}, std::pair{"BM_Write", &BM_Write}})
      benchmark::RegisterBenchmark(name, function)
          ->ArgName("N")
          ->Arg(count)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
  for (const int count : {10000, 100000, 1000000})
    benchmark::RegisterBenchmark("BM_ReadKeys", &BM_ReadKeys)
        ->ArgName("K")
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
