// GEXF reading and gzip decompression as the grivane command does them, each beside its bound
// measured in the same run: pugixml parsing the same GEXF text alone, and `zcat > /dev/null` on
// the same compressed file. The graphs are N nodes with a "score" of 1000 values, a club and a
// viz:color, and 2N edges with a weight.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "files/Gzip.h"
#include "gexf/GexfReader.h"

namespace {

// The fixed seed makes repeated runs build the same text. Scores and edge targets draw from one
// generator, nodes first, so an additional draw per node would change every edge.
std::string generatedGexf(unsigned int count) {
  std::mt19937 generator(1);
  std::uniform_int_distribution<unsigned int> score(0, 999);
  std::uniform_int_distribution<unsigned int> node(0, count - 1);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gexf xmlns=\"http://gexf.net/1.3\" xmlns:viz=\"http://gexf.net/1.3/viz\" "
      "version=\"1.3\">\n  <graph defaultedgetype=\"directed\">\n"
      "    <attributes class=\"node\">\n"
      "      <attribute id=\"0\" title=\"score\" type=\"double\"/>\n"
      "      <attribute id=\"1\" title=\"club\" type=\"string\"/>\n"
      "    </attributes>\n    <nodes>\n";
  for (unsigned int i = 0; i < count; ++i) {
    // One draw decides score, club and red together: 999 gives "club 5" and r = 231.
    const unsigned int value = score(generator);
    text += "      <node id=\"n" + std::to_string(i) + "\" label=\"node " + std::to_string(i) +
            "\">\n        <attvalues>\n          <attvalue for=\"0\" value=\"" +
            std::to_string(value) + "\"/>\n          <attvalue for=\"1\" value=\"club " +
            std::to_string(value % 7) + "\"/>\n        </attvalues>\n        <viz:color r=\"" +
            std::to_string(value % 256) + "\" g=\"10\" b=\"200\"/>\n      </node>\n";
  }
  text += "    </nodes>\n    <edges>\n";
  // Sources go round the nodes in order, so each node starts exactly two edges, while targets are
  // random and may repeat or equal the source. With 100000 nodes, edge 100003 leaves n3 with
  // weight 4.
  for (unsigned int i = 0; i < 2 * count; ++i)
    text += "      <edge id=\"" + std::to_string(i) + "\" source=\"n" + std::to_string(i % count) +
            "\" target=\"n" + std::to_string(node(generator)) + "\" weight=\"" +
            std::to_string(i % 5 + 1) + "\"/>\n";
  return text + "    </edges>\n  </graph>\n</gexf>\n";
}

// Keeps the text of the last size only, so repeated calls for one size cost nothing. A call with
// another count replaces the string behind references returned earlier.
const std::string& textOf(unsigned int count) {
  static unsigned int madeFor = 0;
  static std::string text;
  if (madeFor != count) {
    text = generatedGexf(count);
    madeFor = count;
  }
  return text;
}

// The same text compressed with gzip, as a file for zcat.
const std::filesystem::path& compressedOf(unsigned int count) {
  // Remembers the size in the file separately from textOf, because the GEXF benchmarks can change
  // the cached text without touching the file. The path is fixed, so a new size overwrites the
  // previous one.
  static unsigned int madeFor = 0;
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "grivane-bench-formats.gexf.gz";
  if (madeFor != count) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    {
      // The inner block destroys out before fclose, since it was built on that file. finish is
      // called explicitly because it reports failure through its result and error.
      grvhost::GzipOutput out(file, false);
      const std::string& text = textOf(count);
      std::fwrite(text.data(), 1, text.size(), out.stream());
      std::string error;
      if (!out.finish(error)) std::fprintf(stderr, "%s\n", error.c_str());
    }
    std::fclose(file);
    madeFor = count;
  }
  return path;
}

std::string fileContents(const std::filesystem::path& path) {
  std::string contents(std::filesystem::file_size(path), '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // Cut to the number of bytes really read, so a short read leaves no trailing zeros.
  contents.resize(std::fread(contents.data(), 1, contents.size(), file));
  std::fclose(file);
  return contents;
}

void BM_GexfParseBound(benchmark::State& state) {
  // Fetched before the loop, so generating the text is not timed.
  const std::string& text = textOf(static_cast<unsigned int>(state.range(0)));
  for (auto _ : state) {
    // A new document per iteration makes its allocation and release part of the bound, as they are
    // in BM_GexfRead.
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) state.SkipWithError(parsed.description());
    benchmark::DoNotOptimize(document.first_child());
  }
  // Both GEXF benchmarks count the bytes of the same text, so their throughputs can be compared
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_GexfRead(benchmark::State& state) {
  const std::string& text = textOf(static_cast<unsigned int>(state.range(0)));
  for (auto _ : state) {
    grvhost::GraphDocument document;
    std::string error;
    // Parses and fills a new GraphDocument from the text in memory, so no file access is included.
    if (!grvhost::readGexfBuffer(text.data(), text.size(), "generated", document, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(document.graph().numberOfEdges());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// zcat started, decompressing the file into /dev/null, timed as a whole.
void BM_ZcatBound(benchmark::State& state) {
  // Building the command also writes the compressed file when needed, before any timing.
  const std::string command =
      "zcat " + compressedOf(static_cast<unsigned int>(state.range(0))).string() + " > /dev/null";
  for (auto _ : state) {
    // The work happens in a child process, whose CPU time is not charged to this one, so the wall
    // clock is read around the call. Starting the shell is included.
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("zcat failed");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// The file read and decompressed into memory, as the command reads a .gz input.
void BM_Gunzip(benchmark::State& state) {
  const std::filesystem::path& path = compressedOf(static_cast<unsigned int>(state.range(0)));
  for (auto _ : state) {
    // Read again in every iteration, because the zcat bound also includes reading the file.
    const std::string compressed = fileContents(path);
    std::string text;
    std::string error;
    if (!grvhost::gunzip(compressed, "generated", text, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(text.data());
  }
}

// Shared by all four benchmarks so that each is measured at the same sizes; N = 1000000 means
// 2000000 edges.
void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("N")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// Each benchmark runs through both sizes before the next starts, so the cached text is regenerated
// whenever the size switches, outside the timed loops.
BENCHMARK(BM_GexfParseBound)->Apply(sizes);
BENCHMARK(BM_GexfRead)->Apply(sizes);
// Manual time goes with the SetIterationTime call in BM_ZcatBound; one without the other gives no
// usable figure.
BENCHMARK(BM_ZcatBound)->Apply(sizes)->UseManualTime();
// Wall time, to match the zcat measurement and to count any waiting for the file.
BENCHMARK(BM_Gunzip)->Apply(sizes)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
