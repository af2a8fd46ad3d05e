// CSV and JSON reading beside the libraries' own parse of the same text alone: libcsv scanning
// the edge table, simdjson parsing the node-link document. A graph of N nodes, 2N edges, a number
// and a text on every node and a number on every edge; the nodes numbered 0 to N - 1, as NetworkX
// and igraph number them, or (TextIds) named n0 to nN-1.

#include <benchmark/benchmark.h>

#include <csv.h>
#include <simdjson.h>

#include <random>
#include <string>

#include "csv/CsvReader.h"
#include "json/JsonReader.h"

namespace {

// One graph in two forms: edges and nodes are its CSV tables, json the same nodes and edges as a
// node-link document.
struct Texts {
  std::string edges;
  std::string nodes;
  std::string json;
};

// Keeps only the latest text: a call with another size or kind of id rewrites the strings behind
// the reference returned before, so a benchmark must not hold two at once. The fixed seed makes
// the same text again whenever it is rebuilt.
const Texts& texts(std::size_t count, bool textIds = false) {
  static std::pair<std::size_t, bool> made;
  static Texts kept;
  if (made == std::pair(count, textIds)) return kept;
  made = {count, textIds};
  kept = Texts();
  const std::string prefix = textIds ? "n" : "";
  // Only JSON tells the two kinds of id apart by quotes: node 12 is written 12 as a number and
  // "n12" as a text. The CSV tables carry no quotes in either case.
  const std::string quote = textIds ? "\"" : "";
  std::mt19937 random(1);
  // Both bounds are included, hence count - 1 for the last node.
  std::uniform_int_distribution<std::size_t> pick(0, count - 1);
  kept.nodes = "id,score,label\n";
  kept.edges = "source,target,weight\n";
  kept.json = "{\"directed\": false, \"multigraph\": false, \"graph\": {}, \"nodes\": [";
  // Node 1234 becomes the row 1234,234.5,n1234, or n1234,234.5,nn1234 with text ids. Scores repeat
  // after 1,000 nodes, while each label is distinct.
  for (std::size_t k = 0; k < count; ++k) {
    const std::string id = prefix + std::to_string(k);
    kept.nodes += id + "," + std::to_string(k % 1000) + ".5,n" + id + "\n";
    kept.json +=
        (k == 0 ? "" : ", ") + ("{\"score\": " + std::to_string(k % 1000) + ".5, \"label\": \"n" +
                                id + "\", \"id\": " + quote + id + quote + "}");
  }
  kept.json += "], \"edges\": [";
  // Both ends are drawn independently, so loops and repeated edges can occur. They are drawn in
  // separate statements, which fixes the order of the draws and with it the text.
  for (std::size_t k = 0; k < 2 * count; ++k) {
    const std::string from = prefix + std::to_string(pick(random));
    const std::string to = prefix + std::to_string(pick(random));
    const std::string weight = std::to_string(k % 7);
    kept.edges += from + "," + to + "," + weight + "\n";
    kept.json +=
        (k == 0 ? "" : ", ") + ("{\"weight\": " + weight + ", \"source\": " + quote + from + quote +
                                ", \"target\": " + quote + to + quote + "}");
  }
  kept.json += "]}";
  return kept;
}

// libcsv hands its last argument on to each callback; here it is the counter in scan. The field's
// content is left alone, so the time measured is the scanning itself.
void countField(void*, std::size_t, void* fields) { ++*static_cast<std::size_t*>(fields); }
void countRow(int, void*) {}

// Returns the number of fields, header included: at N = 100,000 the edge table gives 3 * 200,001 =
// 600,003 and the node table 300,003.
std::size_t scan(const std::string& text) {
  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_APPEND_NULL);
  std::size_t fields = 0;
  csv_parse(&parser, text.data(), text.size(), &countField, &countRow, &fields);
  // Ends the input, handing over a last field that no line end has closed. It must come before
  // csv_free.
  csv_fini(&parser, &countField, &countRow, &fields);
  csv_free(&parser);
  return fields;
}

// Scans both tables, the same bytes CsvRead reads, so that their byte rates can be set side by
// side.
void CsvLibcsvScan(benchmark::State& state, bool textIds) {
  const Texts& text = texts(static_cast<std::size_t>(state.range(0)), textIds);
  for (auto _ : state) benchmark::DoNotOptimize(scan(text.edges) + scan(text.nodes));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.edges.size() + text.nodes.size()));
}

// Each iteration fills a new document, and the time includes destroying it, since it goes out of
// scope inside the loop.
void CsvRead(benchmark::State& state, bool textIds) {
  const Texts& text = texts(static_cast<std::size_t>(state.range(0)), textIds);
  for (auto _ : state) {
    grvhost::GraphDocument document;
    std::string error;
    if (!grvhost::readCsvTables({text.edges.data(), text.edges.size(), "edges.csv"},
                                {text.nodes.data(), text.nodes.size(), "nodes.csv"}, document,
                                error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(document.graph().numberOfEdges());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.edges.size() + text.nodes.size()));
}

void JsonSimdjsonParse(benchmark::State& state, bool textIds) {
  const Texts& text = texts(static_cast<std::size_t>(state.range(0)), textIds);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    // The copy into a padded buffer, as the reader makes it; the parser kept from one parse to
    // the next, its buffers made once.
    const simdjson::padded_string padded(text.json);
    // root points into memory the parser owns and is valid only until the next parse, so it is
    // used within the iteration.
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("parse");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.json.size()));
}

// As a run parses its one file: a parser of its own, whose buffers the parse faults in.
void JsonSimdjsonParseOnce(benchmark::State& state, bool textIds) {
  const Texts& text = texts(static_cast<std::size_t>(state.range(0)), textIds);
  for (auto _ : state) {
    const simdjson::padded_string padded(text.json);
    // Declared inside the loop, so that allocating and freeing its buffers counts in each
    // iteration, unlike in JsonSimdjsonParse.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("parse");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.json.size()));
}

void JsonRead(benchmark::State& state, bool textIds) {
  const Texts& text = texts(static_cast<std::size_t>(state.range(0)), textIds);
  for (auto _ : state) {
    grvhost::GraphDocument document;
    std::string error;
    if (!grvhost::readJsonBuffer(text.json.data(), text.json.size(), "graph.json", document, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(document.graph().numberOfEdges());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.json.size()));
}

}  // namespace

// Registers a function twice, with numbered and with text ids, each at two sizes: CsvRead gives
// CsvRead and CsvReadTextIds. Name replaces the name the capture would give. The last line has no
// semicolon, as the line using the macro supplies it.
#define TABLES_BENCHMARK(function)     \
  BENCHMARK_CAPTURE(function, , false) \
      ->Name(#function)                \
      ->ArgName("N")                   \
      ->Arg(100000)                    \
      ->Arg(1000000)                   \
      ->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(function, , true)  \
      ->Name(#function "TextIds")      \
      ->ArgName("N")                   \
      ->Arg(100000)                    \
      ->Arg(1000000)                   \
      ->Unit(benchmark::kMillisecond)

// The text is rebuilt whenever the size or kind of id changes from one benchmark to the next, but
// before the timed loop starts.
TABLES_BENCHMARK(CsvLibcsvScan);
TABLES_BENCHMARK(CsvRead);
TABLES_BENCHMARK(JsonSimdjsonParse);
TABLES_BENCHMARK(JsonSimdjsonParseOnce);
TABLES_BENCHMARK(JsonRead);

BENCHMARK_MAIN();
