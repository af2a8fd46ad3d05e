// The Pajek reader and writer, and the command on networks NetworkX and igraph wrote.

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
#include "pajek/PajekReader.h"
#include "pajek/PajekWriter.h"

using grvhost::AttributeKind;
using grvhost::Domain;
using grvhost::GraphDocument;
using grvhost::PajekSection;
using ::testing::HasSubstr;

namespace {

// The name test.net is the one the error messages of the bad files start with; no file of that
// name is needed, since the reader takes a buffer.
GraphDocument readPajek(const std::string& text) {
  return documentOf(grvhost::readPajekBuffer, text, "test.net");
}

std::string writtenPajek(const GraphDocument& document) {
  return textOf(grvhost::writePajek, document);
}

// In the writer's own layout, so that a round trip gives back these bytes.
const std::string network =
    "*Network two sections\n"
    "*Vertices 5 2\n"
    "1 \"a b\" 0.1 0.2 0.3 \"box\" ic Red x_fact 2\n"
    "2 \"c\" 1 2 \"ellipse\"\n"
    "3 \"d\"\n"
    "4\n"
    "5 \"e\" ic Blue\n"
    "*Arcs\n"
    "1 2 1.5 c Green\n"
    "2 3 2\n"
    "*Edges\n"
    "3 4 0.25 l \"two words\"\n"
    "*Arcslist\n"
    "1 3 4 5\n"
    "2 5\n"
    "*Edgeslist\n"
    "4 5\n";

// Reads the network above, checks what the document holds, then writes it again. The byte
// comparison at the end also covers what the single checks leave out, such as how numbers are
// spelled and which values are quoted.
TEST(PajekReading, VerticesEdgesAndListsKeepTheirValuesSectionsAndOrder) {
  const GraphDocument document = readPajek(network);
  EXPECT_EQ(document.graphId, "two sections");
  // The second number of "*Vertices 5 2", kept apart from the vertex count.
  EXPECT_EQ(document.pajek.firstMode, 2u);
  EXPECT_TRUE(document.directed) << "arcs make the network directed";
  EXPECT_EQ(document.nodeIds, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // Two arcs, one edge, three from "1 3 4 5", one from "2 5" and one from "4 5". A list line gives
  // one edge from its first vertex to each of the others.
  EXPECT_EQ(document.graph().numberOfEdges(), 8u);
  // One entry for each edge, in file order. The writer needs the section to tell an arc of *Arcs
  // from one of *Arcslist, which are alike in the graph.
  EXPECT_EQ(document.pajek.sections,
            (std::vector<PajekSection>{PajekSection::Arcs, PajekSection::Arcs, PajekSection::Edges,
                                       PajekSection::Arcslist, PajekSection::Arcslist,
                                       PajekSection::Arcslist, PajekSection::Arcslist,
                                       PajekSection::Edgeslist}));
  EXPECT_EQ(document.findColumn(Domain::Node, "label")->text[0], "a b");
  // Vertex 4 has a line with nothing but its number, so its label is absent, which is not the same
  // as an empty label.
  EXPECT_FALSE(document.findColumn(Domain::Node, "label")->present[3]);
  for (const char* number : {"x", "y", "z", "x_fact"})
    EXPECT_EQ(document.attributeKind(number), AttributeKind::Number) << number;
  EXPECT_EQ(document.findColumn(Domain::Node, "shape")->text[1], "ellipse");
  EXPECT_EQ(document.findColumn(Domain::Node, "ic")->text[4], "Blue");
  const auto* weight = dynamic_cast<grv::DoubleProperty*>(document.graph().findProperty("weight"));
  // Edges are numbered from 0 across sections, so edge 2 is "3 4 0.25", the first line of *Edges
  // after two arcs.
  EXPECT_EQ(weight->getEdgeValue(grv::edge(2)), 0.25);
  EXPECT_EQ(document.findColumn(Domain::Edge, "l")->text[2], "two words");
  EXPECT_EQ(writtenPajek(document), network);
}

TEST(PajekReading, BadFilesNameTheFileLineAndColumn) {
  // Messages are searched for as a part of the error, so a case may give just the telling piece.
  // Lines and columns count from 1: in "*Vertices x" the x stands in column 11. The count 99999999
  // is refused against the file's 19 bytes, so a short file cannot ask for a huge graph.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"1 2\n", "test.net: line 1, column 1: a line before *Vertices"},
      {"% only a comment\n", "test.net: no *Vertices in the file"},
      {"*Vertices\n", "test.net: line 1, column 1: *Vertices without its number"},
      {"*Vertices x\n", "test.net: line 1, column 11: 'x' is no number of vertices"},
      {"*Vertices 99999999\n", "declares more vertices than a file of 19 bytes describes"},
      {"*Vertices 2\n3 \"c\"\n",
       "test.net: line 2, column 1: '3' is no vertex: vertices are 1 to 2"},
      {"*Vertices 2\n1 \"a\"\n1 \"b\"\n", "test.net: line 3, column 1: vertex 1 listed twice"},
      {"*Vertices 2\n1 \"a\n", "test.net: line 2, column 3: a string never closed"},
      {"*Vertices 2\n1 \"a\" 0 0 box ic\n",
       "test.net: line 2, column 15: a parameter 'ic' without"},
      {"*Vertices 2\n1 \"a\" ic Red box 1\n", "test.net: line 2, column 14: the shape 'box' after"},
      {"*Vertices 2\n*Arcs\n1 0\n", "test.net: line 3, column 3: '0' is no vertex"},
      {"*Vertices 2\n*Edges\n1\n", "test.net: line 3, column 1: an edge without its second end"},
      {"*Vertices 2\n*Matrix\n0 1\n1 0\n", "test.net: line 2, column 1: '*Matrix' is not read"},
      {"*Arcs\n1 2\n", "test.net: line 1, column 1: edges before *Vertices"},
      {"*Vertices 1\n1 \"\xff\"\n", "test.net: line 2, column 4: a value that is not UTF-8"},
  };
  for (const auto& bad : cases) {
    // A new document for each case, so that nodes of an earlier one cannot show up in the count
    // below.
    GraphDocument document;
    std::string error;
    EXPECT_FALSE(
        grvhost::readPajekBuffer(bad.text.data(), bad.text.size(), "test.net", document, error))
        << bad.text;
    EXPECT_THAT(error, HasSubstr(bad.message));
    // A refused file leaves no nodes, even where the error comes after good lines, as with the
    // vertex listed twice.
    EXPECT_EQ(document.graph().numberOfNodes(), 0u);
  }
}

// NetworkX writes a text attribute named label or z as a parameter after the line's positions;
// it reads it back as that attribute. Such a parameter has a column of its own and keeps its key.
TEST(PajekReading, AParameterNamedAsAPositionHasAColumnOfItsOwn) {
  // In the first line the shape follows two coordinates, so there is no z position and "z up" is a
  // parameter alone. The second line has both: 3 by position and 4 as the parameter. Likewise the
  // first edge has the weight 2.5 by position and "heavy" as a parameter, the second just the
  // parameter.
  const GraphDocument document = readPajek(
      "*Vertices 3\n"
      "1 a 0.0 0.0 ellipse label \"Hello there\" z up\n"
      "2 b 1 2 3 z 4 label_parameter taken\n"
      "3\n"
      "*Edges\n"
      "1 2 2.5 weight heavy\n"
      "2 3 weight light\n");
  const struct {
    Domain domain;
    const char* column;
    std::vector<std::string> values;  // empty for no value
  } expected[] = {
      {Domain::Node, "label", {"a", "b", ""}},
      {Domain::Node, "z", {"", "3", ""}},
      // The file's own key keeps its name; the parameter label takes the next one free.
      {Domain::Node, "label_parameter", {"", "taken", ""}},
      {Domain::Node, "label_parameter_2", {"Hello there", "", ""}},
      {Domain::Node, "z_parameter", {"up", "4", ""}},
      {Domain::Edge, "weight", {"2.5", ""}},
      {Domain::Edge, "weight_parameter", {"heavy", "light"}},
  };
  for (const auto& column : expected) {
    const grvhost::AttributeColumn* read = document.findColumn(column.domain, column.column);
    ASSERT_NE(read, nullptr) << column.column;
    // k is the vertex or edge in file order. An empty expected value means absent, so the text is
    // compared just where a value is present.
    for (std::size_t k = 0; k < column.values.size(); ++k) {
      EXPECT_EQ(read->present[k], !column.values[k].empty()) << column.column << " " << k;
      if (read->present[k]) {
        EXPECT_EQ(read->text[k], column.values[k]) << column.column;
      }
    }
  }
  // The writer puts the parameters back under their keys in the file: label_parameter_2 comes out
  // as label, z_parameter as z.
  const std::string written = writtenPajek(document);
  EXPECT_THAT(written, HasSubstr("1 \"a\" 0.0 0.0 \"ellipse\" label \"Hello there\" z up\n"));
  EXPECT_THAT(written, HasSubstr("2 \"b\" 1 2 3 z 4 label_parameter taken\n"));
  EXPECT_THAT(written, HasSubstr("1 2 2.5 weight heavy\n2 3 weight light\n"));
  // Compared with the first writing and not with the input, because writing adds quotes: a becomes
  // "a" and ellipse becomes "ellipse". From then on the text must stay the same.
  EXPECT_EQ(writtenPajek(readPajek(written)), written);
  EXPECT_EQ(grvhost::pajekOmittedColumns(document, Domain::Node), std::vector<std::string>{});
}

TEST(PajekWriting, TheRunsColourGoesIntoIcAndValuesStayOneToken) {
  // The third label has a quote inside an unquoted word. It has to be written bare again, since
  // quotes around it would close at the inner one.
  GraphDocument document = readPajek("*Vertices 3\n1 \"a\" ic Red\n2 \"3\"\n3 q\"r\n*Edges\n1 2\n");
  document.markComputed(Domain::Node, "viewColor", AttributeKind::Colour);
  auto* colours = document.graph().getLocalProperty<grv::ColorProperty>("viewColor");
  // Blue falls by one with each vertex, giving #0000ff, #0000fe and #0000fd, so a colour written
  // to the wrong vertex would show.
  for (unsigned int id = 0; id < 3; ++id)
    colours->setNodeValue(grv::node(id), grv::Color(0, 0, 255 - id, 255));
  // The computed colour replaces the Red that vertex 1 had in the file, and vertices without an ic
  // get one. The colour is opaque and is written with six digits, without its alpha.
  const std::string written = writtenPajek(document);
  EXPECT_THAT(written, HasSubstr("1 \"a\" ic \"#0000ff\"\n2 \"3\" ic \"#0000fe\"\n3 q\"r ic"));
  const GraphDocument again = readPajek(written);
  EXPECT_EQ(again.findColumn(Domain::Node, "label")->text[2], "q\"r");
  EXPECT_EQ(again.findColumn(Domain::Node, "ic")->text[1], "#0000fe");
  // The file has *Edges and no arcs, so it reads as undirected, and writing keeps it so.
  EXPECT_FALSE(again.directed);
  // The run's colour has its place in ic; a column no Pajek file gave and Pajek does not know is
  // left out, and named for the warning.
  EXPECT_EQ(grvhost::pajekOmittedColumns(document, Domain::Node), std::vector<std::string>{});
  // The column is created without a value and is still reported as left out.
  document.column(Domain::Node, "club", AttributeKind::Text);
  EXPECT_EQ(grvhost::pajekOmittedColumns(document, Domain::Node), std::vector<std::string>{"club"});
  EXPECT_THAT(writtenPajek(document), ::testing::Not(HasSubstr("club")));
}

// Runs the script on files of the directory and returns what std::system gives: 0 when the script
// ends well, something else when an assert in it fails. The words are joined by spaces for the
// shell, so neither the directory nor the names may hold spaces or shell characters. Each call
// overwrites script.py.
int python(const TemporaryDirectory& directory, const std::string& script,
           const std::vector<std::string>& arguments) {
  writeFile(directory.file("script.py"), script);
  std::string command = std::string(GRIVANE_PYTHON3) + " " + directory.file("script.py");
  for (const std::string& argument : arguments) command += " " + directory.file(argument);
  return std::system(command.c_str());
}

// Three steps that depend on each other: the libraries write two networks, the command colours
// them, and the libraries read the results. The text attributes label and z in the NetworkX graph
// take the path of parameters named as positions.
TEST(PajekPeers, NetworksOfNetworkXAndIgraphAreColouredAndReadBackByTheirTools) {
  TemporaryDirectory directory;
  // Stops the test on failure, as the later steps need both files.
  ASSERT_EQ(
      python(directory,
             "import networkx as nx, igraph, sys, warnings\n"
             "warnings.simplefilter('ignore')\n"
             "g = nx.karate_club_graph()\n"
             "for n in g: g.nodes[n]['label'] = 'member %d' % n; g.nodes[n]['z'] = 'z%d' % n\n"
             "nx.write_pajek(g, sys.argv[1])\n"
             "i = igraph.Graph.Famous('Zachary')\n"
             "i.vs['id'] = ['v%d' % k for k in range(i.vcount())]\n"
             "i.vs['x'] = [k / 2 for k in range(i.vcount())]\n"
             "i.vs['y'] = [k * 3 for k in range(i.vcount())]\n"
             "i.es['weight'] = [0.5] * i.ecount()\n"
             "i.write_pajek(sys.argv[2])\n",
             {"networkx.net", "igraph.net"}),
      0);
  for (const char* name : {"networkx", "igraph"}) {
    const Outcome run = runProcess(GRIVANE_COMMAND,
                                   {"apply", "Tintspread", std::string(name) + ".net", "-o",
                                    std::string(name) + ".out.net", "--measure", "degree"},
                                   directory.path);
    // Fatal, because the last script reads this output. The other formats below are checked by
    // exit status alone.
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    for (const char* other : {".graphml", ".dot", ".gml"})
      EXPECT_EQ(runProcess(GRIVANE_COMMAND,
                           {"apply", "Tintspread", std::string(name) + ".net", "-o",
                            std::string(name) + other, "--measure", "degree"},
                           directory.path)
                    .status,
                0)
          << name << other;
  }
  // The figures follow from the first script: vertex 3 has x = 3 / 2 = 1.5 and y = 3 * 3 = 9.
  // NetworkX names a node by its label position, so '0' is the node while 'member 0' is its label
  // parameter. More than one colour among the nodes shows that the run's colours arrived, which
  // igraph gives as the attribute color.
  EXPECT_EQ(python(directory,
                   "import networkx as nx, igraph, sys\n"
                   "g = nx.read_pajek(sys.argv[1])\n"
                   "assert len(g) == 34 and g.number_of_edges() == 78\n"
                   "assert g.nodes['0']['club'] == 'Mr. Hi'\n"
                   "assert all(d['label'] == 'member ' + n and d['z'] == 'z' + n\n"
                   "           for n, d in g.nodes(data=True))\n"
                   "assert len({d['ic'] for _, d in g.nodes(data=True)}) > 1\n"
                   "i = igraph.Graph.Read_Pajek(sys.argv[2])\n"
                   "assert i.vcount() == 34 and i.ecount() == 78 and not i.is_directed()\n"
                   "assert i.vs[3]['id'] == 'v3' and i.vs[3]['x'] == 1.5 and i.vs[3]['y'] == 9\n"
                   "assert i.es[0]['weight'] == 0.5\n"
                   "assert len(set(i.vs['color'])) > 1 and i.vs[0]['color'].startswith('#')\n",
                   {"networkx.out.net", "igraph.out.net"}),
            0);
}

}  // namespace
