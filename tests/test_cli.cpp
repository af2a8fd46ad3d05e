// The grivane command as a user runs it: a table of command lines with their exit status and
// output, bad inputs that must leave an existing output alone, and other programs reading what
// the command wrote.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "CommandProcess.h"
#include "TestFiles.h"

using ::testing::ContainsRegex;
using ::testing::StartsWith;

namespace {

// AddressSanitizer reserves more address space than any `ulimit -v` a test would set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested above. The call
// stands in an #if of its own because a preprocessor without __has_feature could not parse it,
// even behind a defined() check on the same line.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// GoogleTest builds a new fixture for each test, so a test has a directory of its own and sees no
// files of another. Programs run with that directory as their working directory: a bare name such
// as "small.dot" in the arguments and file("small.dot") in the test mean the same file.
class CommandLine : public ::testing::Test {
 protected:
  // An empty path means there is no directory to work in. A fatal failure in SetUp keeps
  // GoogleTest from running the test body, which would otherwise write its files elsewhere.
  void SetUp() override { ASSERT_FALSE(directory.path.empty()); }

  // For the test's own reads and writes, since the test process does not itself work in that
  // directory.
  std::string file(const std::string& name) const { return directory.file(name); }

  // Runs a program with standard output and error captured, in the test's directory.
  Outcome run(const std::string& program, const std::vector<std::string>& arguments) const {
    return runProcess(program, arguments, directory.path);
  }
  Outcome grivane(const std::vector<std::string>& arguments) const {
    return run(GRIVANE_COMMAND, arguments);
  }

  TemporaryDirectory directory;
};

// The tests below rely on this graph having 34 nodes and 78 undirected edges, a text attribute
// "club" on the nodes and a numeric attribute "weight" on the edges alone.
const std::string karate = std::string(GRIVANE_EXAMPLES_DIR) + "/karate.graphml";
// Cuts the module's path at its last slash: "/a/b/module.so" becomes "/a/b". Without a slash,
// rfind gives npos and the whole string stays.
const std::string pluginDirectory =
    std::string(TINTSPREAD_MODULE_PATH).substr(0, std::string(TINTSPREAD_MODULE_PATH).rfind('/'));
// The larger example, with 77 nodes and 254 edges.
const std::string lesMiserables = std::string(GRIVANE_EXAMPLES_DIR) + "/lesmiserables.graphml";

// One row for each command line, with the exit status and patterns for both output streams. In
// this table, status 2 goes with a command line that is wrong in itself or names an unknown
// plug-in or format, and status 1 with a request that this particular graph cannot meet, such as
// indegree on an undirected graph.
TEST_F(CommandLine, ExitStatusAndOutput) {
  // The indegrees are 1 for a and b and 2 for c, which gives the node rows their counts of 2 and
  // 1. An edge takes the mean of its two ends: a -> b gets 1, and the three edges that touch c get
  // 1.5, hence the rows "edge,1" with 1 and "edge,1.5" with 3.
  writeFile(file("small.dot"), "digraph { a -> b; b -> c; c -> a; a -> c }\n");
  // Files named for no format are read in the format their first bytes show.
  writeFile(file("graph.xml"), readFile(karate));
  // The comment in front checks that DOT is recognised although its keyword is not the first thing
  // in the file. Both nodes have degree 1, so the legend has a single row with a count of 2.
  writeFile(file("graph.txt"), "/* exported */\nstrict digraph { a -> b }\n");
  // Neither the name nor the text points to a format, so this one has to be refused.
  writeFile(file("notes.txt"), "a graph, in words\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // regular expressions, searched for
    // "^$" demands that nothing at all was written, so the rows that succeed also check that no
    // warning slipped out. Characters such as parentheses, dots and bars need a backslash where
    // they are meant literally.
    std::string err;
  } cases[] = {
      {{"plugins"}, 0, "Tintspread\tColoring\t1.0\t", "^$"},
      // The default plug-in directory named again is no error, and lists its plug-ins once.
      {{"--plugins", pluginDirectory, "plugins"},
       0,
       "^Palette\tColoring\t1.0\t[^\n]*\nTintspread\tColoring\t1.0\t[^\n]*\n$",
       "^$"},
      {{"describe", "Tintspread"},
       0,
       "parameters:\n  metric\n    type:      grv::DoubleProperty\n    default:   viewMetric\n"
       "    mandatory: yes; the default is used when none is given\n    direction: input\n"
       "    help:      Entry values to apply coloring on",
       "^$"},
      {{"describe", "Nothing"}, 2, "^$", "no plug-in named \"Nothing\""},
      {{},
       2,
       "^$",
       "^grivane: a subcommand is required: plugins, describe or apply \\(see --help\\)\n$"},
      {{"--version"}, 0, "^grivane 5\\.1\\.0\nGrivane framework 5\\.1\\.0\n$", "^$"},
      {{"apply", "Tintspread", "--measure", "degree", "--seed", "7"},
       0,
       "<graphml.*<key id=\"d[0-9]+\" for=\"node\" attr.name=\"viewColor\" attr.type=\"string\"",
       "^$"},
      {{"apply", "Tintspread", karate, "--measure", "degree", "--legend", "-"},
       0,
       "^kind,value,color,count\nnode,1,#[0-9a-f]{8},1\nnode,2,#[0-9a-f]{8},11\n",
       "^$"},
      {{"apply", "Tintspread", "small.dot", "--measure", "indegree", "--param", "edges=true",
        "--legend", "-"},
       0,
       "^kind,value,color,count\nnode,1,#[0-9a-f]{8},2\nnode,2,#[0-9a-f]{8},1\n"
       "edge,1,#[0-9a-f]{8},1\nedge,1.5,#[0-9a-f]{8},3\n$",
       "^$"},
      {{"apply", "Tintspread", karate, "--param", "metric=weight", "--param", "nodes=false",
        "--param", "edges=true", "--legend", "-"},
       0,
       "\nedge,1,#[0-9a-f]{8},[0-9]+\n",
       "^$"},
      {{"apply", "Tintspread", karate},
       1,
       "^$",
       "parameter \"metric\": the graph has no numeric property \"viewMetric\"; give --measure "
       "NAME \\(degree, indegree, .*, clustering\\) or --param metric=ATTRIBUTE \\(numeric "
       "attributes of nodes: none; numeric attributes of edges only: weight; text attributes: "
       "club; boolean attributes: none\\)"},
      {{"apply", "Tintspread", karate, "--param", "metric=name"},
       1,
       "^$",
       "--param metric=name: the graph has no numeric, text or boolean attribute \"name\"; "
       "numeric attributes of nodes: none; numeric attributes of edges only: weight; text "
       "attributes: club; boolean attributes: none"},
      {{"apply", "Tintspread", karate, "--measure", "degree", "--param", "metric=club"},
       2,
       "^$",
       "--measure degree and --param metric=club both choose the measure to colour by; give one "
       "of them"},
      {{"apply", "Tintspread", karate, "--measure", "degree", "--param", "colour=x"},
       2,
       "^$",
       "Tintspread has no parameter \"colour\"; its parameters: metric, colors, nodes, edges"},
      {{"apply", "Tintspread", karate, "--measure", "degree", "--param", "nodes=maybe"},
       2,
       "^$",
       "--param nodes=maybe: expected true, false, yes, no, 1 or 0"},
      {{"apply", "Tintspread", karate, "--measure", "degree", "--param", "colors=weight"},
       1,
       "^$",
       "the graph has no colour property \"weight\"; colour properties: viewColor"},
      {{"apply", "Tintspread", karate, "--measure", "degree", "--param", "nodes"},
       2,
       "^$",
       "--param nodes: expected NAME=VALUE"},
      {{"apply", "Tintspread", karate, "--measure", "indegree"},
       1,
       "^$",
       "the graph is undirected; use --measure degree"},
      {{"apply", "Tintspread", karate, "--measure", "no-such-measure"},
       2,
       "^$",
       "^grivane: --measure no-such-measure: expected one of degree, indegree, [a-z:, ]+\n$"},
      {{"apply", "Tintspread", karate, "--seed", "-1"},
       2,
       "^$",
       "^grivane: --seed -1: expected a whole number from 0 to 4294967295\n$"},
      {{"apply", "Tintspread", karate, "--seed", ""},
       2,
       "^$",
       "^grivane: --seed: the value is empty\n$"},
      {{"apply", "Tintspread", karate, "--seed", "99999999999"},
       2,
       "^$",
       "--seed 99999999999: expected"},
      {{"apply", "Tintspread", "--legend", ""},
       2,
       "^$",
       "^grivane: --legend: the value is empty\n$"},
      {{"apply", "Tintspread", karate, "--colour"},
       2,
       "^$",
       "^grivane: --colour: no such option\n$"},
      {{"apply"}, 2, "^$", "^grivane: NAME: required, but not given\n$"},
      {{"frob"},
       2,
       "^$",
       "^grivane: frob: no such subcommand; expected plugins, describe or apply\n$"},
      {{"apply", "Palette", karate, "--bins", "x"},
       2,
       "^$",
       "^grivane: --bins x: expected a number\n$"},
      {{"apply", "Palette", karate, "--binning", "y"},
       2,
       "^$",
       "^grivane: --binning y: expected quantile\\|equal\\|log\n$"},
      {{"--plugins"}, 2, "^$", "^grivane: --plugins: a value is required\n$"},
      {{"apply", "Tintspread", karate, "--seed", "1", "--seed", "3"},
       2,
       "^$",
       "^grivane: --seed: given more than once; give it once\n$"},
      {{"apply", "Tintspread", karate, "--measure", "degree", "--result", "club"},
       1,
       "^$",
       "--result club: the graph's attribute \"club\" holds text, not colours"},
      {{"apply", "Tintspread", karate, "--measure", "degree", "-o", "out.jpg"},
       2,
       "^$",
       "out.jpg: unknown output format; expected .graphml, .dot, .gv, .gexf, .gml, .net, .csv, "
       ".json, .cyjs, .svg, .png or .html"},
      {{"apply", "Tintspread", karate, "--from", "svg"},
       2,
       "^$",
       "^grivane: --from svg: expected one of graphml, dot, gexf, gml, net, csv, json, cyjs\n$"},
      {{"apply", "Tintspread", karate, "--to", "jpeg"},
       2,
       "^$",
       "^grivane: --to jpeg: expected one of graphml, dot, gexf, gml, net, csv, json, cyjs, svg, "
       "png, html\n$"},
      // A format named by --to is written whatever the output's name, here standard output.
      {{"apply", "Tintspread", karate, "--measure", "degree", "--to", "GEXF"},
       0,
       "^<\\?xml [^\n]*\n<gexf ",
       "^$"},
      {{"apply", "Tintspread", "graph.xml", "--measure", "degree", "--legend", "-"},
       0,
       "^kind,value,color,count\nnode,1,",
       "^$"},
      {{"apply", "Tintspread", "graph.txt", "--measure", "degree", "--legend", "-"},
       0,
       "^kind,value,color,count\nnode,1,#[0-9a-f]{8},2\n$",
       "^$"},
      // A file of no format known is a usage error, as an output of no format known is.
      {{"apply", "Tintspread", "notes.txt", "--measure", "degree"},
       2,
       "^$",
       "^grivane: notes.txt: unknown input format; expected .graphml, .dot, .gv, .gexf, .gml, "
       ".net, "
       ".csv, .json or .cyjs\n$"},
      // Standard input, here empty, is known by its first bytes alone.
      {{"apply", "Tintspread", "-", "--measure", "degree"},
       2,
       "^$",
       "^grivane: standard input: unknown input format; expected GraphML \\(.graphml\\), DOT "
       "\\(.dot, .gv\\), GEXF \\(.gexf\\), GML \\(.gml\\), Pajek \\(.net\\), CSV tables "
       "\\(.csv\\), JSON \\(node-link\\) \\(.json\\) or JSON \\(Cytoscape\\) \\(.cyjs\\)\n$"},
      {{"apply", "Paint", karate},
       2,
       "^$",
       "no plug-in named \"Paint\"; loaded plug-ins: .*Tintspread"},
      {{"--plugins", "no-such-directory", "plugins"},
       2,
       "^$",
       "^grivane: --plugins no-such-directory: No such file or directory\n$"},
  };
  for (const auto& expected : cases) {
    // The command line as typed, put into the failure messages to tell which row failed.
    std::string shown;
    for (const std::string& argument : expected.arguments) shown += " " + argument;
    const Outcome outcome = grivane(expected.arguments);
    // The checks are EXPECT and not ASSERT, so one bad row does not hide the rows after it. The
    // error output is shown with a wrong status because it usually holds the reason.
    EXPECT_EQ(outcome.status, expected.status) << "grivane" << shown << "\n" << outcome.err;
    EXPECT_THAT(outcome.out, ContainsRegex(expected.out)) << "grivane" << shown;
    EXPECT_THAT(outcome.err, ContainsRegex(expected.err)) << "grivane" << shown;
  }
}

// Reads the same graph once from standard input, where there is no file name to go by, and once by
// name. The legends must be identical, for GraphML and for DOT.
TEST_F(CommandLine, StandardInputIsReadInTheFormatItsFirstBytesShow) {
  writeFile(file("graph.dot"), "digraph { a -> b; a -> c }\n");
  for (const std::string& input : {karate, file("graph.dot")}) {
    // The words after the script become $0 and $1, so the paths need no quoting inside the script
    // and may hold spaces. exec replaces the shell with the command, whose exit status is then the
    // one seen here.
    const Outcome piped = run("/bin/sh", {"-c",
                                          "exec \"$0\" apply Tintspread - --measure degree "
                                          "--seed 3 --legend - < \"$1\"",
                                          GRIVANE_COMMAND, input});
    // Uses the same seed as the piped run; otherwise the colours could differ and the legends
    // could not be compared as text.
    const Outcome named = grivane(
        {"apply", "Tintspread", input, "--measure", "degree", "--seed", "3", "--legend", "-"});
    EXPECT_EQ(piped.status, 0) << input << "\n" << piped.err;
    EXPECT_EQ(piped.out, named.out) << input;
    // Checks that there is a legend at all, as two empty outputs would be equal too. Both graphs
    // have nodes of degree 1: in the DOT file they are b and c.
    EXPECT_THAT(piped.out, StartsWith("kind,value,color,count\nnode,1,")) << input;
  }
}

// Runs every bad input against five output formats. Each run must exit with 1 and print its one
// error, and must leave the earlier output as it was, no legend and no stray file.
TEST_F(CommandLine, BadInputGivesOneErrorAndLeavesTheOutputAlone) {
  const std::string keys =
      "<graphml>\n<key id=\"w\" for=\"node\" attr.name=\"w\" attr.type=\"double\"/>\n<graph>\n";
  writeFile(file("malformed.graphml"), keys + "<node id=\"a\">\n</graph>\n</graphml>\n");
  // In Latin-1 the byte 0xe9 is an accented e, but followed by a quote it is not valid UTF-8. It
  // comes after the 76 bytes of keys and 13 bytes of the node tag, which makes it byte 90, counted
  // from 1.
  writeFile(file("latin1.graphml"), keys + "<node id=\"caf\xe9\"/>\n</graph>\n</graphml>\n");
  std::string deep = keys + "<node id=\"a\"><data key=\"w\">";
  for (int level = 0; level < 100000; ++level) deep += "<b>";
  for (int level = 0; level < 100000; ++level) deep += "</b>";
  writeFile(file("deep.graphml"), deep + "</data></node>\n</graph>\n</graphml>\n");
  // The id is 2000 bytes long, twice what the row for this file allows with --max-value-bytes
  // 1000.
  writeFile(file("large.graphml"),
            keys + "<node id=\"" + std::string(2000, 'a') + "\"/>\n</graph>\n</graphml>\n");
  // Well-formed XML whose fault is in the data: the key "w" is declared as double.
  writeFile(file("text.graphml"),
            keys + "<node id=\"a\"><data key=\"w\">heavy</data></node>\n</graph>\n</graphml>\n");
  writeFile(file("malformed.dot"), "digraph {\n a -> \n}\n");
  writeFile(file("unreadable.graphml"), keys + "</graph></graphml>\n");
  // Mode 0 takes away read permission even from the owner. This does not hold back root, a case
  // dealt with below.
  chmod(file("unreadable.graphml").c_str(), 0);
  // Files of a GiB that cost no disk: zeros from the first byte, or after a first page that holds.
  const auto holed = [&](const std::string& name, const std::string& start) {
    // truncate lengthens the file to 1 GiB, and the part added reads as zeros. The ASSERT after it
    // leaves only this lambda, not the test.
    writeFile(file(name), start);
    ASSERT_EQ(truncate(file(name).c_str(), off_t(1) << 30), 0);
  };
  // With nothing written first, the very first byte is a zero, which XML does not allow.
  holed("zeros.graphml", "");
  // About 150 KB of correct nodes, so the reader finds nothing wrong at the start and has to go on
  // until memory runs out. That makes it differ from zeros.graphml, which is refused at byte 1.
  std::string nodes = keys;
  for (int node = 0; node < 8000; ++node) nodes += "<node id=\"n" + std::to_string(node) + "\"/>\n";
  holed("huge.graphml", nodes);
  holed("huge.dot", "digraph {\n");
  // Wrong at the first word, or in its second line, with more text than Graphviz reads at once
  // before the zeros.
  const std::string filler(1 << 16, ' ');
  // The braces without "graph" or "digraph" before them are wrong from the first character, so the
  // file can be refused under the memory limit, while huge.dot, whose beginning is correct, runs
  // out of memory.
  holed("wrong-start.dot", "{ a }\n" + filler + "\n");
  holed("wrong-line.dot", "digraph {\n a -> ;\n" + filler + "\n");
  // Root may read a file of mode 0, so no error could be expected there. The row for that file
  // then gets an empty message, which the loop takes as a sign to skip it.
  const bool root = geteuid() == 0;
  // Some 700 MB of address space, less than the GiB files need to be held, enough to refuse them
  // by their first bytes.
  constexpr unsigned long tight = 700000;
  // The messages begin with ^ and end with \n$, so a second line of errors would fail the row as
  // much as a wrong text.
  const struct {
    std::string input;
    std::string message;
    // Placed after the common arguments. The same deep file appears twice, once with the default
    // limit and once with a limit of 10, to show that the option moves it.
    std::vector<std::string> options;
    // Rows that leave this out run without a limit.
    unsigned long addressSpaceKiB = 0;  // run under `ulimit -v` when not 0
  } cases[] = {
      {"missing.graphml",
       "^grivane: missing.graphml: cannot open: No such file or directory\n$",
       {}},
      {"malformed.graphml", "^grivane: malformed.graphml:5:3: malformed XML: [^\n]+\n$", {}},
      {"latin1.graphml",
       "^grivane: latin1.graphml:4: byte 90 \\(0xe9\\) is not UTF-8 text or is a character XML "
       "does not allow\n$",
       {}},
      {"deep.graphml",
       "^grivane: deep.graphml:4: markup nested 257 levels deep, more than the limit of 256 "
       "\\(--max-depth\\)\n$",
       {}},
      {"deep.graphml",
       "^grivane: deep.graphml:4: markup nested 11 levels deep, more than the limit of 10 "
       "\\(--max-depth\\)\n$",
       {"--max-depth", "10"}},
      {"large.graphml",
       "^grivane: large.graphml:4: a value of 2000 bytes, more than the limit of 1000 "
       "\\(--max-value-bytes\\)\n$",
       {"--max-value-bytes", "1000"}},
      {"text.graphml",
       "^grivane: text.graphml:4: the value \"heavy\" of key \"w\" \\(w\\) is not a number\n$",
       {}},
      {"malformed.dot",
       "^grivane: malformed.dot: malformed DOT: syntax error in line 3 near '\\}'\n$",
       {}},
      {"unreadable.graphml",
       root ? std::string("") : "^grivane: unreadable.graphml: cannot open: Permission denied\n$",
       {}},
      {"zeros.graphml",
       "^grivane: zeros.graphml:1: byte 1 \\(0x00\\) is not UTF-8 text or is a character XML "
       "does not allow\n$",
       {},
       tight},
      {"huge.graphml", "^grivane: huge.graphml: not enough memory to read it\n$", {}, tight},
      {"huge.dot", "^grivane: huge.dot: not enough memory to read it\n$", {}, tight},
      {"wrong-start.dot",
       "^grivane: wrong-start.dot: malformed DOT: syntax error in line 1 near '\\{'\n$",
       {},
       tight},
      {"wrong-line.dot",
       "^grivane: wrong-line.dot: malformed DOT: syntax error in line 2 near ';'\n$",
       {}},
  };
  for (const char* output : {"out.graphml", "out.dot", "out.svg", "out.png", "out.html"}) {
    // Written once for each format and not again between the bad inputs, so damage done by one run
    // would still show in the runs after it.
    writeFile(file(output), "an earlier result");
    for (const auto& bad : cases) {
      // Skips the row that root cannot test, and the limited rows under AddressSanitizer, which
      // could not start within such a limit.
      if (bad.message.empty() || (bad.addressSpaceKiB != 0 && sanitized)) continue;
      // Asks for a legend too, so a failure has two files that it must not write.
      std::vector<std::string> arguments{"apply", "Tintspread", bad.input,  "--measure", "degree",
                                         "-o",    output,       "--legend", "legend.csv"};
      arguments.insert(arguments.end(), bad.options.begin(), bad.options.end());
      // Puts the shell's own arguments in front: the script, then the command as $0, leaving
      // everything from "apply" on for "$@". The limit set by ulimit is inherited by the command
      // through exec, and the test process stays without one.
      if (bad.addressSpaceKiB != 0)
        arguments.insert(
            arguments.begin(),
            {"-c", "ulimit -v " + std::to_string(bad.addressSpaceKiB) + "; exec \"$0\" \"$@\"",
             GRIVANE_COMMAND});
      const Outcome outcome =
          bad.addressSpaceKiB != 0 ? run("/bin/sh", arguments) : grivane(arguments);
      EXPECT_EQ(outcome.status, 1) << bad.input;
      EXPECT_THAT(outcome.err, ContainsRegex(bad.message)) << bad.input;
      // The error belongs on standard error alone; a script reading standard output must get
      // nothing.
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(readFile(file(output)), "an earlier result") << bad.input << " -> " << output;
      // access gives 0 for a file that exists, so any other result means that no legend was
      // written.
      EXPECT_NE(access(file("legend.csv").c_str(), F_OK), 0) << "no legend after a failure";
    }
  }
  // -A also lists names that begin with a dot, so hidden temporary files would show. The two
  // expected ones, .stdout and .stderr, hold the captured output of the runs; the rest are the
  // inputs and the five outputs made above. A file added to this test has to be added to the list
  // as well.
  const Outcome listing = run("/bin/ls", {"-A"});
  EXPECT_EQ(
      listing.out,
      ".stderr\n.stdout\ndeep.graphml\nhuge.dot\nhuge.graphml\nlarge.graphml\nlatin1.graphml\n"
      "malformed.dot\nmalformed.graphml\nout.dot\nout.graphml\nout.html\nout.png\nout.svg\n"
      "text.graphml\nunreadable.graphml\nwrong-line.dot\nwrong-start.dot\nzeros.graphml\n")
      << "no temporary file is left behind";
}

// Starts two separate processes, so nothing kept in memory can make the results agree; the seed
// has to.
TEST_F(CommandLine, TheSameSeedGivesTheSameColours) {
  const std::vector<std::string> arguments{
      "apply", "Tintspread", lesMiserables, "--measure", "degree", "--seed", "7", "--legend", "-"};
  const Outcome first = grivane(arguments);
  const Outcome second = grivane(arguments);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  // Two runs that wrote nothing would also be equal, so the header shows that a legend was really
  // compared.
  EXPECT_THAT(first.out, ::testing::StartsWith("kind,value,color,count\n"));
}

// NetworkX finds on every node the colour that the legend gives for the node's value.
TEST_F(CommandLine, NetworkXReadsTheColoursTheLegendGives) {
  // Two graphs of different size, since the counts in the legend are checked against the graph
  // itself.
  for (const std::string& input : {karate, lesMiserables}) {
    // Edges are coloured too, so the legend has rows of both kinds, and the same value may stand
    // in it once for nodes and once for edges.
    const Outcome applied =
        grivane({"apply", "Tintspread", input, "--measure", "degree", "-o", "coloured.graphml",
                 "--legend", "legend.csv", "--param", "edges=true"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    // The script looks up legend rows by kind and number, compares the colours, and counts the
    // elements again to compare with the count column. The equality of the two tables also catches
    // a legend row that no element uses. A colour is 9 characters long: "#" and two hex digits
    // each for red, green, blue and alpha.
    writeFile(
        file("check.py"),
        "import csv, networkx as nx\n"
        "g = nx.read_graphml('coloured.graphml')\n"
        "legend = {(r['kind'], float(r['value'])): r for r in csv.DictReader(open('legend.csv'))}\n"
        "counts = {}\n"
        "elements = [('node', d) for _, d in g.nodes(data=True)] + "
        "[('edge', d) for _, _, d in g.edges(data=True)]\n"
        "for kind, data in elements:\n"
        "    row = legend[(kind, data['viewMetric'])]\n"
        "    assert data['viewColor'] == row['color'], (kind, data, row)\n"
        "    counts[(kind, data['viewMetric'])] = counts.get((kind, data['viewMetric']), 0) + 1\n"
        "assert counts == {k: int(r['count']) for k, r in legend.items()}, counts\n"
        "assert all(len(d['viewColor']) == 9 for _, d in g.nodes(data=True))\n"
        "print(g.number_of_nodes(), g.number_of_edges())\n");
    const Outcome checked = run(GRIVANE_PYTHON3, {"check.py"});
    EXPECT_EQ(checked.status, 0) << input << "\n" << checked.err;
    // The printed totals of nodes and edges show that none were lost on the way through the
    // command.
    EXPECT_EQ(checked.out, input == karate ? "34 78\n" : "77 254\n");
  }
}

// Files written by hand in the form other tools write them: the command reads each as those tools
// do, says once what it was lenient about, and NetworkX reads what it wrote, with the colours in
// the fields the writing tool reads as well.
TEST_F(CommandLine, GraphMLOfOtherToolsIsColouredWhereTheyLook) {
  const std::string data = std::string(GRIVANE_TEST_DATA_DIR) + "/graphml/";
  // Comes before each case's own check. It loads the output twice: through NetworkX for the
  // attributes, and as plain XML for the drawing elements in the yWorks namespace, which are
  // compared with those attributes.
  const std::string common =
      "import networkx as nx, xml.etree.ElementTree as et\n"
      "g = nx.read_graphml('out.graphml')\n"
      "tree = et.parse('out.graphml')\n"
      "ns = {'g': 'http://graphml.graphdrawing.org/xmlns', 'y': "
      "'http://www.yworks.com/xml/graphml'}\n"
      "print(g.number_of_nodes(), g.number_of_edges())\n";
  // Each row has a file, the options to apply, the warning to expect, a piece of Python to run on
  // the result, and the node and edge totals it prints. For undeclared-node.graphml the total of 4
  // includes the two nodes added because edges name them.
  const struct {
    std::string file;
    std::vector<std::string> arguments;
    // Empty means that the run has to be silent, not that warnings are ignored. Where there is a
    // pattern, it covers the whole of standard error, so the notice may appear only once.
    std::string warnings;
    // The other tools keep colours in forms of their own. yEd's are compared without alpha and in
    // upper case, so "#56b4e9ff" has to appear as "#56B4E9"; Gephi's are three numbers r, g and b,
    // put together again as hex before the comparison.
    std::string check;
    std::string printed;
  } cases[] = {
      {"yed.graphml",
       {"--measure", "degree", "--param", "edges=true"},
       "",
       "for node in tree.getroot().iter('{%s}node' % ns['g']):\n"
       "    fill = node.find('.//y:Fill', ns).get('color')\n"
       "    assert fill == g.nodes[node.get('id')]['viewColor'][:7].upper(), fill\n"
       "for edge in tree.getroot().iter('{%s}edge' % ns['g']):\n"
       "    line = edge.find('.//y:LineStyle', ns).get('color')\n"
       "    assert line == g.edges[edge.get('source'), "
       "edge.get('target')]['viewColor'][:7].upper()\n"
       "labels = sorted(l.text for l in tree.getroot().iter('{%s}NodeLabel' % ns['y']))\n"
       "assert labels == ['hub', 'leaf', 'leaf & co'], labels\n"
       "assert len({g.nodes[n]['viewColor'] for n in g}) == 2\n",
       "3 2\n"},
      {"gephi.graphml",
       {"--measure", "degree"},
       "",
       "for n, d in g.nodes(data=True):\n"
       "    assert '#%02x%02x%02xff' % (d['r'], d['g'], d['b']) == d['viewColor'], d\n"
       "assert g.nodes['2']['label'] == 'Valjean' and g.edges['2', '0']['weight'] == 8.0\n",
       "3 2\n"},
      {"undeclared-node.graphml",
       {"--measure", "degree"},
       "^grivane: warning: undeclared-node.graphml: line 9: edges name nodes that the file does "
       "not declare: they are added as nodes \\(2 nodes, first \"c\"\\)\n$",
       "assert sorted(g) == ['a', 'b', 'c', 'd'] and g.edges['b', 'c']['weight'] == 2.0\n"
       "assert g.nodes['b']['viewColor'] == g.nodes['c']['viewColor']\n",
       "4 3\n"},
      {"shared-key.graphml",
       {"--param", "metric=score"},
       "^grivane: warning: shared-key.graphml: line 10: keys are used on another kind of element "
       "than they are declared for: accepted there \\(1 key, first \"d4\" for node on an "
       "edge\\)\n$",
       "assert g.edges['a', 'b']['description'] == 'a to b'\n"
       "assert g.nodes['b']['viewColor'] == g.nodes['c']['viewColor'] != "
       "g.nodes['a']['viewColor']\n",
       "3 2\n"},
      {"nested.graphml",
       {"--measure", "degree"},
       "^grivane: warning: nested.graphml: line 7: nested graphs are flattened: their nodes and "
       "edges join the top graph, their own data are dropped \\(1 graph, first in node "
       "\"n1\"\\)\n$",
       "assert sorted(g.edges) == [('n0', 'n1::n0'), ('n1::n0', 'n1::n1')], list(g.edges)\n",
       "4 2\n"},
  };
  for (const auto& tool : cases) {
    // Copied so that the command can be given a bare name, which is how the warnings then quote
    // it.
    writeFile(file(tool.file), readFile(data + tool.file));
    std::vector<std::string> arguments{"apply", "Tintspread", tool.file, "-o", "out.graphml"};
    arguments.insert(arguments.end(), tool.arguments.begin(), tool.arguments.end());
    const Outcome applied = grivane(arguments);
    // Fatal, because the script would otherwise read an out.graphml left by the tool before.
    ASSERT_EQ(applied.status, 0) << tool.file << "\n" << applied.err;
    if (tool.warnings.empty())
      EXPECT_EQ(applied.err, "") << tool.file;
    else
      EXPECT_THAT(applied.err, ContainsRegex(tool.warnings)) << tool.file;
    writeFile(file("check.py"), common + tool.check);
    const Outcome checked = run(GRIVANE_PYTHON3, {"check.py"});
    EXPECT_EQ(checked.status, 0) << tool.file << "\n" << checked.err;
    EXPECT_EQ(checked.out, tool.printed) << tool.file;
  }
}

// Writes DOT under both of its extensions and two kinds of picture, then has Graphviz itself read
// the DOT back.
TEST_F(CommandLine, GraphvizAcceptsTheDotAndThePicturesAreWritten) {
  for (const char* output : {"out.dot", "out.gv", "out.svg", "out.png"}) {
    const Outcome applied =
        grivane({"apply", "Tintspread", karate, "--measure", "degree", "-o", output});
    ASSERT_EQ(applied.status, 0) << output << ": " << applied.err;
  }
  for (const char* dot : {"out.dot", "out.gv"}) {
    // -Tcanon makes Graphviz parse the file and print it again in its canonical form without
    // computing a layout, so this tests the syntax and the attributes quickly.
    const Outcome laidOut = run(GRIVANE_DOT, {"-Tcanon", dot});
    EXPECT_EQ(laidOut.status, 0) << laidOut.err;
    // Graphviz may complain and still exit with 0, so its error output has to be empty as well.
    EXPECT_EQ(laidOut.err, "");
    EXPECT_THAT(laidOut.out, ::testing::HasSubstr("style=filled"));
    // Eight hex digits: the alpha part must survive next to red, green and blue.
    EXPECT_THAT(laidOut.out, ContainsRegex("fillcolor=\"#[0-9a-f]{8}\""));
  }
  const std::string svg = readFile(file("out.svg"));
  EXPECT_THAT(svg, ::testing::HasSubstr("<svg"));
  EXPECT_THAT(svg, ::testing::HasSubstr(">degree</text>")) << "the legend is drawn";
  // The eight bytes that every PNG file starts with. This shows that a PNG was written, not what
  // it shows.
  EXPECT_EQ(readFile(file("out.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace

namespace {

// Splits text at its line ends. A newline at the very end adds no empty line: "a\nb\n" gives two
// entries, so the size of the result is the number of rows.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

}  // namespace

// Les Misérables by community: one legend row per community, counted as NetworkX counts the
// communities written into the graph, in Palette's first colours; the same seed, the same rows.
TEST_F(CommandLine, PaletteColoursCommunitiesAsTheGraphHoldsThem) {
  // The seed is fixed because the test runs these same arguments twice and expects the same
  // legend.
  const std::vector<std::string> arguments{"apply",       "Palette",  lesMiserables, "--measure",
                                           "community",   "--seed",   "1",           "-o",
                                           "les.graphml", "--legend", "legend.csv"};
  ASSERT_EQ(grivane(arguments).status, 0);
  // Kept in memory, since the second run below writes over legend.csv.
  const std::string legend = readFile(file("legend.csv"));
  // The script checks that communities are numbered from 0 without gaps, that the legend's counts
  // equal the sizes found in the graph, and that every node has the colour of its community. It
  // prints the number of communities for the check after it.
  writeFile(file("check.py"),
            "import collections, csv, networkx as nx\n"
            "g = nx.read_graphml('les.graphml')\n"
            "rows = list(csv.DictReader(open('legend.csv')))\n"
            "sizes = collections.Counter(d['viewMetric'] for _, d in g.nodes(data=True))\n"
            "assert [int(r['value']) for r in rows] == list(range(len(sizes))), rows\n"
            "assert {float(r['value']): int(r['count']) for r in rows} == sizes, sizes\n"
            "colour = {float(r['value']): r['color'] for r in rows}\n"
            "assert all(d['viewColor'] == colour[d['viewMetric']] for _, d in g.nodes(data=True))\n"
            "print(len(rows))\n");
  const Outcome checked = run(GRIVANE_PYTHON3, {"check.py"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  // std::stoi throws on empty text, so a script that printed nothing counts as 0 and fails here in
  // the ordinary way.
  EXPECT_GE(std::stoi(checked.out.empty() ? "0" : checked.out), 4);
  // Communities 0 and 1 have to get the first two colours of Palette's default list, in that
  // order.
  EXPECT_THAT(legend, ContainsRegex("^kind,value,color,count\nnode,0,#e69f00ff,[0-9]+\n"
                                    "node,1,#56b4e9ff,[0-9]+\n"));
  ASSERT_EQ(grivane(arguments).status, 0);
  EXPECT_EQ(readFile(file("legend.csv")), legend);
}

// Classes and categories reach the legend and the picture as people read them; the written
// graph keeps its own attributes and nothing of the command's working values.
TEST_F(CommandLine, LegendShowsClassesCategoriesAndGradients) {
  // Standard output carries the legend alone, because the picture goes to a file.
  const Outcome binned = grivane({"apply", "Palette", lesMiserables, "--measure", "betweenness",
                                  "--bins", "5", "--legend", "-", "-o", "binned.svg"});
  ASSERT_EQ(binned.status, 0) << binned.err;
  const std::vector<std::string> rows = lines(binned.out);
  // Five classes and the header line. It is fatal because the loop below reads the rows one by
  // one.
  ASSERT_EQ(rows.size(), 6u) << binned.out;
  int total = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // A range contains a comma, so the CSV field has to be quoted. The set "[])]" in the pattern
    // accepts either closing sign: ")" for the inner classes and "]" for the last.
    EXPECT_THAT(rows[i], ContainsRegex("^node,\"\\[[0-9.e+]+, [0-9.e+]+[])]\",#[0-9a-f]{8},"
                                       "[0-9]+$"));
    // The count stands after the last comma. Searching from the end passes over the comma inside
    // the label.
    total += std::stoi(rows[i].substr(rows[i].rfind(',') + 1));
  }
  // All 77 nodes have to be counted, so none fell between two classes or into a missing group.
  EXPECT_EQ(total, 77);
  const std::string binnedPicture = readFile(file("binned.svg"));
  // The picture's heading also says which edge attribute weighed the measure, as it was used here
  // without being asked for.
  EXPECT_THAT(binnedPicture, ::testing::HasSubstr(">betweenness weighted by weight</text>"));
  EXPECT_THAT(binnedPicture, ::testing::HasSubstr(">[0, 0.5)</text>"));

  // Text can be given as the metric: the values become categories, and the legend shows the text
  // in place of the numbers used inside.
  const Outcome club = grivane(
      {"apply", "Palette", karate, "--param", "metric=club", "-o", "club.svg", "--legend", "-"});
  ASSERT_EQ(club.status, 0) << club.err;
  // Compared as a whole and not by pattern. The two clubs have 17 members each, which accounts for
  // all 34 nodes.
  EXPECT_EQ(club.out,
            "kind,value,color,count\nnode,Mr. Hi,#e69f00ff,17\nnode,Officer,#56b4e9ff,17\n");
  const std::string svg = readFile(file("club.svg"));
  EXPECT_THAT(svg, ::testing::HasSubstr(">club</text>"));
  EXPECT_THAT(svg, ::testing::HasSubstr(">Mr. Hi</text>"));
  ASSERT_EQ(
      grivane({"apply", "Palette", karate, "--param", "metric=club", "-o", "club.graphml"}).status,
      0);
  const std::string graphml = readFile(file("club.graphml"));
  // The node attribute still holds its text after the run, not the ordinal it was coloured by.
  EXPECT_THAT(graphml, ::testing::HasSubstr("<data key=\"d1\">Mr. Hi</data>"));
  EXPECT_THAT(graphml, ::testing::Not(::testing::HasSubstr("grivane")));

  // A colour map over a continuous measure, without classes. With --weight none the heading has to
  // read "pagerank" alone, with no weight named after it.
  const Outcome mapped = grivane({"apply", "Palette", karate, "--measure", "pagerank", "--weight",
                                  "none", "--param", "palette=viridis", "-o", "pagerank.svg"});
  ASSERT_EQ(mapped.status, 0) << mapped.err;
  const std::string gradient = readFile(file("pagerank.svg"));
  // A continuous scale is drawn as one gradient bar with ticks, where classes and categories have
  // a row each.
  EXPECT_THAT(gradient, ::testing::HasSubstr("linearGradient"));
  EXPECT_THAT(gradient, ::testing::HasSubstr(">pagerank</text>"));
  EXPECT_THAT(gradient, ::testing::HasSubstr(">0.00956</text>")) << "the lowest tick, rounded";
  EXPECT_THAT(gradient, ContainsRegex("fill=\"white\">11</text>"))
      << "the label of the darkest node is white";
}

// A computed measure is written on the edges only when the run colours them.
TEST_F(CommandLine, MeasuresGoToEdgesOnlyWhenEdgesAreColoured) {
  // Runs the same command with and without edge colouring, writing over one file.
  for (const bool edges : {false, true}) {
    std::vector<std::string> arguments{"apply",  "Palette", karate,          "--measure",
                                       "degree", "-o",      "degree.graphml"};
    if (edges) arguments.insert(arguments.end(), {"--param", "edges=true"});
    const Outcome outcome = grivane(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Both sides are truth values: whether the file declares viewMetric as an attribute of edges,
    // and whether edges were coloured. They have to agree, so the test fails on an attribute that
    // is missing as well as on one too many.
    EXPECT_EQ(readFile(file("degree.graphml")).find("for=\"edge\" attr.name=\"viewMetric\"") !=
                  std::string::npos,
              edges);
  }
}

// Nearly all rows are refusals with one line that names the option concerned. The last two
// succeed: one warns that every node is coloured as missing, and the other shows that nodes and
// edges get classes of their own. Two equal widths over the edges' 1.66 to 71.4 meet at about
// 36.5, and the counts 71 and 7 add up to the 78 edges.
TEST_F(CommandLine, ClassesAndMeasuresRefuseWithOneLine) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--measure", "betweenness", "--bins", "0"},
       1,
       "^$",
       "^grivane: --bins 0: expected a number of classes of 1 or more \\(betweenness weighted "
       "by weight on the nodes\\)\n$"},
      {{"--measure", "betweenness", "--bins", "3", "--binning", "log"},
       1,
       "^$",
       "^grivane: --binning log: the values must be above 0, and the lowest is 0; use --binning "
       "quantile or equal \\(betweenness weighted by weight on the nodes\\)\n$"},
      {{"--param", "metric=club", "--bins", "3"},
       1,
       "^$",
       "^grivane: --bins 3: \"club\" holds text, whose values are classes already\n$"},
      {{"--measure", "coreness", "--param", "edges=true"},
       1,
       "^$",
       "^grivane: --measure coreness gives the edges no value; colour the nodes alone, or "
       "choose degree, indegree, outdegree, component, component:strong or betweenness\n$"},
      {{"--measure", "pagerank", "--weight", "club"},
       1,
       "^$",
       "^grivane: --weight club: the graph's edges have no numeric attribute \"club\"\n$"},
      {{"--weight", "weight"},
       2,
       "^$",
       "^grivane: --weight weight: weighs the edges in a --measure; give one\n$"},
      {{"--measure", "degree", "--weight", "weight"},
       1,
       "^$",
       "^grivane: --weight weight: --measure degree takes no weights\n$"},
      {{"--param", "metric=weight", "--legend", "-"},
       0,
       "^kind,value,color,count\nnode,missing,#c8c8c8ff,34\n$",
       "^grivane: warning: the measure \"weight\" has values on edges only: the nodes are all "
       "coloured as missing\n$"},
      {{"--measure", "betweenness", "--weight", "none", "--param", "edges=true", "--bins", "2",
        "--binning", "equal", "--legend", "-"},
       0,
       "^kind,value,color,count\nnode,\"\\[0, 115\\)\",#e69f00ff,32\nnode,\"\\[115, 232\\]\","
       "#56b4e9ff,2\nedge,\"\\[1.66, 36.5\\)\",#e69f00ff,71\nedge,\"\\[36.5, 71.4\\]\",#56b4e9ff,"
       "7\n$",
       "^$"},
  };
  for (const auto& expected : cases) {
    // What the rows have in common, so the table holds only the options that differ.
    std::vector<std::string> arguments{"apply", "Palette", karate};
    arguments.insert(arguments.end(), expected.arguments.begin(), expected.arguments.end());
    std::string shown;
    for (const std::string& argument : arguments) shown += " " + argument;
    const Outcome outcome = grivane(arguments);
    EXPECT_EQ(outcome.status, expected.status) << "grivane" << shown << "\n" << outcome.err;
    EXPECT_THAT(outcome.out, ContainsRegex(expected.out)) << "grivane" << shown;
    EXPECT_THAT(outcome.err, ContainsRegex(expected.err)) << "grivane" << shown;
  }
}

// The radius of node `id`'s ellipse in an SVG picture Graphviz drew; 0 when it has none.
double drawnRadius(const std::string& svg, const std::string& id) {
  // Graphviz writes a node's name in a title element before its shape, so the first rx after that
  // title is taken as the node's radius.
  const std::size_t title = svg.find("<title>" + id + "</title>");
  const std::size_t radius = svg.find(" rx=\"", title);
  // The 5 skips the characters of ` rx="`; strtod then reads the number and stops at the closing
  // quote.
  return title == std::string::npos || radius == std::string::npos
             ? 0
             : std::strtod(svg.c_str() + radius + 5, nullptr);
}

// The font sizes of the size legend's discs, in the order drawn.
std::vector<double> legendDiscSizes(const std::string& svg) {
  std::vector<double> sizes;
  // Finds each disc by its text, the character U+25CF, a black circle. The search goes on one
  // position after the last find, or it would find the same disc again.
  for (std::size_t disc = svg.find(">\u25cf</text>"); disc != std::string::npos;
       disc = svg.find(">\u25cf</text>", disc + 1)) {
    // The size is an attribute of the tag that opens before the disc, so the search runs backwards
    // to the nearest one.
    const std::size_t size = svg.rfind(" font-size=\"", disc);
    // The 12 skips the characters of ` font-size="`.
    sizes.push_back(std::strtod(svg.c_str() + size + 12, nullptr));
  }
  return sizes;
}

TEST_F(CommandLine, SizeScalesThePicturesNodesByTheirValue) {
  // In karate, node 33 has the highest degree (17), node 11 the lowest (1).
  const Outcome sized = grivane(
      {"apply", "Palette", karate, "--measure", "degree", "--size", "degree", "-o", "sized.svg"});
  ASSERT_EQ(sized.status, 0) << sized.err;
  const std::string svg = readFile(file("sized.svg"));
  const double smallest = drawnRadius(svg, "11");
  // Has to be above 0 before it is used as a divisor; drawnRadius gives 0 for a node it does not
  // find.
  ASSERT_GT(smallest, 0);
  // Radii grow in a straight line from 1 at the lowest value to 4 times that at the highest. The
  // tolerance leaves room for rounding in the picture.
  EXPECT_NEAR(drawnRadius(svg, "33") / smallest, 4.0, 0.2);
  // Node 0 has degree 16, which is 15 of the 16 steps from 1 to 17, so its radius is 1 + 3 * 15 /
  // 16, or about 3.81 times the smallest. This rules out a scale that is right at its two ends
  // alone.
  EXPECT_NEAR(drawnRadius(svg, "0") / smallest, 1.0 + 3.0 * 15 / 16, 0.2);
  // The legend says what the sizes stand for: discs of the lowest, middle and highest degree.
  EXPECT_THAT(svg, ContainsRegex(">Size: degree</text>(.|\n)*>1</text>(.|\n)*>9</"
                                 "text>(.|\n)*>17</text>"));
  // Each disc is as wide as a node of its value: the black circle spans 0.765 em of its face.
  const std::vector<double> discs = legendDiscSizes(svg);
  // Fatal, since the discs are read by index below.
  ASSERT_EQ(discs.size(), 3u);
  // The legend's discs are compared by width, so the radii are doubled.
  const double lowest = 2 * smallest;
  const double highest = 2 * drawnRadius(svg, "33");
  // The middle disc stands for degree 9, halfway from 1 to 17. As the scale is a straight line,
  // its width is the mean of the other two.
  for (const auto& [font, diameter] :
       {std::pair{discs[0], lowest}, std::pair{discs[1], (lowest + highest) / 2},
        std::pair{discs[2], highest}})
    EXPECT_NEAR(font * 0.765, diameter, 0.03 * diameter);

  // A measure that only sizes the nodes is computed for that and written nowhere.
  const Outcome graphml = grivane({"apply", "Palette", karate, "--measure", "degree", "--size",
                                   "betweenness", "-o", "sized.graphml"});
  ASSERT_EQ(graphml.status, 0) << graphml.err;
  // The same run without --size, as the reference for the comparison.
  const Outcome plain =
      grivane({"apply", "Palette", karate, "--measure", "degree", "-o", "plain.graphml"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Equal byte for byte, so the sizing measure leaves no attribute and does not change the colours
  // either.
  EXPECT_EQ(readFile(file("sized.graphml")), readFile(file("plain.graphml")));
}

// A GraphML ring of `nodes` nodes, each joined to the next.
void writeRing(const std::string& path, int nodes) {
  std::ofstream ring(path);
  ring << "<graphml><graph edgedefault=\"undirected\">";
  for (int n = 0; n < nodes; ++n) ring << "<node id=\"" << n << "\"/>";
  // The remainder joins the last node back to node 0: with 10,000 nodes, 9999 is joined to 0. This
  // gives as many edges as nodes, and degree 2 everywhere.
  for (int n = 0; n < nodes; ++n)
    ring << "<edge source=\"" << n << "\" target=\"" << (n + 1) % nodes << "\"/>";
  ring << "</graph></graphml>";
}

// Checks the edges by counting them in the SVG, once all together and once those that are faint,
// and expects both counts to be 10,000.
TEST_F(CommandLine, PicturesOfTenThousandNodesAreDrawnAtTheCommandsLayout) {
  // A ring of exactly 10,000 nodes: from that size on, the picture takes the command's layout
  // and draws every edge faint enough for the clusters to show through, where the smaller
  // pictures' edges are half opaque.
  constexpr int nodes = 10000;
  writeRing(file("ring.graphml"), nodes);
  const Outcome drawn = grivane(
      {"apply", "Tintspread", file("ring.graphml"), "--measure", "degree", "-o", "ring.svg"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const std::string svg = readFile(file("ring.svg"));
  std::size_t edges = 0;
  std::size_t faint = 0;
  // Walks through the paths without a fill, which are the edges in this picture.
  for (std::size_t at = svg.find("<path fill=\"none\""); at != std::string::npos;
       at = svg.find("<path fill=\"none\"", at + 1)) {
    ++edges;
    const std::size_t opacity = svg.find("stroke-opacity=\"", at);
    // The opacity counts only if it stands before the end of the same tag; otherwise it belongs to
    // a later element. If there is none, find gives npos, the largest value, and the comparison is
    // false. The 16 skips `stroke-opacity="`.
    faint += opacity < svg.find('>', at) && std::strtod(svg.c_str() + opacity + 16, nullptr) < 0.2;
  }
  // Comes before the check of faint edges because two counts of 0 would be equal as well.
  EXPECT_EQ(edges, std::size_t(nodes));
  EXPECT_EQ(faint, edges);
}

// Tells the two layouts apart by how many different x positions the nodes have: few in a grid,
// many when they are spread freely.
TEST_F(CommandLine, TheViewOfALargeGraphTakesTheLayoutNamedForIt) {
  // A ring of 2,500 nodes, beyond the size the view lays out with Graphviz by itself: with
  // --layout osage its nodes stand in the columns of osage's grid.
  constexpr int nodes = 2500;
  writeRing(file("ring.graphml"), nodes);
  // Writes the page with the given layout options and returns the number of distinct x positions
  // found in it.
  const auto columnsOfTheView = [&](const std::vector<std::string>& layout) {
    std::vector<std::string> arguments{"apply",  "Tintspread", file("ring.graphml"), "--measure",
                                       "degree", "-o",         "ring.html"};
    arguments.insert(arguments.end(), layout.begin(), layout.end());
    const Outcome viewed = grivane(arguments);
    EXPECT_EQ(viewed.status, 0) << viewed.err;
    const std::string page = readFile(file("ring.html"));
    // The positions are one flat list of numbers, x and y in turn. The 13 skips the key and its
    // opening bracket, and the list ends at the next closing bracket.
    const std::size_t start = page.find("\"positions\":[");
    if (start == std::string::npos) return std::size_t(0);
    std::istringstream numbers(page.substr(start + 13, page.find(']', start) - start - 13));
    // Kept as text, so two nodes share a column only if their x is written exactly alike, with no
    // rounding here.
    std::set<std::string> columns;
    std::size_t count = 0;
    for (std::string number; std::getline(numbers, number, ',');)
      if (count++ % 2 == 0) columns.insert(number);
    // Two numbers for each node, 5000 in all; a shorter list would make the number of columns
    // meaningless.
    EXPECT_EQ(count, std::size_t(2 * nodes));
    return columns.size();
  };
  // A square grid of 2,500 nodes has about 50 columns, so 100 leaves room for a grid that is wider
  // than it is high.
  EXPECT_LE(columnsOfTheView({"--layout", "osage"}), std::size_t(100));
  EXPECT_GT(columnsOfTheView({}), std::size_t(1000)) << "the command's own layout";
}

// Three names that cannot size nodes, each refused for its own reason: unknown, text, and an
// attribute of edges. Where the name is unknown, the message goes on to list what could be given.
TEST_F(CommandLine, SizeRefusesWhatCannotSizeNodesNamingIt) {
  const struct {
    std::string size;
    std::string err;
  } cases[] = {
      {"nosuch",
       "^grivane: --size nosuch: the nodes have no attribute \"nosuch\" and no measure has that "
       "name; numeric node attributes: none; measures: degree, "},
      {"club", "^grivane: --size club: the node attribute \"club\" holds text, not numbers\n$"},
      {"weight",
       "^grivane: --size weight: \"weight\" is an attribute of the edges; --size sizes the nodes "
       "by a node attribute or a measure\n$"},
  };
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the first command runs.
  std::ofstream(file("kept.svg")) << "kept";
  for (const auto& expected : cases) {
    const Outcome outcome = grivane({"apply", "Palette", karate, "--measure", "degree", "--size",
                                     expected.size, "-o", "kept.svg"});
    EXPECT_EQ(outcome.status, 1) << expected.size;
    EXPECT_THAT(outcome.err, ContainsRegex(expected.err)) << expected.size;
  }
  // Checked once after all the rows, as no run may have touched the file and nothing writes it
  // again in between.
  EXPECT_EQ(readFile(file("kept.svg")), "kept");
}

// Whatever options apply takes for Tintspread, it takes for Palette: the command finds the
// measure and the colours by the types the plug-in declares.
TEST_F(CommandLine, PaletteTakesWhatTintspreadTakes) {
  // Nodes and edges both have a number w and a colour c, so the options can choose either kind of
  // element and still find values.
  writeFile(
      file("coloured.dot"),
      "graph { a [w=1, c=\"#ff0000\"]; b [w=2, c=\"#00ff00\"]; a -- b [w=3, c=\"#0000ff\"] }\n");
  // Covers a computed measure, then attributes of the file as metric and as colours, then edges
  // alone with a result under another name, a seed and a legend.
  const std::vector<std::vector<std::string>> optionSets{
      {"--measure", "degree", "-o", "out.svg"},
      {"--param", "metric=w", "--param", "colors=c", "--param", "edges=true", "-o", "out.dot"},
      {"--param", "metric=w", "--param", "nodes=false", "--param", "edges=true", "--result",
       "paint", "--seed", "3", "--legend", "legend.csv", "-o", "out.graphml"},
  };
  // Palette comes last on purpose of the checks after the loop: both plug-ins write the same
  // files, so what remains is Palette's.
  for (const std::string plugin : {"Tintspread", "Palette"})
    for (const std::vector<std::string>& options : optionSets) {
      std::vector<std::string> arguments{"apply", plugin, "coloured.dot"};
      arguments.insert(arguments.end(), options.begin(), options.end());
      const Outcome outcome = grivane(arguments);
      EXPECT_EQ(outcome.status, 0) << plugin << " " << options[1] << "\n" << outcome.err;
    }
  // The name given with --result is the attribute's name in the written file.
  EXPECT_THAT(readFile(file("out.graphml")), ::testing::HasSubstr("attr.name=\"paint\""));
  // The graph's one edge has w=3, so there is a single edge row with a count of 1.
  EXPECT_THAT(readFile(file("legend.csv")), ::testing::HasSubstr("edge,3,#e69f00ff,1"))
      << "Palette's first colour";
}
