// Files as other tools write them: what the command reads and writes back, and how it draws them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "CommandProcess.h"
#include "TestFiles.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Ends in a slash so that a test can append a bare file name, as in tools + "sdh.gv".
const std::string tools = std::string(GRIVANE_TEST_DATA_DIR) + "/tools/";

Outcome grivane(const TemporaryDirectory& directory, const std::vector<std::string>& arguments) {
  return runProcess(GRIVANE_COMMAND, arguments, directory.path);
}

// The file coloured by degree and written as `extension`.
std::string coloured(const std::string& file, const std::string& extension,
                     const std::vector<std::string>& more = {}) {
  // Each call has its own directory, so two runs with the same extension, such as a default and a
  // neato picture, cannot pick up each other's output. The result is returned as text, and callers
  // need nothing from the directory afterwards.
  TemporaryDirectory directory;
  std::vector<std::string> arguments{"apply",
                                     "Tintspread",
                                     tools + file,
                                     "--measure",
                                     "degree",
                                     "-o",
                                     directory.file("out." + extension)};
  // Extra arguments come after the output path, so they must be complete options in themselves,
  // such as "--layout" followed by "neato".
  arguments.insert(arguments.end(), more.begin(), more.end());
  const Outcome outcome = grivane(directory, arguments);
  // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. After a
  // failed run the function goes on to read the output, so a caller's own checks may fail as well.
  EXPECT_EQ(outcome.status, 0) << file << ": " << outcome.err;
  return readFile(directory.file("out." + extension));
}

struct Kept {
  const char* file;
  const char* extension;
  std::vector<std::string> kept;     // texts the written file holds as the tool wrote them
  std::vector<std::string> dropped;  // texts it must not hold
};

TEST(ToolFiles, WrittenBackAsTheToolWroteThem) {
  // Closing quotes and the "<" after a value matter: without its quote, color="#b20000 would also
  // be found in the longer #b20000ff that the same row forbids. The two yEd texts differ only in
  // the space before <y:LabelModel>, so that row fails if white space between elements is lost.
  const Kept cases[] = {
      {"sdh.gv", "dot", {"label=\"\""}, {"label=\"\\N\""}},
      {"pprof.dot", "dot", {"color=\"#b20000\"", "fillcolor=\"#f8f8f8\""}, {"#b20000ff"}},
      {"graph-easy.dot",
       "dot",
       {"fontcolor=\"#ff0000\"", "fontcolor=\"#00FF00\"", "color=\"#0000ff\""},
       {"#00ff00ff", "#ff0000ff"}},
      {"doxygen.dot", "dot", {"rankdir=LR", "color=steelblue1"}, {}},
      {"cmake.dot", "dot", {"subgraph clusterLegend"}, {}},
      {"primer.graphml",
       "graphml",
       {"<port name=\"North\"/><port name=\"South\"/>", "<port name=\"West\"/>",
        "sourceport=\"North\" targetport=\"West\"", "directed=\"false\"", "directed=\"true\""},
       {}},
      {"yed.graphml",
       "graphml",
       {"xml:space=\"preserve\" y=\"-2.0\"> <y:LabelModel>"},
       {"xml:space=\"preserve\" y=\"-2.0\"><y:LabelModel>"}},
      {"networkx.graphml",
       "graphml",
       {">#FF0000<", ">#00ff00<", ">#b20000<", ">#0000FF<"},
       {"#ff0000ff", "#0000ffff"}},
  };
  for (const Kept& file : cases) {
    const std::string written = coloured(file.file, file.extension);
    for (const std::string& text : file.kept) EXPECT_THAT(written, HasSubstr(text)) << file.file;
    for (const std::string& text : file.dropped)
      EXPECT_THAT(written, Not(HasSubstr(text))) << file.file;
  }
}

// The place of each label in an SVG picture, x and y (SVG's y grows downwards).
struct Place {
  double x = 0, y = 0;
};

// The label goes into the pattern as it stands, so it must hold no regex characters, and it must
// be the whole text of its element. The pattern also needs x directly before y, both in plain
// decimals. The first match counts; a missing label fails the test and yields 0, 0.
Place placeOf(const std::string& svg, const std::string& label) {
  const std::regex text("<text[^>]* x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>" + label + "</text>");
  std::smatch found;
  EXPECT_TRUE(std::regex_search(svg, found, text)) << label;
  return found.empty() ? Place{} : Place{std::stod(found[1]), std::stod(found[2])};
}

TEST(ToolFiles, GraphsWrittenForDotAreRanked) {
  const std::string cmake = coloured("cmake.dot", "svg");
  // A smaller y is higher in the picture, so app must stand above core, and core above util.
  EXPECT_LT(placeOf(cmake, "app").y, placeOf(cmake, "core").y);
  EXPECT_LT(placeOf(cmake, "core").y, placeOf(cmake, "util").y);
  EXPECT_LT(placeOf(cmake, "Executable").y, placeOf(cmake, "Static Library").y);
  // Doxygen's hierarchy runs left to right, as its rankdir says.
  const std::string doxygen = coloured("doxygen.dot", "svg");
  EXPECT_LT(placeOf(doxygen, "Shape").x, placeOf(doxygen, "Polygon").x);
  EXPECT_LT(placeOf(doxygen, "Polygon").x, placeOf(doxygen, "Square").x);
  // --layout still decides.
  const std::string neato = coloured("cmake.dot", "svg", {"--layout", "neato"});
  EXPECT_NE(placeOf(neato, "app").y, placeOf(cmake, "app").y);
}

TEST(ToolFiles, PicturesShowTheNamesToolsKeep) {
  const std::string igraph = coloured("igraph.graphml", "svg");
  for (const char* name : {">Alice</text>", ">Bob</text>", ">Carol</text>"})
    EXPECT_THAT(igraph, HasSubstr(name));
  EXPECT_THAT(igraph, Not(HasSubstr(">n0</text>")));
  EXPECT_THAT(coloured("networkx.graphml", "svg"), HasSubstr(">Alpha</text>"));
  const std::string yEd = coloured("yed.graphml", "svg");
  for (const char* label : {">Start</text>", ">Check input</text>", ">Done</text>"})
    EXPECT_THAT(yEd, HasSubstr(label));
  EXPECT_THAT(yEd, Not(HasSubstr(">n1</text>")));
}

TEST(ToolFiles, YEdFillsWithoutAColourTakeTheRuns) {
  const std::string written = coloured("yed.graphml", "graphml");
  EXPECT_THAT(written, Not(HasSubstr("hasColor=\"false\"")));
  // The pattern fixes the attribute order and wants six upper-case hex digits straight before the
  // closing quote, so a lower-case colour or one with eight digits does not match.
  EXPECT_TRUE(std::regex_search(
      written,
      std::regex("<y:Fill hasColor=\"true\" transparent=\"false\" color=\"#[0-9A-F]{6}\"/>")));
}

TEST(ToolFiles, TheLayoutChosenReachesThePage) {
  // The match stops at the first closing bracket, so only the text up to there is compared.
  const std::regex positions("\"positions\":\\[[^\\]]*\\]");
  std::smatch ranked;
  std::smatch spread;
  // Both pages need names: the matches point into these strings, and ranked.str() and spread.str()
  // read from them later.
  const std::string page = coloured("cmake.dot", "html");
  const std::string neato = coloured("cmake.dot", "html", {"--layout", "neato"});
  ASSERT_TRUE(std::regex_search(page, ranked, positions));
  ASSERT_TRUE(std::regex_search(neato, spread, positions));
  EXPECT_NE(ranked.str(), spread.str());
}

TEST(ToolFiles, TheLegendKeepsItsOwnStylesAndSize) {
  const std::string svg = coloured("sized.gv", "svg");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(svg, found, std::regex("transform=\"scale\\(([0-9.]+) ")));
  // Taken out as a number now, because the next search overwrites found.
  const double scale = std::stod(found[1]);
  ASSERT_TRUE(std::regex_search(svg, found, std::regex("font-size=\"([0-9.]+)\">count</text>")));
  // A scale of 0.5 with a font size of 16 gives 8.0 and just passes; a size of 14 gives 7.0 and
  // fails.
  EXPECT_GE(scale * std::stod(found[1]), 8.0) << "the legend's text in points as drawn";
  // The file's node colour frames its nodes, not the legend's cells.
  const std::size_t legend = svg.find(">count</text>");
  // Must stop the test here, as substr throws when given npos.
  ASSERT_NE(legend, std::string::npos);
  // Searches from the legend's caption to the end of the picture, so it relies on the nodes being
  // written before the legend.
  EXPECT_THAT(svg.substr(legend), Not(HasSubstr("yellow")));
  // One font for every label, edges' and clusters' too.
  EXPECT_THAT(coloured("cmake.dot", "svg"), Not(HasSubstr("Times")));
}

TEST(ToolFiles, EdgesGetTheMeasureOnlyWhenColouredByIt) {
  // Excluding semicolons keeps the match inside one edge statement, so a viewMetric on a node
  // written later does not count. Line breaks are allowed, so an attribute list may span several
  // lines.
  const std::regex edgeValue("-> [^;]*viewMetric");
  EXPECT_FALSE(std::regex_search(coloured("sdh.gv", "dot"), edgeValue));
  EXPECT_TRUE(std::regex_search(coloured("sdh.gv", "dot", {"--param", "edges=true"}), edgeValue));
}

TEST(ToolFiles, AnEmptyGraphSaysSo) {
  TemporaryDirectory directory;
  writeFile(directory.file("empty.dot"), "digraph G {}\n");
  const Outcome outcome =
      grivane(directory, {"apply", "Tintspread", directory.file("empty.dot"), "--measure", "degree",
                          "-o", directory.file("out.svg")});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Compared whole, so any further message on the error output fails the test too.
  EXPECT_EQ(outcome.err,
            "grivane: warning: " + directory.file("empty.dot") + ": the graph has no nodes\n");
  EXPECT_THAT(readFile(directory.file("out.svg")), HasSubstr(">the graph has no nodes</text>"));
}

TEST(ToolFiles, TheMeasureIsChosenOnce) {
  TemporaryDirectory directory;
  // The measure is given twice, by --measure and by the metric parameter. The command must refuse
  // with status 2 rather than let one of them win.
  const Outcome outcome =
      grivane(directory, {"apply", "Tintspread", tools + "networkx.graphml", "--measure", "degree",
                          "--param", "metric=label", "-o", directory.file("out.svg")});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_THAT(outcome.err, HasSubstr("both choose the measure"));
}

}  // namespace
