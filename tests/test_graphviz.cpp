// The graphviz wing through the command: DOT files as Graphviz's documentation describes them
// read faithfully and read back by Graphviz's dot; pictures drawn in a child process whose crash
// is contained; local files kept out of pictures unless allowed; limits on hostile input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "CommandProcess.h"
#include "TestFiles.h"

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class GraphvizFiles : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on with an empty
  // directory path.
  void SetUp() override { ASSERT_FALSE(directory.path.empty()); }
  std::string file(const std::string& name) const { return directory.file(name); }
  Outcome grivane(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {}) const {
    // The command runs inside the directory, so tests pass bare file names, and the messages they
    // compare show those names without a path. The environment entries have the form NAME=value.
    return runProcess(GRIVANE_COMMAND, arguments, directory.path, "", environment);
  }
  Outcome run(const std::string& program, const std::vector<std::string>& arguments) const {
    return runProcess(program, arguments, directory.path);
  }
  // The names in the directory but the captured output, sorted, one a line.
  std::string listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path)) {
      const std::string name = entry.path().filename().string();
      if (name != ".stdout" && name != ".stderr") names.push_back(name);
    }
    // The iterator gives entries in no specified order. Sorting makes the result comparable with a
    // fixed string.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + "\n";
    return joined;
  }

  // GoogleTest builds a new fixture object for each test, so files with the same name in two tests
  // do not meet.
  TemporaryDirectory directory;
};

// The seed is pinned so that two runs on one graph give the same colours.
std::vector<std::string> applyTo(const std::string& input, const std::string& output) {
  // The result is a plain list to which tests append options such as --max-depth, or which they
  // put behind --plugins.
  return {"apply", "Tintspread", input, "--measure", "degree", "--seed", "1", "-o", output};
}

// There are two subgraphs, the named cluster and the nameless one with rank=same, which is where
// the warning of the GraphML test gets its 2 and 1. The box shape is a default set inside the
// cluster and must not leak out of it.
const char clusterFile[] =
    "digraph G {\n"
    "  subgraph cluster_a { label=\"Cluster A\"; color=blue; node [shape=box]; a1 -> a2; }\n"
    "  { rank=same; b1; b2 }\n"
    "  a1 -> b1;\n"
    "}\n";

TEST_F(GraphvizFiles, DotComesBackAsGraphvizReadIt) {
  // The byte E9 is é in Latin-1 and is not valid UTF-8 on its own here. The charset attribute is
  // what lets the file be read.
  writeFile(file("latin1.gv"), "graph G {\n  charset=latin1;\n  a [label=\"caf\xe9\"];\n}\n");
  writeFile(file("cluster.gv"), clusterFile);
  // Node a has an empty label and c has none. Graphviz shows the name where no label is given, so
  // the two must not be treated alike.
  writeFile(file("empty.gv"), "digraph { a [label=\"\"]; c; a -> c }\n");
  // A backslash before a line end, before a quote or last stays in an HTML name; in a quoted one
  // it would join the lines or take the closing quote.
  writeFile(file("joined.gv"),
            "digraph { note=<g\\\"h>; <a\\\nb> -> c; <d\\\"e> -> c; <f\\> -> c [w=<i\\>] }\n");
  // The same for an attribute's name: a graph attribute named "n\".
  writeFile(file("named.gv"), "digraph { <n\\> = \"x\"; a -> b }\n");

  ASSERT_EQ(grivane(applyTo("latin1.gv", "latin1.out.gv")).status, 0);
  const Outcome latin1 = run(GRIVANE_DOT, {"-Tcanon", "latin1.out.gv"});
  EXPECT_EQ(latin1.status, 0) << latin1.err;
  EXPECT_THAT(latin1.out, HasSubstr("label=caf\xc3\xa9")) << "Latin-1 text arrives as UTF-8";
  // The charset must change together with the text. If latin1 stayed, dot would take the two UTF-8
  // bytes of é for two characters.
  EXPECT_THAT(latin1.out, HasSubstr("charset=\"UTF-8\""));
  ASSERT_EQ(grivane(applyTo("latin1.gv", "latin1.graphml")).status, 0);
  const Outcome networkx =
      run(GRIVANE_PYTHON3, {"-c",
                            "import networkx as nx\n"
                            "print(nx.read_graphml('latin1.graphml').nodes['a']['label'])"});
  EXPECT_EQ(networkx.out, "caf\xc3\xa9\n") << networkx.err;

  ASSERT_EQ(grivane(applyTo("cluster.gv", "cluster.out.gv")).status, 0);
  const Outcome cluster = run(GRIVANE_DOT, {"-Tcanon", "cluster.out.gv"});
  EXPECT_EQ(cluster.status, 0) << cluster.err;
  // The tabs and line breaks are those of dot's canonical output, not of the command's own file.
  EXPECT_THAT(cluster.out, ContainsRegex("subgraph cluster_a \\{\n\t\tgraph \\[color=blue,\n"
                                         "\t\t\tlabel=\"Cluster A\""));
  // As [^}]* cannot pass a closing brace, the default shape has to stand inside the cluster's own
  // block.
  EXPECT_THAT(cluster.out, ContainsRegex("subgraph cluster_a \\{[^}]*node \\[shape=box\\]"));
  // The nameless subgraph must keep its attribute and hold both b1 and b2 in one block, or the
  // nodes would lose their common rank.
  EXPECT_THAT(cluster.out, ContainsRegex("\\{\n\t\tgraph \\[rank=same\\];\n\t\tb1[^}]*b2"));
  // Once read and written, the file stays as it is.
  ASSERT_EQ(grivane(applyTo("cluster.out.gv", "cluster.again.gv")).status, 0);
  // The second pass takes the first pass's output as input, with the same seed. A writer that
  // added defaults or changed quoting each time would make the files differ.
  EXPECT_EQ(readFile(file("cluster.again.gv")), readFile(file("cluster.out.gv")));

  ASSERT_EQ(grivane(applyTo("joined.gv", "joined.out.gv")).status, 0);
  // In C++ notation this is a backslash followed by a real line break. The angle brackets must
  // survive, since in quotes the pair would vanish and the name become ab.
  EXPECT_THAT(readFile(file("joined.out.gv")), HasSubstr("<a\\\nb>"));
  EXPECT_THAT(readFile(file("joined.out.gv")), HasSubstr("<d\\\"e>"));
  EXPECT_THAT(readFile(file("joined.out.gv")), HasSubstr("<f\\>"));
  EXPECT_THAT(readFile(file("joined.out.gv")), HasSubstr("note=<g\\\"h>"));
  EXPECT_THAT(readFile(file("joined.out.gv")), HasSubstr("w=<i\\>"));
  ASSERT_EQ(grivane(applyTo("joined.out.gv", "joined.again.gv")).status, 0);
  EXPECT_EQ(readFile(file("joined.again.gv")), readFile(file("joined.out.gv")));

  ASSERT_EQ(grivane(applyTo("named.gv", "named.out.gv")).status, 0);
  // The name stays in angle brackets because of its last backslash, while the value x needs no
  // quotes.
  EXPECT_THAT(readFile(file("named.out.gv")), HasSubstr("<n\\>=x"));
  ASSERT_EQ(grivane(applyTo("named.out.gv", "named.again.gv")).status, 0);
  EXPECT_EQ(readFile(file("named.again.gv")), readFile(file("named.out.gv")));

  ASSERT_EQ(grivane(applyTo("empty.gv", "empty.out.gv")).status, 0);
  const Outcome empty = run(GRIVANE_DOT, {"-Tsvg", "empty.out.gv"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  // If the empty label were dropped as if it were unset, dot would draw the name a here.
  EXPECT_THAT(empty.out, Not(HasSubstr(">a</text>"))) << "label=\"\" hides the name";
  EXPECT_THAT(empty.out, HasSubstr(">c</text>"));
}

// Each edge is written once, wherever its subgraphs nest: counted by Graphviz's own gc.
TEST_F(GraphvizFiles, NestedSubgraphsKeepEachEdgeOnce) {
  // In Graphviz an edge made in a subgraph also belongs to the subgraphs around it. In a graph
  // that is not strict, a repeated edge statement makes another edge, so a writer listing the
  // edges at each level would turn the one edge of the first case into several. The second case
  // has two edges inside and one outside, three in all.
  const struct {
    std::string graph;
    int edges;
  } cases[] = {
      {"digraph{edge[color=red] {edge[color=red] {rank=same a->b}}}", 1},
      {"digraph{node[shape=box] {node[shape=box] {a->b; b->c}} c->a}", 3},
      {"graph{{{{a--b}}} {edge[style=dashed] {edge[style=dashed] a--c}}}", 2},
  };
  // The tool gc is looked for in the directory of dot, so GRIVANE_DOT must be a path with a slash
  // in it.
  const std::string gc =
      std::string(GRIVANE_DOT).substr(0, std::string(GRIVANE_DOT).rfind('/')) + "/gc";
  for (const auto& expected : cases) {
    writeFile(file("nested.gv"), expected.graph);
    const Outcome written = grivane(applyTo("nested.gv", "nested.out.gv"));
    ASSERT_EQ(written.status, 0) << expected.graph << "\n" << written.err;
    const Outcome counted = run(gc, {"-e", "nested.out.gv"});
    // The count is held between the start of the output and a space, so an expected 1 does not
    // match 11 or 21.
    EXPECT_THAT(counted.out, ContainsRegex("^ *" + std::to_string(expected.edges) + " "))
        << expected.graph << "\n"
        << readFile(file("nested.out.gv"));
  }
}

TEST_F(GraphvizFiles, GraphMLSaysInOneLineWhatItCannotHold) {
  writeFile(file("cluster.gv"), clusterFile);
  const Outcome outcome = grivane(applyTo("cluster.gv", "cluster.graphml"));
  // What GraphML cannot hold costs a warning and not the run: the status stays 0. As standard
  // error is compared as a whole, nothing else may be printed.
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err,
            "grivane: warning: cluster.gv: GraphML has no place for subgraphs: 2 subgraphs (1 of "
            "them cluster) and their attributes are left out; their nodes and edges are "
            "written\n");
}

TEST_F(GraphvizFiles, BadDotIsOneErrorNamingFileAndLine) {
  writeFile(file("latin1-undeclared.gv"), "graph G {\n  a;\n  b [label=\"caf\xe9\"];\n}\n");
  writeFile(file("klingon.gv"), "graph G { charset=klingon; a }\n");
  writeFile(file("long.gv"),
            "graph G {\n  a;\n  b [label=\"" + std::string(200, 'x') + "\"];\n}\n");
  std::string nested = "graph G {\n";
  for (int depth = 0; depth < 300; ++depth) nested += "subgraph s" + std::to_string(depth) + " {";
  nested += "a" + std::string(300, '}') + "\n}\n";
  writeFile(file("nested.gv"), nested);
  // The length has to be given, because a string built from the bare literal would end at the NUL.
  // The first line has 10 bytes and 8 more come before the NUL, so it is byte 19 of the file, not
  // of its line, and the whole text has 24.
  writeFile(file("nul.gv"), std::string("graph G {\n  a -> b\0c;\n}\n", 24));
  const struct {
    std::vector<std::string> arguments;
    std::string message;  // a regular expression for the whole of standard error
  } cases[] = {
      {{"latin1-undeclared.gv"},
       "^grivane: latin1-undeclared.gv: line 3: the text is not UTF-8; a file in another "
       "character set must name it with the graph attribute charset \\(charset=latin1\\)\n$"},
      {{"klingon.gv"},
       "^grivane: klingon.gv: charset \"klingon\" is not a character set this system knows\n$"},
      {{"long.gv", "--max-value-bytes", "100"},
       "^grivane: long.gv: line 3: attribute label of node \"b\" is 200 bytes long, more than "
       "100; give --max-value-bytes N to allow more \\(0: no limit\\)\n$"},
      {{"nul.gv"},
       "^grivane: nul.gv: line 2: byte 19 is a NUL byte, which DOT text cannot hold\n$"},
      {{"nested.gv"},
       "^grivane: nested.gv: line 2: subgraph \"s256\" is nested more than 256 deep; give "
       "--max-depth N to allow more \\(0: no limit\\)\n$"},
  };
  // Each failing run is pointed at this file, and its text must still be there afterwards: an
  // error leaves the earlier output as it was.
  writeFile(file("out.gv"), "an earlier result");
  for (const auto& bad : cases) {
    std::vector<std::string> arguments = applyTo(bad.arguments[0], "out.gv");
    // The first argument is the input and has its place inside applyTo's list. The rest are
    // options and go to the end.
    arguments.insert(arguments.end(), bad.arguments.begin() + 1, bad.arguments.end());
    const Outcome outcome = grivane(arguments);
    EXPECT_EQ(outcome.status, 1) << bad.arguments[0];
    // Each pattern runs from ^ to $, so a second message or a warning before the error fails the
    // test.
    EXPECT_THAT(outcome.err, ContainsRegex(bad.message)) << bad.arguments[0];
    EXPECT_EQ(readFile(file("out.gv")), "an earlier result") << bad.arguments[0];
  }
  // The limits lift with 0.
  std::vector<std::string> lifted = applyTo("long.gv", "long.out.gv");
  lifted.insert(lifted.end(), {"--max-value-bytes", "0"});
  EXPECT_EQ(grivane(lifted).status, 0);
  lifted = applyTo("nested.gv", "nested.out.gv");
  lifted.insert(lifted.end(), {"--max-depth", "0"});
  EXPECT_EQ(grivane(lifted).status, 0);
}

TEST_F(GraphvizFiles, ACrashWhileDrawingIsContained) {
  writeFile(file("small.gv"), "graph { a -- b; b -- c; c -- a }\n");
  // A command whose layout crashes when asked; the plug-ins named, as it lies elsewhere.
  const std::string plugins =
      std::string(TINTSPREAD_MODULE_PATH).substr(0, std::string(TINTSPREAD_MODULE_PATH).rfind('/'));
  // The option --plugins goes before the apply command and its arguments. The request reaches the
  // crashing command through the environment: with "ours" the first drawing crashes and the second
  // succeeds, with "always" both crash.
  const auto crashing = [&](const std::string& output, const std::string& request) {
    std::vector<std::string> arguments{"--plugins", plugins};
    const std::vector<std::string> apply = applyTo("small.gv", output);
    arguments.insert(arguments.end(), apply.begin(), apply.end());
    return runProcess(GRIVANE_CRASHING_COMMAND, arguments, directory.path, "",
                      {"GRIVANE_TEST_CRASH_RENDERING=" + request});
  };

  const Outcome retried = crashing("retried.svg", "ours");
  // The second attempt succeeds, so the crash is reported as a warning and the status is 0.
  EXPECT_EQ(retried.status, 0) << retried.err;
  EXPECT_EQ(retried.err,
            "grivane: warning: small.gv: Graphviz's neato crashed (killed by signal 9 (Killed)); "
            "drawing again with Graphviz's own node shapes and edge routing\n");
  EXPECT_THAT(readFile(file("retried.svg")), HasSubstr("<svg"));

  for (const char* output : {"out.svg", "out.png"}) {
    writeFile(file(output), "an earlier result");
    const Outcome crashed = crashing(output, "always");
    EXPECT_EQ(crashed.status, 1);
    // The pattern starts with a line break, so something must come before the error on standard
    // error, and the error must be the last line.
    EXPECT_THAT(crashed.err, ContainsRegex(std::string("\ngrivane: ") + output +
                                           ": cannot draw small.gv: Graphviz's neato crashed "
                                           "\\(killed by signal 9 \\(Killed\\)\\)\n$"));
    EXPECT_EQ(readFile(file(output)), "an earlier result");
  }
  // The interactive view takes its positions from the same contained layout.
  writeFile(file("out.html"), "an earlier result");
  const Outcome view = crashing("out.html", "always");
  EXPECT_EQ(view.status, 1);
  EXPECT_THAT(view.err, ContainsRegex("\ngrivane: out.html: cannot lay the graph out: Graphviz's "
                                      "neato crashed \\(killed by signal 9 \\(Killed\\)\\)\n$"));
  EXPECT_EQ(readFile(file("out.html")), "an earlier result");
  // These are the input, the picture drawn on the second attempt and the three earlier results. A
  // file left over from a crashed drawing would add a name.
  EXPECT_EQ(listing(), "out.html\nout.png\nout.svg\nretried.svg\nsmall.gv\n")
      << "no temporary file is left behind";

  // The shipped command has no such setting: asked the same, it draws.
  const Outcome shipped =
      grivane(applyTo("small.gv", "shipped.svg"), {"GRIVANE_TEST_CRASH_RENDERING=always"});
  EXPECT_EQ(shipped.status, 0) << shipped.err;
  // Standard error is empty, so the shipped command did not even draw a second time, which would
  // have printed the warning.
  EXPECT_EQ(shipped.err, "");
  EXPECT_THAT(readFile(file("shipped.svg")), HasSubstr("<svg"));
}

TEST_F(GraphvizFiles, TheLayoutEngineCanBeChosen) {
  writeFile(file("small.gv"), "digraph { a -> b; b -> c }\n");
  const Outcome chosen = grivane({"apply", "Tintspread", "small.gv", "--measure", "degree", "-o",
                                  "out.svg", "--layout", "dot"});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_THAT(readFile(file("out.svg")), HasSubstr("<svg"));
  const Outcome unknown = grivane({"apply", "Tintspread", "small.gv", "--measure", "degree", "-o",
                                   "out.svg", "--layout", "magic"});
  EXPECT_NE(unknown.status, 0);
  // The message has to name the option, so that the user can tell which argument was refused.
  EXPECT_THAT(unknown.err, HasSubstr("--layout"));
}

int pixelsOf(const std::string& path, QRgb colour) {
  // An image that cannot be loaded has a height of 0 and gives a count of 0. The mask leaves out
  // the alpha byte, so only red, green and blue are compared.
  const QImage image(QString::fromStdString(path));
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) ++count;
  return count;
}

TEST_F(GraphvizFiles, PicturesDrawNoLocalFileUnlessAllowed) {
  const QRgb magenta = qRgb(255, 0, 255);
  const QRgb cyan = qRgb(0, 255, 255);
  ASSERT_EQ(mkdir(file("in").c_str(), 0755), 0);
  // Magenta marks the file inside the input's directory and cyan the one outside, so counting
  // pixels of each colour tells which files were drawn. Each image has 40 times 40, or 1600,
  // pixels.
  for (const auto& [path, colour] :
       {std::make_pair(file("in/magenta.png"), magenta), std::make_pair(file("cyan.png"), cyan)}) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  }
  // A link in the input's directory leads outside it; the file it names is outside all the same.
  ASSERT_EQ(symlink("../cyan.png", file("in/linked.png").c_str()), 0);
  // Nodes a and c name the inner file, once by attribute and once in an HTML label. Node b leaves
  // the directory with "..", and d and e reach the same outer file through the link, again in both
  // ways. The empty labels keep text off the pictures.
  writeFile(file("in/images.gv"),
            "graph {\n"
            "  a [image=\"magenta.png\", label=\"\"];\n"
            "  b [image=\"../cyan.png\", label=\"\"];\n"
            "  c [label=<<TABLE><TR><TD><IMG SRC=\"magenta.png\"/></TD></TR></TABLE>>];\n"
            "  d [image=\"linked.png\", label=\"\"];\n"
            "  e [label=<<TABLE><TR><TD><IMG SRC=\"linked.png\"/></TD></TR></TABLE>>];\n"
            "  a -- b -- c -- d -- e;\n"
            "}\n");

  const Outcome refused = grivane(applyTo("in/images.gv", "refused.png"));
  EXPECT_EQ(refused.status, 0) << refused.err;
  // Three image attributes and two IMG elements give two warnings, one for each kind and not one
  // for each node.
  EXPECT_EQ(refused.err,
            "grivane: warning: in/images.gv: node attribute image names a local file, which "
            "pictures do not read; give --allow-local-files to draw files from the input's "
            "directory\n"
            "grivane: warning: in/images.gv: an HTML label's <IMG> names a local file, which "
            "pictures do not read; give --allow-local-files to draw files from the input's "
            "directory\n");
  EXPECT_EQ(pixelsOf(file("refused.png"), magenta), 0);
  EXPECT_EQ(pixelsOf(file("refused.png"), cyan), 0);

  std::vector<std::string> allowing = applyTo("in/images.gv", "allowed.png");
  allowing.push_back("--allow-local-files");
  const Outcome allowed = grivane(allowing);
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  // One picture at its own size has 1600 pixels, so more than 2000 takes both the attribute's
  // picture and the HTML label's.
  EXPECT_GT(pixelsOf(file("allowed.png"), magenta), 2 * 1000) << "both pictures of the input's "
                                                                 "directory are drawn";
  EXPECT_EQ(pixelsOf(file("allowed.png"), cyan), 0) << "nothing from outside it";
}

// The top of a picture's legend and the highest point in it, the least SVG y of the legend's
// polygons and of the nodes' centres.
std::pair<double, double> legendAndDrawingTops(const std::string& svg) {
  const std::size_t legend = svg.find("<title>legend</title>");
  // Graphviz closes a group with this tag, so the first one after the title bounds the search.
  // Polygons of other groups do not count.
  const std::size_t legendEnd = svg.find("</g>", legend);
  // The value 1e9 means that nothing was found. Without a legend both searches give npos, the loop
  // does not run, and the caller's check against 1e9 fails.
  double legendTop = 1e9;
  double drawingTop = 1e9;
  for (std::size_t at = svg.find("points=\"", legend); at < legendEnd;
       at = svg.find("points=\"", at + 1)) {
    // The 8 is the length of the text points=" before the coordinates. These come as x,y pairs,
    // and as y grows downwards in SVG, the smallest is the top.
    std::istringstream points(svg.substr(at + 8, svg.find('"', at + 8) - at - 8));
    double x = 0;
    double y = 0;
    char comma = 0;
    while (points >> x >> comma >> y) legendTop = std::min(legendTop, y);
  }
  for (std::size_t at = svg.find("cy=\""); at != std::string::npos; at = svg.find("cy=\"", at + 1))
    drawingTop = std::min(drawingTop, std::strtod(svg.c_str() + at + 4, nullptr));
  return {legendTop, drawingTop};
}

TEST_F(GraphvizFiles, TheLegendOfACrowdedPictureStartsLevelWithItsTop) {
  // A ring of 10,000 nodes, the size from which pictures take the command's layout and place
  // the legend themselves, once without and once with the size legend below the colours.
  std::string dot = "graph {\n";
  // The remainder makes the last edge run from node 9999 to node 0, which closes the ring. The
  // attribute w goes from 0 to 6 and gives the size legend something to show.
  for (int id = 0; id < 10000; ++id)
    dot += "  n" + std::to_string(id) + " [w=" + std::to_string(id % 7) + "];\n  n" +
           std::to_string(id) + " -- n" + std::to_string((id + 1) % 10000) + ";\n";
  writeFile(file("ring.gv"), dot + "}\n");
  for (const std::vector<std::string>& sizing :
       {std::vector<std::string>{}, std::vector<std::string>{"--size", "w"}}) {
    std::vector<std::string> arguments = applyTo("ring.gv", "ring.svg");
    arguments.insert(arguments.end(), sizing.begin(), sizing.end());
    const Outcome drawn = grivane(arguments);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const auto [legendTop, drawingTop] = legendAndDrawingTops(readFile(file("ring.svg")));
    ASSERT_LT(legendTop, 1e9) << "a legend is drawn";
    // The legend is measured at its polygons' edges and the drawing at its nodes' centres, so a
    // small difference remains even when they are level. The tolerance of 2 covers it.
    EXPECT_NEAR(legendTop, drawingTop, 2.0) << (sizing.empty() ? "colours only" : "with sizes");
  }
}

// What a picture draws of each node or edge: its title, colour, opacity and, for an edge, length.
struct Drawn {
  std::string title;
  std::string colour;
  // An SVG element without an opacity attribute is opaque, so 1 is right when none is found.
  double opacity = 1;
  double length = 0;
};

std::vector<Drawn> drawnObjects(const std::string& svg, const std::string& kind) {
  std::vector<Drawn> drawn;
  const std::string start = "class=\"" + kind + "\">\n<title>";
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    Drawn object;
    const std::size_t title = at + start.size();
    // The title is kept as the SVG escapes it: the edge from a0 to b0 reads a0&#45;&#45;b0, which
    // callers have to allow for.
    object.title = svg.substr(title, svg.find('<', title) - title);
    const std::string attribute = kind == "node" ? "fill=\"" : "stroke=\"";
    // A node's colour is the fill of its ellipse and an edge's the stroke of its path, so nodes
    // must be drawn as ellipses. The 7 characters taken below are a # and six digits.
    const std::size_t colour =
        svg.find(attribute, svg.find(kind == "node" ? "<ellipse" : "<path", at));
    object.colour = svg.substr(colour + attribute.size(), 7);
    const std::size_t end = svg.find("/>", colour);
    const std::size_t opacity = svg.find("-opacity=\"", colour);
    // Without the comparison with the end of the element, an object that has no opacity would take
    // the one of the next object. If none follows, npos is larger than the end as well.
    if (opacity < end) object.opacity = std::strtod(svg.c_str() + opacity + 10, nullptr);
    const std::size_t path = svg.find(" d=\"M", colour);
    if (kind == "edge" && path < end) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      std::istringstream points(svg.substr(path + 5, end - path - 5));
      char separator = 0;
      points >> x1 >> separator >> y1;
      // A path such as M0,0C1,1 2,2 3,4 splits into a start and tokens with a comma each. The
      // first token drops its C, and each one overwrites the end point, so the last remains: 3,4.
      for (std::string point; points >> point;) {
        const std::size_t comma = point.find(',');
        if (comma == std::string::npos) break;
        x2 = std::strtod(point.c_str() + (point[0] == 'C' ? 1 : 0), nullptr);
        y2 = std::strtod(point.c_str() + comma + 1, nullptr);
      }
      // This is the straight distance between the two ends, not the length along the curve: 5 for
      // a path from 0,0 to 3,4.
      object.length = std::hypot(x2 - x1, y2 - y1);
    }
    drawn.push_back(object);
  }
  return drawn;
}

TEST_F(GraphvizFiles, ACrowdedPictureTintsEdgesWithinAColourAndFadesTheOthers) {
  // Two rings of 5,000 nodes in two colours, every 100th node of one joined to its twin in the
  // other: the rings' edges take their colour, the joining edges a grey fainter than those, the
  // fainter the longer, where they show at all.
  std::string dot = "graph {\n";
  for (const char ring : {'a', 'b'})
    for (int id = 0; id < 5000; ++id)
      dot += "  " + std::string(1, ring) + std::to_string(id) + " [g=" + ring + "];\n  " + ring +
             std::to_string(id) + " -- " + ring + std::to_string((id + 1) % 5000) + ";\n";
  // One node in a hundred, from 0 to 4900, gives 50 joining edges beside the 10,000 of the rings.
  for (int id = 0; id < 5000; id += 100)
    dot += "  a" + std::to_string(id) + " -- b" + std::to_string(id) + ";\n";
  writeFile(file("rings.gv"), dot + "}\n");
  const Outcome drawn = grivane(
      {"apply", "Tintspread", "rings.gv", "--param", "metric=g", "--seed", "1", "-o", "rings.svg"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const std::string svg = readFile(file("rings.svg"));
  std::map<char, std::string> fills;
  // The legend's groups can also look like nodes. Only titles beginning with a or b belong to the
  // graph.
  for (const Drawn& node : drawnObjects(svg, "node"))
    if (node.title[0] == 'a' || node.title[0] == 'b') fills[node.title[0]] = node.colour;
  ASSERT_EQ(fills.size(), 2u);
  // If both rings had one colour, edges within a ring and between rings could not be told apart by
  // it.
  ASSERT_NE(fills['a'], fills['b']);
  std::vector<Drawn> rings;
  std::vector<Drawn> joining;
  for (const Drawn& edge : drawnObjects(svg, "edge")) {
    const char from = edge.title[0];
    // The last &#45; is the second dash of the edge's title. The character after its semicolon is
    // the first letter of the second node's name, b in a0&#45;&#45;b0.
    const char to = edge.title[edge.title.find(';', edge.title.rfind("&#45;")) + 1];
    if (from != to) {
      joining.push_back(edge);
      continue;
    }
    EXPECT_EQ(edge.colour, fills[from]) << edge.title;
    rings.push_back(edge);
  }
  EXPECT_EQ(rings.size(), 10000u) << "every edge of the rings is drawn";
  // Both lists are sorted from short to long with this order. The binary search below needs it,
  // and so does the comparison of neighbours.
  const auto shorter = [](const Drawn& a, const Drawn& b) { return a.length < b.length; };
  std::sort(rings.begin(), rings.end(), shorter);
  std::sort(joining.begin(), joining.end(), shorter);
  for (std::size_t index = 0; index < joining.size(); ++index) {
    const Drawn& edge = joining[index];
    EXPECT_EQ(edge.colour, "#606060") << edge.title;
    // Fainter than the rings' edges no longer than it.
    const auto longer = std::upper_bound(rings.begin(), rings.end(), edge, shorter);
    if (longer != rings.begin()) {
      EXPECT_LT(edge.opacity, std::prev(longer)->opacity) << edge.title;
    }
    if (index > 0) {
      // Opacity may stay level from one edge to the next longer one but not rise. The 1e-6 allows
      // for rounding of the numbers.
      EXPECT_LE(edge.opacity, joining[index - 1].opacity + 1e-6) << edge.title << " is longer";
    }
  }
}

}  // namespace
