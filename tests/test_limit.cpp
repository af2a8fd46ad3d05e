// The limit program that the command is timed beside writes what the command writes, byte for
// byte, on the files the benchmarks generate: else its time would bound another job.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "CommandProcess.h"
#include "TestFiles.h"

namespace {

struct Generated {
  const char* nodes;
  const char* edges;
  const char* distinct;
  const char* threads;
};

void PrintTo(const Generated& given, std::ostream* out) {
  *out << given.nodes << " nodes, " << given.edges << " edges, " << given.distinct << " values, "
       << given.threads << " threads";
}

class LimitProgram : public testing::TestWithParam<Generated> {};

TEST_P(LimitProgram, WritesTheCommandsBytes) {
#ifndef GRIVANE_APPLY_LIMIT
  GTEST_SKIP() << "the limit program is built with the benchmarks";
#else
  const Generated& given = GetParam();
  TemporaryDirectory directory;
  const std::string input = directory.file("in.graphml");
  ASSERT_EQ(runProcess(GRIVANE_PYTHON3,
                       {GRIVANE_GRAPH_GENERATOR, given.nodes, input, given.edges, given.distinct},
                       directory.path)
                .status,
            0);
  const Outcome ours = runProcess(GRIVANE_COMMAND,
                                  {"apply", "Tintspread", input, "--param", "metric=score",
                                   "--seed", "11", "-o", directory.file("ours.graphml")},
                                  directory.path);
  ASSERT_EQ(ours.status, 0) << ours.err;
  const Outcome limit = runProcess(
      GRIVANE_APPLY_LIMIT, {input, "score", "11", directory.file("limit.graphml"), given.threads},
      directory.path);
  ASSERT_EQ(limit.status, 0) << limit.err;
  const std::string expected = readFile(directory.file("ours.graphml"));
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(readFile(directory.file("limit.graphml")) == expected);
#endif
}

// Shares of one line and of many, a thousand values and one per node (more than a share keeps in
// a set), edges to the same nodes.
INSTANTIATE_TEST_SUITE_P(Files, LimitProgram,
                         testing::Values(Generated{"1", "1", "1000", "4"},
                                         Generated{"3000", "6000", "1000", "1"},
                                         Generated{"3000", "6000", "N", "3"},
                                         Generated{"20000", "20000", "N", "8"},
                                         Generated{"70000", "70000", "N", "1"}));

}  // namespace
