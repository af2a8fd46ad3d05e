// A file coloured in two passes, a piece at a time, gives the bytes and messages of the same run
// in memory; where it cannot be shown to, the run says why and reads the file in memory.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CommandProcess.h"
#include "TestFiles.h"

namespace {

// Runs the command on a graph once with --stream and once with --no-stream, then compares output
// files and standard error. Each Case feeds the Streamed fixture, whose input() returns a given
// path or generates the graph in the fixture's own directory. Both runs take the same input, seed
// and arguments, so a difference between them can be laid to the mode. Where a case is not to
// stream, the first run has one line more on standard error, and that line is checked apart. A
// last test covers the two flags given together and a plugin that is read in memory.
struct Case {
  const char* name;
  std::string file;  // a path, or the name of a file the test generates
  std::vector<std::string> arguments;
  // Whether the run can stream; if not, --stream names the reason, which holds `reason`.
  bool streams;
  // Matched as the start of the explanation, so it may stop short of the whole message; not looked
  // at when `streams` is true.
  const char* reason = "";
  // The exit status of both runs; a run that fails writes nothing.
  int status = 0;
};

// googletest finds this through the namespace of Case and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Case& given, std::ostream* out) { *out << given.name; }

// Cases add a slash and a file name to these directories, and that slash is how input() knows a
// path.
const std::string examples = GRIVANE_EXAMPLES_DIR;
const std::string data = GRIVANE_TEST_DATA;

// Nodes with ids of no one numbering, defaults and missing values, a markup value only in a late
// piece and character data that is no markup, and edges with ids, attributes of their own and
// values of a key for all kinds: more than one piece of the reader's, so that every piece is read
// with what the others hold.
std::string variedGraph(bool withResult) {
  // Keys "s" and "w" are both named score, a double for nodes and an int for edges, so
  // metric=score with edges=true meets two columns of one name.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
      "  <key id=\"g0\" for=\"graph\" attr.name=\"title\" attr.type=\"string\"/>\n"
      "  <key id=\"s\" for=\"node\" attr.name=\"score\" attr.type=\"double\">"
      "<default>-1</default></key>\n"
      "  <key id=\"l\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>\n"
      "  <key id=\"n\" for=\"node\" attr.name=\"note\" attr.type=\"string\"/>\n"
      "  <key id=\"w\" for=\"edge\" attr.name=\"score\" attr.type=\"int\"/>\n"
      "  <key id=\"k\" for=\"all\" attr.name=\"kind\" attr.type=\"string\"/>\n";
  if (withResult)
    text += "  <key id=\"c\" for=\"node\" attr.name=\"viewColor\" attr.type=\"string\"/>\n";
  text +=
      "  <graph id=\"G\" edgedefault=\"directed\">\n    <desc>made by the test</desc>\n"
      "    <data key=\"g0\">A &amp; B</data>\n";
  const int nodes = 3000;
  // Nodes 0 and 7 become x-0 and x-7, node 8 becomes n8. Nodes and edge ends share this function,
  // so no edge names an undeclared node.
  const auto id = [](int node) {
    return node % 7 == 0 ? "x-" + std::to_string(node) : "n" + std::to_string(node);
  };
  for (int node = 0; node < nodes; ++node) {
    text += "    <node id=\"" + id(node) + "\">";
    // Nodes 0, 5, 10 and so on get no score and fall to the key's default of -1; node 38 gets 38 %
    // 37 * 0.25 = 0.25.
    if (node % 5 != 0) text += "<data key=\"s\">" + std::to_string(node % 37 * 0.25) + "</data>";
    // 2900 is not a multiple of 3, so the branch below adds no second label to this node.
    if (node == 2900) text += "<data key=\"l\"><b>bold</b></data>";
    // 1500 is a multiple of 3, and the else keeps it from having a label too; it is the one node
    // with a note.
    if (node == 1500)
      text += "<data key=\"n\"><![CDATA[a<b]]></data>";
    else if (node % 3 == 0)
      text += "<data key=\"l\">&lt;" + std::to_string(node) + "&gt;</data>";
    if (node % 11 == 0) text += "<data key=\"k\">hub</data>";
    // One value is enough to make the run decline to stream; it sits on an early node.
    if (withResult && node == 1) text += "<data key=\"c\">#ff0000</data>";
    text += "</node>\n";
  }
  for (int edge = 0; edge < 2 * nodes; ++edge) {
    text += "    <edge";
    if (edge % 4 == 0) text += " id=\"e" + std::to_string(edge) + "\"";
    // With twice as many edges as nodes, ends repeat: edges 1 and 3001 both go from n1 to x-7,
    // since 21007 % 3000 = 7. Edge 0 is a loop on x-0.
    text += " source=\"" + id(edge % nodes) + "\" target=\"" + id(edge * 7 % nodes) + "\"";
    if (edge % 9 == 0) text += " directed=\"false\"";
    text += ">";
    if (edge % 3 != 0) text += "<data key=\"w\">" + std::to_string(edge % 13) + "</data>";
    if (edge % 6 == 0) text += "<data key=\"k\">link</data>";
    text += "</edge>\n";
  }
  // The second g0 value stands after the graph element, directly under the root, so text behind
  // the last edge has to be carried over as well.
  return text + "  </graph>\n  <data key=\"g0\">after</data>\n</graphml>\n";
}

// Nodes n0 to n29999, in many pieces, and as many edges, with a fault in a late piece: a node
// that repeats an early node's id, or an edge to a node of the same numbering that is not there.
std::string numberedGraph(bool repeatedNode) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
      "  <key id=\"d0\" for=\"node\" attr.name=\"score\" attr.type=\"double\"/>\n"
      "  <graph edgedefault=\"directed\">\n";
  const int nodes = 30000;
  // With repeatedNode, node 25000 is written as n100. No node is then called n25000, though edges
  // still name it; the case expects the repeated id to be the fault reported.
  for (int node = 0; node < nodes; ++node)
    text += "    <node id=\"n" + std::to_string(repeatedNode && node == 25000 ? 100 : node) +
            "\"><data key=\"d0\">" + std::to_string(node % 10) + "</data></node>\n";
  // Without repeatedNode, edge 28000 points to n99999 instead of n16000 (196000 % 30000).
  for (int edge = 0; edge < nodes; ++edge)
    text += "    <edge source=\"n" + std::to_string(edge) + "\" target=\"n" +
            std::to_string(!repeatedNode && edge == 28000 ? 99999 : edge * 7 % nodes) + "\"/>\n";
  return text + "  </graph>\n</graphml>\n";
}

// googletest builds a new fixture for each case, so the generated input and both outputs of a case
// lie in a directory object of its own.
class Streamed : public testing::TestWithParam<Case> {
 protected:
  // The file of a case: as given, or generated into the test's directory.
  std::string input(const Case& given) {
    // A generated file's name must hold no slash, or it would be taken for an existing path.
    if (given.file.find('/') != std::string::npos) return given.file;
    const std::string path = directory.file(given.file);
    if (given.file == "varied.graphml" || given.file == "result.graphml") {
      writeFile(path, variedGraph(given.file == "result.graphml"));
    } else if (given.file == "repeated.graphml" || given.file == "undeclared.graphml") {
      writeFile(path, numberedGraph(given.file == "repeated.graphml"));
    } else {
      // make_large_graph.py NODES OUTPUT EDGES DISTINCT, from the file's name.
      std::vector<std::string> parts;
      std::string rest = given.file.substr(0, given.file.find('.'));
      // Cuts at each dash and leaves the last part in `rest`: g-30000-40000-1000 gives g, 30000,
      // 40000 and 1000. The name needs three dashes, as parts[1] to parts[3] are read below;
      // parts[0] is only a prefix.
      for (std::size_t cut; (cut = rest.find('-')) != std::string::npos; rest.erase(0, cut + 1))
        parts.push_back(rest.substr(0, cut));
      parts.push_back(rest);
      // An ASSERT macro returns without a value, which a function returning a string cannot do,
      // hence EXPECT.
      EXPECT_EQ(
          runProcess(GRIVANE_PYTHON3, {GRIVANE_GRAPH_GENERATOR, parts[1], path, parts[2], parts[3]},
                     directory.path)
              .status,
          0);
    }
    return path;
  }
  TemporaryDirectory directory;
};

TEST_P(Streamed, WritesTheBytesAndMessagesOfTheRunInMemory) {
  const Case& given = GetParam();
  const std::string path = input(given);
  Outcome outcomes[2];
  std::string written[2];
  const char* const modes[2] = {"--stream", "--no-stream"};
  for (int mode = 0; mode < 2; ++mode) {
    // The mode is part of the name, so the second run cannot overwrite the output of the first
    // before they are compared.
    const std::string output = directory.file(std::string("out") + modes[mode] + ".graphml");
    std::vector<std::string> arguments{"apply", "Tintspread", path,   "--seed",
                                       "7",     "-o",         output, modes[mode]};
    arguments.insert(arguments.end(), given.arguments.begin(), given.arguments.end());
    outcomes[mode] = runProcess(GRIVANE_COMMAND, arguments, directory.path);
    ASSERT_EQ(outcomes[mode].status, given.status) << outcomes[mode].err;
    written[mode] = readFile(output);
  }
  // Checks that the in-memory run wrote a file exactly when it should succeed; otherwise two empty
  // outputs would pass as equal below.
  ASSERT_EQ(written[1].empty(), given.status != 0);
  // Compared inside EXPECT_TRUE so that a failure prints this sentence and not two whole graph
  // files.
  EXPECT_TRUE(written[0] == written[1]) << "the streamed output differs from the in-memory one";
  const std::string declined = "grivane: --stream: " + path + " is read in memory: ";
  if (given.streams) {
    EXPECT_EQ(outcomes[0].err, outcomes[1].err);
  } else {
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(outcomes[0].err.rfind(declined + given.reason, 0), 0u) << outcomes[0].err;
    // Past the first line, which explains the refusal, the messages must equal those of the
    // in-memory run. With no newline, npos + 1 wraps to 0 and the whole text is compared.
    EXPECT_EQ(outcomes[0].err.substr(outcomes[0].err.find('\n') + 1), outcomes[1].err);
  }
}

const std::vector<std::string> edgesToo{"--param", "edges=true"};

// The lambda turns each case's name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores. The measure and legend cases are declined for their
// arguments: the same karate file streams in karate_nodes.
INSTANTIATE_TEST_SUITE_P(
    Files, Streamed,
    testing::Values(
        Case{"karate_edges",
             examples + "/karate.graphml",
             {"--param", "metric=weight", "--param", "edges=true"},
             true},
        Case{"karate_nodes", examples + "/karate.graphml", {"--param", "metric=weight"}, true},
        Case{"lesmiserables_edges",
             examples + "/lesmiserables.graphml",
             {"--param", "metric=weight", "--param", "edges=true"},
             true},
        Case{"gephi_channels",
             data + "/graphml/gephi.graphml",
             {"--param", "metric=Modularity Class", "--param", "edges=true"},
             true},
        Case{"gephi_edges_only",
             data + "/graphml/gephi.graphml",
             {"--param", "metric=weight", "--param", "edges=true", "--param", "nodes=false"},
             true},
        Case{"varied_nodes", "varied.graphml", {"--param", "metric=score"}, true},
        Case{"varied_edges",
             "varied.graphml",
             {"--param", "metric=score", "--param", "edges=true"},
             true},
        Case{"generated_1000_values",
             "g-30000-40000-1000.graphml",
             {"--param", "metric=score", "--param", "edges=true"},
             true},
        Case{"generated_distinct_values",
             "g-20000-20000-N.graphml",
             {"--param", "metric=score"},
             true},
        Case{"generated_one_value", "g-5000-0-1.graphml", {"--param", "metric=score"}, true},
        Case{"result_in_the_file",
             "result.graphml",
             {"--param", "metric=score"},
             false,
             "it holds values of the result \"viewColor\" already"},
        Case{"undeclared_node",
             data + "/graphml/undeclared-node.graphml",
             {"--param", "metric=weight", "--param", "edges=true"},
             false,
             "an edge names the undeclared node \"c\""},
        Case{"numbered_undeclared_node_in_a_late_piece",
             "undeclared.graphml",
             {"--param", "metric=score"},
             false,
             "an edge names the undeclared node \"n99999\""},
        Case{"numbered_id_repeated_in_a_late_piece",
             "repeated.graphml",
             {"--param", "metric=score"},
             false,
             "two nodes have the id \"n100\"",
             1},
        Case{"key_on_another_kind",
             data + "/graphml/shared-key.graphml",
             {"--param", "metric=score"},
             false,
             "a key is used on another kind of element than it is declared for"},
        Case{"measure",
             examples + "/karate.graphml",
             {"--measure", "degree"},
             false,
             "--measure computes a measure of the whole graph"},
        Case{"legend",
             examples + "/karate.graphml",
             {"--param", "metric=weight", "--legend", "legend.csv"},
             false,
             "only a GraphML file, without a legend, is written in a stream"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Giving both flags is refused with status 2, whereas --stream with a plugin that cannot stream
// still succeeds and only explains itself.
TEST(StreamChoice, TakesOneOfTheTwoFlagsAndSaysWhyAPluginReadsInMemory) {
  TemporaryDirectory directory;
  const std::string karate = examples + "/karate.graphml";
  const Outcome both = runProcess(GRIVANE_COMMAND,
                                  {"apply", "Tintspread", karate, "--param", "metric=weight",
                                   "--stream", "--no-stream", "-o", directory.file("out.graphml")},
                                  directory.path);
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("give one of them"), std::string::npos) << both.err;
  const Outcome palette = runProcess(GRIVANE_COMMAND,
                                     {"apply", "Palette", karate, "--param", "metric=weight",
                                      "--stream", "-o", directory.file("palette.graphml")},
                                     directory.path);
  EXPECT_EQ(palette.status, 0) << palette.err;
  // Only the start of the message is fixed here; what follows "does not declare" may be reworded
  // without failing the test.
  EXPECT_EQ(palette.err.rfind(
                "grivane: --stream: " + karate + " is read in memory: Palette does not declare", 0),
            0u)
      << palette.err;
}

}  // namespace
