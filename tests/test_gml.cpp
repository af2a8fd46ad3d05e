// The GML reader and writer, and the command on files NetworkX, igraph and Cytoscape wrote.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "CommandProcess.h"
#include "DocumentText.h"
#include "TestFiles.h"
#include "document/GraphDocument.h"
#include "gml/GmlReader.h"
#include "gml/GmlWriter.h"
#include "graphml/GraphMLReader.h"

using grvhost::AttributeKind;
using grvhost::Domain;
using grvhost::GraphDocument;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

GraphDocument readGml(const std::string& text) {
  return documentOf(grvhost::readGmlBuffer, text, "test.gml");
}

std::string writtenGml(const GraphDocument& document) {
  return textOf(grvhost::writeGml, document);
}

// In the writer's own layout, so that a round trip gives back these bytes.
const std::string typedGraph =
    "Creator \"hand\"\n"
    "graph [\n"
    "  directed 1\n"
    "  label \"typed\"\n"
    "  node [\n"
    "    id 1\n"
    "    label \"a &quot;quoted&quot; &amp; &#233;\"\n"
    "    count 3\n"
    "    score 0.5\n"
    "    code \"7\"\n"
    "    mixed 1\n"
    "    far INF\n"
    "    tint \"#ff000080\"\n"
    "    shade \"#00ff00\"\n"
    "    graphics [\n"
    "      x 1.5\n"
    "      Line [\n"
    "        point [\n"
    "          x 1\n"
    "        ]\n"
    "      ]\n"
    "    ]\n"
    "  ]\n"
    "  node [\n"
    "    id 2\n"
    "    count -4\n"
    "    score 1e-3\n"
    "    code \"x\"\n"
    "    mixed \"one\"\n"
    "    far -INF\n"
    "    tint \"#0000ff\"\n"
    "    shade \"green\"\n"
    "    note \"first\"\n"
    "    note \"second\"\n"
    "  ]\n"
    "  edge [\n"
    "    target 1\n"
    "    source 2\n"
    "    weight 2.25\n"
    "  ]\n"
    "]\n";

// The kind of a column depends on the values of both nodes in typedGraph, so changing a single
// value there, or its quotes, can change the kind expected here.
TEST(GmlReading, NumbersAndStringsAreTypedAsTheFileWroteThemAndListsKept) {
  GraphDocument document = readGml(typedGraph);
  EXPECT_TRUE(document.directed);
  // Ids are kept as text in the order of the file, while the graph counts its nodes from 0: id 1
  // is node(0) and id 2 is node(1). Each index below follows from this.
  EXPECT_EQ(document.nodeIds, (std::vector<std::string>{"1", "2"}));
  // The edge gives target 1 first and source 2 second. Ends taken by position instead of by key
  // would make node(0) the source.
  EXPECT_EQ(document.graph().source(grv::edge(0)), grv::node(1)) << "target before source";
  // The three references in the label are decoded: &quot; and &amp; to their characters and &#233;
  // to U+00E9, whose UTF-8 bytes are C3 A9.
  EXPECT_EQ(document.findColumn(Domain::Node, "label")->text[0], "a \"quoted\" & \xc3\xa9");
  // In these columns both nodes have an unquoted value: 3 and -4, 0.5 and 1e-3, INF and -INF. The
  // signs, the exponent and the infinities still count as numbers.
  for (const char* number : {"count", "score", "far"})
    EXPECT_EQ(document.attributeKind(number), AttributeKind::Number) << number;
  // A quoted number is a string, as NetworkX and igraph read it.
  EXPECT_EQ(document.attributeKind("code"), AttributeKind::Text);
  // Strings that are all colours are colours, as the other formats' readers type them.
  EXPECT_EQ(document.attributeKind("tint"), AttributeKind::Colour);
  // The first value, #00ff00, is a colour but the second, green, is not taken as one, and one such
  // value keeps the whole column text. In tint, six and eight digits mix and the column is still a
  // colour.
  EXPECT_EQ(document.attributeKind("shade"), AttributeKind::Text);
  // The first node has the number 1 and the second the string "one", so the column falls back to
  // text. The numeric flags, one for each node, keep what the text alone would lose: that the 1
  // had no quotes. Without them it could not be written back as it was.
  const auto* mixed = document.findColumn(Domain::Node, "mixed");
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->kind, AttributeKind::Text);
  EXPECT_EQ(mixed->gml.numeric, (std::vector<bool>{true, false}));
  // The number is also a property of the graph, indexed by node. Exact comparison holds because
  // 1e-3 in the file and in the code stand for the same double.
  const auto* score = dynamic_cast<grv::DoubleProperty*>(document.graph().findProperty("score"));
  EXPECT_EQ(score->getNodeValue(grv::node(1)), 1e-3);
  // The node key graphics is the one that holds lists. The path below goes to the first node's
  // value, then to entry 1, Line (entry 0 is x), then to its point, and then to the x inside that.
  ASSERT_EQ(document.gml.nodes.lists.size(), 1u);
  EXPECT_EQ(document.gml.nodes.lists[0].values[0].list[1].value.list[0].value.list[0].key, "x");
  // The second node has note twice. A column has room for one value a node, so the second
  // occurrence is held apart as a repeat, and the writer needs it to give both lines back.
  ASSERT_EQ(document.gml.nodes.repeats.size(), 1u);
  EXPECT_EQ(document.gml.nodes.repeats[0].second.value.text, "second");
  // Every key, value, type and order comes back, and again from what was written.
  const std::string written = writtenGml(document);
  // Equality of bytes is stricter than equality of values: target must stay before source, 1e-3
  // must not become 0.001, and the indentation must match the writer's. Any change to the writer's
  // layout therefore needs the same change in typedGraph.
  EXPECT_EQ(written, typedGraph);
  EXPECT_EQ(writtenGml(readGml(written)), typedGraph);
  // NetworkX writes what is beyond ASCII as character references, and so does the writer.
  EXPECT_EQ(readGml("graph [ node [ id 0 label \"&#233;&#x263A;&bogus;\" ] ]")
                .findColumn(Domain::Node, "label")
                ->text[0],
            "\xc3\xa9\xe2\x98\xba&bogus;");
}

TEST(GmlReading, BadFilesNameTheFileLineAndColumn) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"graph [\n  node [ id 1 label \"open ]\n]\n",
       "test.gml: line 2, column 21: a string that is never closed"},
      {"graph [\n  node [ id 1\n", "test.gml: line 3, column 1: a list that is never closed"},
      {"graph [\n  node [ id 1 ] ]\n]\n", "test.gml: line 3, column 1: ']' that closes no list"},
      {"graph [\n  node [ label \"a\" ]\n]\n", "test.gml: line 2: a node without an id"},
      {"graph [\n  node [ id 1 ]\n  node [ id 1 ]\n]\n", "test.gml: line 3: a second node '1'"},
      {"graph [\n  node [ id 1 ]\n  edge [ source 1 target 9 ]\n]\n",
       "test.gml: line 3: an edge to no node: '9'"},
      {"graph [\n  edge [ source 1 ]\n]\n", "test.gml: line 2: an edge without a target"},
      {"graph [\n  node [ id 1 x @ ]\n]\n",
       "test.gml: line 2, column 17: unexpected character '@'"},
      {"graph [\n  node [ 1 ]\n]\n", "test.gml: line 2, column 10: a value where a key belongs"},
      {"graph [ label x ]\n", "test.gml: line 1, column 15: a key 'x' where a value belongs"},
      {"Version 1\n", "test.gml: line 2, column 1: no graph [ ... ] in the file"},
      {"graph [ ]\ngraph [ ]\n", "test.gml: line 2, column 7: a second graph"},
      {"graph [ a [ b [ c [ ] ] ] ]\n",
       "test.gml: line 1, column 19: lists nested more than 3 deep"},
      {"graph [ label \"\xff\" ]\n", "not UTF-8 text"},
      {"graph [ label \"0123456789abcdefg\" ]\n", "a string of more than 16 bytes"},
  };
  // The limits {16, 3} are the bytes of a string and the depth of lists. The string
  // 0123456789abcdefg has 17 bytes, one too many. In the nesting case graph, a and b use up the
  // three levels, so the error points at the bracket of c, column 19. The other texts must stay
  // within both limits to reach their own errors.
  for (const auto& bad : cases) {
    // A new document for each case, so that the count of nodes below speaks of this read alone.
    GraphDocument document;
    std::string error;
    EXPECT_FALSE(grvhost::readGmlBuffer(bad.text.data(), bad.text.size(), "test.gml", document,
                                        error, {16, 3}))
        << bad.text;
    EXPECT_THAT(error, HasSubstr(bad.message));
    // A failed read leaves no nodes, even where good ones came before the error, as in the case of
    // the second node '1'.
    EXPECT_EQ(document.graph().numberOfNodes(), 0u);
  }
}

TEST(GmlWriting, TheRunsColourGoesIntoGraphicsFillBesideWhatTheListHeld) {
  // Three starting points: node 0 has a fill that must be replaced, node 1 has no graphics at all,
  // and node 2 has graphics without a fill.
  GraphDocument document = readGml(
      "graph [\n  node [ id 0 graphics [ fill \"#000000\" w 3 ] ]\n  node [ id 1 ]\n"
      "  node [ id 2 graphics [ x 1 ] ]\n]\n");
  // The column is marked as computed under the name and kind of the property filled next. This
  // stands in for a run of the command, which the test does not start.
  document.markComputed(Domain::Node, "viewColor", AttributeKind::Colour);
  auto* colours = document.graph().getLocalProperty<grv::ColorProperty>("viewColor");
  colours->setNodeValue(grv::node(0), grv::Color(255, 0, 0, 255));
  colours->setNodeValue(grv::node(1), grv::Color(0, 128, 0, 255));
  colours->setNodeValue(grv::node(2), grv::Color(0, 0, 255, 255));
  // The written text is read again, so the checks see what a reader of the file gets and not the
  // state of the document that was changed.
  const GraphDocument again = readGml(writtenGml(document));
  const auto& graphics = again.gml.nodes.lists.at(0);
  // Gives the first fill of a node's graphics, or an empty string if there is none, so that a
  // missing fill shows up as a failed comparison. As the first one counts, an old fill left in
  // front of the new one would be found too.
  const auto fill = [&](unsigned int id) {
    for (const grvhost::GmlEntry& entry : graphics.values[id].list)
      if (entry.key == "fill") return entry.value.text;
    return std::string();
  };
  // The fill has six digits, without the alpha, while the attribute viewColor checked at the end
  // has eight. For node 1, green 128 is 0x80, which gives #008000 and #008000ff.
  EXPECT_EQ(fill(0), "#ff0000");
  EXPECT_EQ(graphics.values[0].list.at(1).key, "w") << "the rest of the list is kept";
  EXPECT_EQ(fill(1), "#008000");
  EXPECT_EQ(fill(2), "#0000ff");
  // The entry x is still first, so the new fill was put behind what the list already held.
  EXPECT_EQ(graphics.values[2].list.at(0).key, "x");
  EXPECT_EQ(again.findColumn(Domain::Node, "viewColor")->text[1], "#008000ff");
}

// The names alpha and beta are no integers, so the nodes are numbered from 0 in their order and
// the names move into label. The key "my score" becomes my_score, since a space would end a GML
// key.
TEST(GmlWriting, NamesOfAnotherFormatBecomeIntegerIdsWithLabels) {
  const std::string graphml =
      "<graphml><key id=\"k\" for=\"node\" attr.name=\"my score\" attr.type=\"double\"/>"
      "<graph edgedefault=\"undirected\"><node id=\"alpha\"><data key=\"k\">2</data></node>"
      "<node id=\"beta\"/><edge source=\"alpha\" target=\"beta\"/></graph></graphml>";
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(
      grvhost::readGraphMLBuffer(graphml.data(), graphml.size(), "t.graphml", document, error))
      << error;
  const std::string written = writtenGml(document);
  // The searched text runs over three lines, so it also fixes their order and indentation: id,
  // label, then the attribute.
  EXPECT_THAT(written, HasSubstr("    id 0\n    label \"alpha\"\n    my_score 2\n"));
  EXPECT_THAT(written, HasSubstr("    source 0\n    target 1\n"));
  // Reading back shows that the ends of the edge name ids which the written nodes have.
  EXPECT_EQ(readGml(written).graph().numberOfEdges(), 1u);
}

// Runs a Python script with the file names it is given.
int python(const TemporaryDirectory& directory, const std::string& script,
           const std::vector<std::string>& arguments) {
  // The script goes through a file, so that its quotes and line breaks do not pass through the
  // shell. Each call overwrites the last script. The arguments are joined without quoting, so
  // their names must hold no spaces or shell characters.
  writeFile(directory.file("script.py"), script);
  std::string command = std::string(GRIVANE_PYTHON3) + " " + directory.file("script.py");
  for (const std::string& argument : arguments) command += " " + directory.file(argument);
  // This is the raw status of std::system, not the script's exit code. Callers compare it with 0,
  // which means that the script ran and its assertions held.
  return std::system(command.c_str());
}

// Shared by the scripts below. The colours have eight digits and the fills six, so c[:7] cuts off
// the alpha before comparing. The last assertion rejects a file in which all nodes have one
// colour, which would pass the others without showing that anything was coloured.
const std::string readBackChecks =
    "def check(colours, fills, count):\n"
    "    assert len(colours) == count, (len(colours), count)\n"
    "    assert all(c[:7] == f for c, f in zip(colours, fills)), (colours, fills)\n"
    "    assert len(set(fills)) > 1, fills\n";

// In an undirected graph a to b and b to a join the same pair, so the first file has two parallel
// edges and one more. NetworkX refuses repeated edges in a GML file that does not declare a
// multigraph.
TEST(GmlPeers, ParallelEdgesAreDeclaredSoThatNetworkXReadsThem) {
  TemporaryDirectory directory;
  writeFile(directory.file("parallel.graphml"),
            "<graphml><graph edgedefault=\"undirected\"><node id=\"a\"/><node id=\"b\"/>"
            "<node id=\"c\"/><edge source=\"a\" target=\"b\"/><edge source=\"b\" target=\"a\"/>"
            "<edge source=\"b\" target=\"c\"/></graph></graphml>");
  writeFile(directory.file("simple.graphml"),
            "<graphml><graph edgedefault=\"undirected\"><node id=\"a\"/><node id=\"b\"/>"
            "<edge source=\"a\" target=\"b\"/></graph></graphml>");
  for (const char* name : {"parallel", "simple"}) {
    const Outcome run = runProcess(GRIVANE_COMMAND,
                                   {"apply", "Tintspread", std::string(name) + ".graphml", "-o",
                                    std::string(name) + ".gml", "--measure", "degree"},
                                   directory.path);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_THAT(readFile(directory.file("parallel.gml")), HasSubstr("\n  multigraph 1\n"));
  // Without parallel edges the line is left out, so NetworkX reads the file as a simple graph.
  EXPECT_THAT(readFile(directory.file("simple.gml")), Not(HasSubstr("multigraph")));
  EXPECT_EQ(python(directory,
                   "import networkx as nx, sys\n"
                   "g = nx.read_gml(sys.argv[1])\n"
                   "assert g.is_multigraph() and g.number_of_edges() == 3, g.edges\n",
                   {"parallel.gml"}),
            0);
}

TEST(GmlPeers, FilesOfNetworkXIgraphAndCytoscapeAreColouredAndReadBackByTheirTools) {
  TemporaryDirectory directory;
  ASSERT_EQ(python(directory,
                   "import networkx as nx, igraph, sys\n"
                   "g = nx.karate_club_graph()\n"
                   "for n in g: g.nodes[n]['score'] = n / 3\n"
                   "nx.write_gml(g, sys.argv[1])\n"
                   "i = igraph.Graph.Famous('Zachary')\n"
                   "i.vs['name'] = ['v%d' % k for k in range(i.vcount())]\n"
                   "i.es['weight'] = [0.5] * i.ecount()\n"
                   "i.write_gml(sys.argv[2])\n",
                   {"networkx.gml", "igraph.gml"}),
            0);
  // The stored file is copied beside the two just made, so that the loop can treat all three by
  // relative name and write its results next to them.
  writeFile(directory.file("cytoscape.gml"), readFile(GRIVANE_TEST_DATA_DIR "/cytoscape.gml"));
  for (const char* name : {"networkx", "igraph", "cytoscape"}) {
    const std::string written = std::string(name) + ".out.gml";
    const Outcome run = runProcess(GRIVANE_COMMAND,
                                   {"apply", "Tintspread", std::string(name) + ".gml", "-o",
                                    written, "--measure", "degree", "--seed", "1"},
                                   directory.path);
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    // What was written reads its colours back as colours, so the same run over it changes nothing.
    const Outcome again = runProcess(
        GRIVANE_COMMAND,
        {"apply", "Tintspread", written, "-o", "again.gml", "--measure", "degree", "--seed", "1"},
        directory.path);
    ASSERT_EQ(again.status, 0) << name << ": " << again.err;
    // The files are compared byte for byte. Both runs need the same measure and seed, as another
    // seed could give other colours.
    EXPECT_EQ(readFile(directory.file("again.gml")), readFile(directory.file(written))) << name;
    // These runs start from the input, not from the coloured file, so the warning below concerns
    // the lists which Cytoscape's file brought along.
    for (const char* other : {".graphml", ".dot", ".net"}) {
      const Outcome converted = runProcess(GRIVANE_COMMAND,
                                           {"apply", "Tintspread", std::string(name) + ".gml", "-o",
                                            std::string(name) + other, "--measure", "degree"},
                                           directory.path);
      EXPECT_EQ(converted.status, 0) << name << other << ": " << converted.err;
      if (std::string(name) == "cytoscape" && std::string(other) == ".graphml") {
        EXPECT_EQ(converted.err,
                  "grivane: warning: cytoscape.gml: GraphML has no place for GML's lists; left "
                  "out: graphics of nodes and graphics of edges\n");
      }
    }
  }
  // The score of node 0 is 0 / 3, a float equal to 0.0. The isinstance check fails if it is
  // written as a bare 0, which NetworkX would read as an integer. Cytoscape's nodes are looked up
  // by id, with label='id', because the checks name them by their negative ids.
  EXPECT_EQ(
      python(directory,
             readBackChecks + "import networkx as nx, igraph, sys\n"
                              "g = nx.read_gml(sys.argv[1])\n"
                              "check([d['viewColor'] for _, d in g.nodes(data=True)],\n"
                              "      [d['graphics']['fill'] for _, d in g.nodes(data=True)], 34)\n"
                              "assert isinstance(g.nodes['0']['score'], float)\n"
                              "assert g.graph['name'] == \"Zachary's Karate Club\"\n"
                              "i = igraph.Graph.Read_GML(sys.argv[2])\n"
                              "assert i.ecount() == 78 and i.es[0]['weight'] == 0.5\n"
                              "assert i.vs[3]['name'] == 'v3'\n"
                              "c = nx.read_gml(sys.argv[3], label='id')\n"
                              "check([d['viewColor'] for _, d in c.nodes(data=True)],\n"
                              "      [d['graphics']['fill'] for _, d in c.nodes(data=True)], 4)\n"
                              "assert c.nodes[-4]['label'] == 'YNL050C & co'\n"
                              "assert c.nodes[-1]['graphics']['outline_width'] == 1.5\n",
             {"networkx.out.gml", "igraph.out.gml", "cytoscape.out.gml"}),
      0);
  // Graphviz's converter reads the Cytoscape file written, colours and positions included.
  const Outcome converted = runProcess(GRIVANE_GML2GV, {"cytoscape.out.gml"}, directory.path);
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_THAT(converted.out, HasSubstr("pos=\"-161.0,-19.0\""));
  // The closing quote straight after six digits means that the colour carries no alpha. The
  // pattern is not anchored, so a fillcolor satisfies it as well.
  EXPECT_THAT(converted.out, ::testing::ContainsRegex("color=\"#[0-9a-f]{6}\""));
}

}  // namespace
