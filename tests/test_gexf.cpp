// GEXF reading and writing: what NetworkX and Gephi write is read with its types, viz elements and
// dynamic parts, written back as it was read, refused with the file, line and column, and what
// we write is read by NetworkX with the run's colours.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "TestFiles.h"
#include "document/GraphDocument.h"
#include "document/ReadLimits.h"
#include "gexf/GexfPieces.h"
#include "gexf/GexfReader.h"
#include "gexf/GexfWriter.h"

using grvhost::AttributeKind;
using grvhost::Domain;
using grvhost::GraphDocument;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string dataDir = std::string(GRIVANE_TEST_DATA) + "/gexf/";

std::string writtenGexf(const GraphDocument& document) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  std::string error;
  EXPECT_TRUE(grvhost::writeGexf(document, memory, error)) << error;
  std::fclose(memory);
  std::string text(data, size);
  std::free(data);
  return text;
}

GraphDocument readGexf(const std::string& text) {
  GraphDocument document;
  std::string error;
  EXPECT_TRUE(grvhost::readGexfBuffer(text.data(), text.size(), "memory", document, error))
      << error;
  return document;
}

double number(const GraphDocument& document, const std::string& name, Domain domain,
              unsigned int id) {
  const auto* property =
      dynamic_cast<const grv::DoubleProperty*>(document.graph().findProperty(name));
  if (property == nullptr) return -999;
  return domain == Domain::Node ? property->getNodeValue(grv::node(id))
                                : property->getEdgeValue(grv::edge(id));
}

int run(const std::string& command) { return std::system(command.c_str()); }

GraphDocument readWhole(const std::string& text, const std::string& name = "test.gexf") {
  GraphDocument document;
  std::string error;
  EXPECT_TRUE(grvhost::readGexfWhole(text.data(), text.size(), name, document, error)) << error;
  return document;
}

// The same document, whichever way it was read: compared whole, not printed, as the large ones
// are megabytes.
void expectSame(const GraphDocument& pieces, const GraphDocument& whole) {
  EXPECT_TRUE(pieces.nodeIds == whole.nodeIds);
  EXPECT_TRUE(pieces.edgeIds == whole.edgeIds);
  EXPECT_EQ(pieces.directed, whole.directed);
  EXPECT_EQ(pieces.warnings, whole.warnings);
  EXPECT_TRUE(writtenGexf(pieces) == writtenGexf(whole));
}

TEST(GexfReading, TakesWhatNetworkXWritesWithItsTypesAndViz) {
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readGexfFile(dataDir + "networkx-viz.gexf", document, error)) << error;
  EXPECT_FALSE(document.directed);
  EXPECT_EQ(document.nodeIds, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(document.attributeKind("score"), AttributeKind::Number);
  EXPECT_EQ(number(document, "score", Domain::Node, 2), 6.0);
  EXPECT_EQ(document.attributeKind("flag"), AttributeKind::Text);
  EXPECT_EQ(document.findColumn(Domain::Node, "label")->text[3], "3");
  EXPECT_EQ(number(document, "size", Domain::Node, 1), 1.5);
  EXPECT_EQ(number(document, "y", Domain::Node, 2), -3.0);
  EXPECT_EQ(number(document, "weight", Domain::Edge, 0), 2.5);
  const auto* colour =
      dynamic_cast<const grv::ColorProperty*>(document.graph().findProperty("color"));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->getNodeValue(grv::node(1)), grv::Color(10, 100, 200, 153));
  EXPECT_TRUE(document.warnings.empty());
}

// Read, written, read and written again: the same text the second time, every element and value
// of the file in it as written, and the same document both times.
TEST(GexfRoundTrip, KeepsEveryAttributeIdOrderAndValue) {
  const struct {
    std::string file;
    std::vector<std::string> kept;
  } cases[] = {
      {"networkx-viz.gexf",
       {"<creator>NetworkX 2.8.8</creator>", "name=\"viz by NetworkX\"",
        "<attribute id=\"1\" title=\"flag\" type=\"boolean\" />",
        "<attvalue for=\"1\" value=\"true\" />",
        "<viz:color r=\"10\" g=\"100\" b=\"200\" a=\"0.6\" />",
        "<viz:position x=\"1.0\" y=\"-1.5\" z=\"0.0\" />", "<viz:size value=\"1.5\" />"}},
      {"networkx-multigraph.gexf",
       {"<edge id=\"0\" source=\"a\" target=\"b\" weight=\"2.5\">",
        "<edge id=\"1\" source=\"a\" target=\"b\">", "label=\"bc\""}},
      {"dynamic-1.3.gexf",
       {"xmlns=\"http://gexf.net/1.3\"", "timeformat=\"double\"",
        "<attribute id=\"pop\" title=\"population\" type=\"integer\"><default>0</default>",
        "<options>a|b</options>", "<attvalue for=\"pop\" value=\"10\" start=\"1\" end=\"2\"/>",
        "<attvalue for=\"w\" value=\"1.50\" />", "<spells><spell start=\"1\" end=\"5\"/></spells>",
        "a=\"0.25\"", "<viz:shape value=\"disc\"/>", "x=\"1e3\"",
        "type=\"directed\" kind=\"road\" weight=\"3\"", "<viz:thickness value=\"2.0\" />",
        "label=\"Two &amp; more\""}},
      {"hierarchy-1.2.gexf",
       {"<node id=\"optics\" label=\"Optics\" pid=\"lab\" />",
        "<node id=\"ana\" label=\"Ana\" pid=\"optics\" />",
        "<node id=\"ben\" label=\"Ben\" pid=\"lab\" />",
        "<edge id=\"inner\" source=\"ana\" target=\"cy\" />"}},
  };
  for (const auto& test : cases) {
    GraphDocument first;
    std::string error;
    ASSERT_TRUE(grvhost::readGexfFile(dataDir + test.file, first, error)) << error;
    const std::string written = writtenGexf(first);
    for (const std::string& part : test.kept) EXPECT_THAT(written, HasSubstr(part)) << test.file;
    const GraphDocument second = readGexf(written);
    EXPECT_EQ(writtenGexf(second), written) << test.file;
    EXPECT_EQ(second.nodeIds, first.nodeIds);
    EXPECT_EQ(second.edgeIds, first.edgeIds);
    EXPECT_EQ(second.directed, first.directed);
    for (const Domain domain : {Domain::Node, Domain::Edge}) {
      ASSERT_EQ(second.columns(domain).size(), first.columns(domain).size()) << test.file;
      for (std::size_t index = 0; index < first.columns(domain).size(); ++index) {
        const grvhost::AttributeColumn& was = first.columns(domain)[index];
        const grvhost::AttributeColumn& is = second.columns(domain)[index];
        EXPECT_EQ(is.name, was.name) << test.file;
        EXPECT_EQ(is.kind, was.kind) << was.name;
        EXPECT_EQ(is.present, was.present) << was.name;
        EXPECT_EQ(is.text, was.text) << was.name;
        EXPECT_EQ(is.defaultText, was.defaultText) << was.name;
      }
    }
  }
}

TEST(GexfReading, DynamicPartsAndMixedEdgesAreOneWarningEach) {
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readGexfFile(dataDir + "dynamic-1.3.gexf", document, error)) << error;
  ASSERT_EQ(document.warnings.size(), 3u);
  EXPECT_THAT(document.warnings[0], HasSubstr("does not declare: they are added as nodes"));
  EXPECT_THAT(document.warnings[1], HasSubstr("a mixed graph"));
  EXPECT_THAT(document.warnings[2], HasSubstr("the graph is dynamic"));
  EXPECT_TRUE(document.directed) << "a mixed graph is read as directed";
  EXPECT_EQ(document.attributeKind("population"), AttributeKind::Text) << "values in time";
  EXPECT_EQ(number(document, "mass", Domain::Node, 0), 1.5);
}

TEST(GexfReading, ErrorsNameTheFileLineAndColumn) {
  const auto gexf = [](const std::string& body) {
    return "<gexf xmlns=\"http://gexf.net/1.3\">\n<graph>\n" + body + "\n</graph>\n</gexf>\n";
  };
  const std::string declared =
      "<attributes class=\"node\"><attribute id=\"n\" title=\"n\" type=\"integer\"/>"
      "</attributes>\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {gexf("<nodes><node id=\"a\"></nodes>"), "memory:3:"},
      {"<graphml/>", "memory:1:1: not a GEXF document: the root element is <graphml>"},
      {"<gexf/>", "memory:1:1: no <graph> element"},
      {gexf("<nodes>\n  <node id=\"a\"/><node id=\"a\"/></nodes>"),
       "memory:4:17: a second node with the id \"a\""},
      {gexf("<nodes><node/></nodes>"), "memory:3:8: a <node> without an id"},
      {gexf("<nodes><node id=\"a\"/></nodes><edges>\n<edge target=\"a\"/></edges>"),
       "memory:4:1: an <edge> without a source"},
      {gexf(declared +
            "<nodes><node id=\"a\"><attvalues><attvalue for=\"x\" value=\"1\"/></attvalues>"
            "</node></nodes>"),
       "memory:4:32: <attvalue> names the undeclared node attribute \"x\""},
      {gexf(declared +
            "<nodes><node id=\"a\"><attvalues><attvalue for=\"n\" value=\"many\"/></attvalues>"
            "</node></nodes>"),
       "memory:4:32: the value \"many\" of n is not a number"},
      {gexf("<nodes><node id=\"a\"><viz:color r=\"300\" g=\"0\" b=\"0\"/></node></nodes>"),
       "memory:3:21: viz:color r=\"300\" is not a whole number from 0 to 255"},
      {gexf("<nodes><node id=\"a\"/></nodes><edges><edge source=\"a\" target=\"a\"><nodes/>"
            "</edge></edges>"),
       "memory:3:65: <nodes> inside an <edge>"},
      {gexf("<nodes><node id=\"a\"><nodes><node id=\"b\"><nodes>\n<node id=\"a\"/></nodes>"
            "</node></nodes></node></nodes>"),
       "memory:4:1: a second node with the id \"a\""},
      {"<gexf><graph defaultedgetype=\"sideways\"/></gexf>", "memory:1:7: defaultedgetype is"},
  };
  for (const auto& test : cases) {
    GraphDocument document;
    std::string error;
    EXPECT_FALSE(
        grvhost::readGexfBuffer(test.text.data(), test.text.size(), "memory", document, error));
    EXPECT_EQ(error.rfind(test.message, 0), 0u) << error;
  }
}

// Nodes nested in nodes are read flat in the order of the text, each keeping its parent as pid
// (its own pid where it has one), the edges inside a node as the graph's, and what the nesting
// says beyond that named in one warning.
TEST(GexfReading, NestedNodesAreReadFlatKeepingTheirParents) {
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readGexfFile(dataDir + "hierarchy-1.2.gexf", document, error)) << error;
  EXPECT_EQ(document.nodeIds,
            (std::vector<std::string>{"lab", "optics", "ana", "ben", "cells", "cy", "desk"}));
  const grvhost::AttributeColumn* pid = document.findColumn(Domain::Node, "pid");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->present, (std::vector<bool>{false, true, true, true, true, true, false}));
  EXPECT_EQ(pid->text[2], "optics");
  EXPECT_EQ(pid->text[3], "lab") << "a node's own pid holds over its nesting";
  EXPECT_EQ(pid->text[5], "cells");
  EXPECT_EQ(document.findColumn(Domain::Node, "team")->text[0], "all");
  EXPECT_EQ(document.graph().numberOfEdges(), 3u);
  EXPECT_EQ(document.edgeIds, (std::vector<std::string>{"inner", "e0", "e1"}));
  ASSERT_EQ(document.warnings.size(), 1u);
  EXPECT_THAT(document.warnings[0], HasSubstr("line 12: nodes nested in nodes are read flat"));
  EXPECT_THAT(document.warnings[0],
              HasSubstr("(2 parts, first the attributes of the <nodes> in node \"lab\")"));
  const std::string written = writtenGexf(document);
  EXPECT_THAT(written, Not(HasSubstr("<nodes count")));
  EXPECT_TRUE(readGexf(written).warnings.empty()) << "written flat, nothing is left to say";

  // Deeper than the limit is refused where it starts, as markup nested too deep is.
  grvhost::ReadLimits limits;
  limits.maxDepth = 1;
  GraphDocument deep;
  EXPECT_FALSE(grvhost::readGexfFile(dataDir + "hierarchy-1.2.gexf", deep, error, limits));
  EXPECT_EQ(error, dataDir +
                       "hierarchy-1.2.gexf:15:15: nodes nested 2 levels deep, more than "
                       "the limit of 1 (--max-depth)");
}

// NetworkX reads the parents of the nodes we wrote flat as it reads them from the nested file.
TEST(GexfWriting, NetworkXSeesTheParentsOfNestedNodes) {
  TemporaryDirectory directory;
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readGexfFile(dataDir + "hierarchy-1.2.gexf", document, error)) << error;
  const std::string ours = directory.file("flat.gexf");
  writeFile(ours, writtenGexf(document));
  writeFile(directory.file("parents.py"),
            "import networkx as nx, sys\n"
            "a, b = nx.read_gexf(sys.argv[1]), nx.read_gexf(sys.argv[2])\n"
            "assert dict(a.nodes(data='pid')) == dict(b.nodes(data='pid')), b.nodes(data='pid')\n"
            "assert set(a.edges) <= set(b.edges), b.edges\n");
  EXPECT_EQ(run(std::string(GRIVANE_PYTHON3) + " " + directory.file("parents.py") + " " + dataDir +
                "hierarchy-1.2.gexf " + ours),
            0);
}

// A graph of another format, coloured by the command, opens in NetworkX with the run's colours in
// each node's viz, standard input and output carrying a compressed GraphML and the GEXF made of it.
TEST(GexfWriting, NetworkXSeesTheRunsColoursThroughAPipe) {
  TemporaryDirectory directory;
  const std::string gexf = directory.file("karate.gexf");
  ASSERT_EQ(run("gzip -c " GRIVANE_EXAMPLES_DIR "/karate.graphml > " +
                directory.file("karate.graphml.gz")),
            0);
  ASSERT_EQ(run("zcat " + directory.file("karate.graphml.gz") +
                " | " GRIVANE_COMMAND
                " apply Tintspread - --from graphml --to gexf --measure community --seed 1 > " +
                gexf),
            0);
  writeFile(directory.file("check.py"),
            "import networkx as nx, sys\n"
            "g = nx.read_gexf(sys.argv[1])\n"
            "assert g.number_of_nodes() == 34 and g.number_of_edges() == 78\n"
            "colours = set()\n"
            "for n, d in g.nodes(data=True):\n"
            "    c = d['viz']['color']\n"
            "    assert d['viewColor'] == '#%02x%02x%02xff' % (c['r'], c['g'], c['b']), d\n"
            "    colours.add(d['viewColor'])\n"
            "assert len(colours) > 1, colours\n"
            "assert all('weight' in d for u, v, d in g.edges(data=True))\n");
  EXPECT_EQ(run(std::string(GRIVANE_PYTHON3) + " " + directory.file("check.py") + " " + gexf), 0);
}

// Labels that look like numbers, as NetworkX writes integer node names into Pajek, reach the
// nodes' GEXF label: an attribute of that title would be overwritten by the label NetworkX reads.
TEST(GexfWriting, NetworkXSeesNumericLabelsOfAnotherFormat) {
  TemporaryDirectory directory;
  writeFile(directory.file("numbered.net"),
            "*vertices 3\n1 0 0.0 0.0 ellipse\n2 1 1.0 0.0 ellipse\n3 2.5 2.0 0.0 ellipse\n"
            "*edges\n1 2 1.0\n2 3 1.0\n");
  const std::string gexf = directory.file("numbered.gexf");
  ASSERT_EQ(run(GRIVANE_COMMAND " apply Tintspread - --from net --to gexf --measure degree < " +
                directory.file("numbered.net") + " > " + gexf),
            0);
  writeFile(directory.file("labels.py"),
            "import networkx as nx, sys\n"
            "g = nx.read_gexf(sys.argv[1])\n"
            "labels = [d['label'] for n, d in g.nodes(data=True)]\n"
            "assert labels == ['0', '1', '2.5'], labels\n");
  EXPECT_EQ(run(std::string(GRIVANE_PYTHON3) + " " + directory.file("labels.py") + " " + gexf), 0);
}

// What NetworkX writes, read and written by us, is the same graph to NetworkX.
TEST(GexfWriting, NetworkXReadsBackWhatItWrote) {
  TemporaryDirectory directory;
  writeFile(
      directory.file("same.py"),
      "import networkx as nx, sys\n"
      "a, b = nx.read_gexf(sys.argv[1]), nx.read_gexf(sys.argv[2])\n"
      "assert type(a) == type(b), (type(a), type(b))\n"
      "assert dict(a.nodes(data=True)) == dict(b.nodes(data=True))\n"
      "assert sorted(map(str, a.edges(data=True))) == sorted(map(str, b.edges(data=True)))\n");
  for (const char* file : {"networkx-viz.gexf", "networkx-multigraph.gexf"}) {
    GraphDocument document;
    std::string error;
    ASSERT_TRUE(grvhost::readGexfFile(dataDir + file, document, error)) << error;
    const std::string ours = directory.file(file);
    writeFile(ours, writtenGexf(document));
    EXPECT_EQ(run(std::string(GRIVANE_PYTHON3) + " " + directory.file("same.py") + " " + dataDir +
                  file + " " + ours),
              0)
        << file;
  }
}

}  // namespace

// A text cut into pieces of any size, down to one before every node and edge: the document of
// the whole parse of the same text, written the same, with the same warnings at the same lines,
// whatever lies between, before and after the <nodes> and <edges> (declarations, metadata, the
// first dynamic part met between them). A cut inside a nested node leaves the text to the whole
// parse.
TEST(GexfReading, PiecesOfAnySizeGiveTheWholeParseOfTheSameText) {
  const std::string between =
      "<?xml version=\"1.0\"?>\n<gexf xmlns=\"http://gexf.net/1.3\" "
      "xmlns:viz=\"http://gexf.net/1.3/viz\">\n<meta><creator>hand</creator></meta>\n"
      "<graph defaultedgetype=\"undirected\">\n"
      "<attributes class=\"node\"><attribute id=\"s\" title=\"score\" type=\"double\"/>"
      "</attributes>\n<nodes count=\"3\">\n"
      "  <node id=\"a\" label=\"A\"><attvalues><attvalue for=\"s\" value=\"1.5\"/></attvalues>"
      "<viz:color r=\"1\" g=\"2\" b=\"3\"/><viz:size value=\"4\"/></node>\n"
      "  <node id=\"b\"><parents><parent for=\"a\"/></parents></node>\n"
      "  <node id=\"c\"/>\n</nodes>\n"
      "<attributes class=\"edge\" mode=\"dynamic\"><attribute id=\"w\" title=\"when\" "
      "type=\"string\"/></attributes>\n<edges count=\"3\">\n"
      "  <edge id=\"x\" source=\"a\" target=\"b\" type=\"directed\"><attvalues>"
      "<attvalue for=\"w\" value=\"now\"/></attvalues></edge>\n"
      "  <edge source=\"b\" target=\"later\" weight=\"2\"><viz:thickness value=\"3\"/></edge>\n"
      "  <edge id=\"z\" source=\"c\" target=\"a\" start=\"1\"/>\n</edges>\n"
      "<parameters><p/></parameters>\n</graph>\n<after/>\n</gexf>\n";
  // Text around the nested nodes keeps cuts out of them: the pieces after the one that nests
  // them are read as the whole text is, not as the pieces before it.
  const std::string nestedLate =
      "<gexf xmlns=\"http://gexf.net/1.3\">\n<graph>\n<nodes>\n<node id=\"a\"/>\n<node id=\"b\"/>\n"
      "<node id=\"p\"><nodes>.<node id=\"q\"/>.</nodes></node>\n<node id=\"r\"/>\n"
      "<node id=\"s\"/>\n</nodes>\n<edges>\n<edge source=\"q\" target=\"r\"/>\n"
      "<edge source=\"s\" target=\"a\"/>\n</edges>\n</graph>\n</gexf>\n";
  const struct {
    std::string name;
    std::string text;
    bool cutsHold;
  } cases[] = {
      {"between", between, true},
      {"nested late", nestedLate, true},
      {"networkx-viz.gexf", readFile(dataDir + "networkx-viz.gexf"), true},
      {"networkx-multigraph.gexf", readFile(dataDir + "networkx-multigraph.gexf"), true},
      {"dynamic-1.3.gexf", readFile(dataDir + "dynamic-1.3.gexf"), true},
      {"hierarchy-1.2.gexf", readFile(dataDir + "hierarchy-1.2.gexf"), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const GraphDocument whole = readWhole(test.text);
    for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(60), std::size_t(400)}) {
      SCOPED_TRACE(pieceBytes);
      GraphDocument pieces;
      const bool read = grvhost::readGexfInPieces(test.text.data(), test.text.size(), "test.gexf",
                                                  pieces, {0, pieceBytes, 1});
      EXPECT_TRUE(read || !test.cutsHold);
      if (read)
        expectSame(pieces, whole);
      else
        EXPECT_TRUE(pieces.nodeIds.empty() && pieces.warnings.empty());
    }
  }
}

// What the whole parse refuses in a late piece, the pieces refuse too, leaving the document as
// it was, so that the whole parse says where; without it the same text reads in pieces.
TEST(GexfReading, PiecesRefuseWhatTheWholeParseRefuses) {
  const std::string head =
      "<gexf xmlns=\"http://gexf.net/1.3\">\n<graph>\n<attributes class=\"node\">"
      "<attribute id=\"n\" title=\"n\" type=\"integer\"/></attributes>\n<nodes>\n"
      "<node id=\"a\"/>\n<node id=\"b\"/>\n";
  const std::string middle = "</nodes>\n<edges>\n<edge source=\"a\" target=\"b\"/>\n";
  const std::string tail = "</edges>\n</graph>\n</gexf>\n";
  grvhost::ReadLimits shallow;
  shallow.maxDepth = 1;
  const struct {
    std::string text;
    grvhost::ReadLimits limits;
  } refused[] = {
      {head + "<node id=\"a\"/>\n" + middle + tail, {}},
      {head + "<node id=\"c\"><attvalues><attvalue for=\"q\" value=\"1\"/></attvalues></node>\n" +
           middle + tail,
       {}},
      {head +
           "<node id=\"c\"><attvalues><attvalue for=\"n\" value=\"many\"/></attvalues>"
           "</node>\n" +
           middle + tail,
       {}},
      {head + middle + "<edge target=\"a\"/>\n" + tail, {}},
      {head + middle + "<edge source=\"a\" target=\"b\"><nodes/></edge>\n" + tail, {}},
      {head + middle + "<edge source=\"a\" target=\"b\">\n" + tail, {}},
      {head + middle + "<edge source=\"caf\xe9\" target=\"b\"/>\n" + tail, {}},
      {head +
           "<node id=\"c\"><nodes><node id=\"d\"><nodes><node id=\"e\"/></nodes></node>"
           "</nodes></node>\n" +
           middle + tail,
       shallow},
  };
  const std::string plainText = head + middle + tail;
  GraphDocument plain;
  ASSERT_TRUE(
      grvhost::readGexfInPieces(plainText.data(), plainText.size(), "test.gexf", plain, {0, 1, 1}));
  for (const auto& bad : refused) {
    SCOPED_TRACE(bad.text);
    GraphDocument whole;
    std::string error;
    EXPECT_FALSE(grvhost::readGexfWhole(bad.text.data(), bad.text.size(), "test.gexf", whole, error,
                                        bad.limits));
    EXPECT_THAT(error, HasSubstr("test.gexf:"));
    GraphDocument pieces;
    ASSERT_TRUE(grvhost::readGexfInPieces(plainText.data(), plainText.size(), "test.gexf", pieces,
                                          {0, 1, 1}));
    EXPECT_FALSE(grvhost::readGexfInPieces(bad.text.data(), bad.text.size(), "test.gexf", pieces,
                                           {0, 1, 1}, bad.limits));
    EXPECT_EQ(pieces.nodeIds, plain.nodeIds) << "left as it was";
  }
}

// A file of several megabytes is read in pieces by the reading of every day, from its mapping,
// as the whole parse reads it: an edge to a node declared after it and one never declared, a
// thousand values, colours.
TEST(GexfReading, LargeFilesReadInPiecesAsTheyWouldWhole) {
  const unsigned int count = 60000;
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gexf xmlns=\"http://gexf.net/1.3\" "
      "xmlns:viz=\"http://gexf.net/1.3/viz\" version=\"1.3\">\n<graph>\n"
      "<attributes class=\"node\"><attribute id=\"0\" title=\"score\" type=\"double\"/>"
      "</attributes>\n<nodes>\n";
  for (unsigned int i = 0; i < count; ++i)
    text += "  <node id=\"n" + std::to_string(i) + "\" label=\"node " + std::to_string(i) +
            "\"><attvalues><attvalue for=\"0\" value=\"" + std::to_string(i % 1000) +
            "\"/></attvalues><viz:color r=\"" + std::to_string(i % 256) +
            "\" g=\"1\" b=\"2\"/></node>\n";
  text += "</nodes>\n<edges>\n<edge source=\"n0\" target=\"elsewhere\"/>\n";
  for (unsigned int i = 0; i < 2 * count; ++i)
    text += "  <edge id=\"" + std::to_string(i) + "\" source=\"n" + std::to_string(i % count) +
            "\" target=\"n" + std::to_string((7 * i) % count) + "\" weight=\"" +
            std::to_string(i % 5) + "\"/>\n";
  text += "</edges>\n</graph>\n</gexf>\n";
  ASSERT_GT(text.size(), grvhost::GexfPieceSizes().wholeBelow);
  const TemporaryDirectory directory;
  const std::string path = directory.file("large.gexf");
  writeFile(path, text);

  const GraphDocument whole = readWhole(text, path);
  ASSERT_EQ(whole.nodeIds.size(), count + 1);
  ASSERT_EQ(whole.warnings.size(), 1u);
  GraphDocument pieces;
  ASSERT_TRUE(
      grvhost::readGexfInPieces(text.data(), text.size(), path, pieces, grvhost::GexfPieceSizes()));
  expectSame(pieces, whole);
  GraphDocument file;
  std::string error;
  ASSERT_TRUE(grvhost::readGexfFile(path, file, error)) << error;
  expectSame(file, whole);
}
