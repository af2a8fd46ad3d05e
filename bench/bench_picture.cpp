// A picture of a large graph: the grivane command drawing SVG and PNG coloured by the node
// attribute MEASURE, beside Graphviz's own `sfdp -Tsvg` with Graphviz's defaults when the graph is
// a DOT file, each a whole process on the same file, timed by the wall clock.
// usage: bench_picture GRAPH.gv|GRAPH.graphml MEASURE [benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string graphPath;
std::string measureName;

// Runs a program with its output discarded; false when it fails.
bool runQuietly(std::vector<std::string> arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int status = -1;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(child, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status == 0;
}

void timeProcess(benchmark::State& state, const std::vector<std::string>& arguments,
                 const std::string& output) {
  for (auto _ : state)
    if (!runQuietly(arguments)) state.SkipWithError(("failed: " + arguments[0]).c_str());
  std::remove(output.c_str());
}

void graphvizSfdpSvg(benchmark::State& state) {
  const std::string output = "bench-picture-sfdp.svg";
  timeProcess(state, {"sfdp", "-Tsvg", graphPath, "-o", output}, output);
}

void grivanePicture(benchmark::State& state, const std::string& extension) {
  const std::string output = "bench-picture-grivane." + extension;
  timeProcess(state,
              {GRIVANE_COMMAND, "apply", "Tintspread", graphPath, "--param",
               "metric=" + measureName, "-o", output},
              output);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: bench_picture GRAPH.gv|GRAPH.graphml MEASURE [benchmark options]\n");
    return 2;
  }
  graphPath = argv[1];
  measureName = argv[2];
  const bool dot = graphPath.size() > 3 && graphPath.compare(graphPath.size() - 3, 3, ".gv") == 0;
  std::vector<benchmark::internal::Benchmark*> benchmarks;
  // sfdp reads DOT only.
  if (dot) benchmarks.push_back(benchmark::RegisterBenchmark("sfdp_svg", graphvizSfdpSvg));
  benchmarks.push_back(
      benchmark::RegisterBenchmark("grivane_svg", grivanePicture, std::string("svg")));
  benchmarks.push_back(
      benchmark::RegisterBenchmark("grivane_png", grivanePicture, std::string("png")));
  for (auto* benchmark : benchmarks)
    benchmark->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
