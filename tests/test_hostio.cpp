// The command's graph readers and writers, legend, measures and output files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "TestFiles.h"
#include "document/GraphDocument.h"
#include "document/Legend.h"
#include "files/AtomicOutputFile.h"
#include "files/MappedFile.h"
#include "graphml/GraphMLPieces.h"
#include "graphml/GraphMLReader.h"
#include "graphml/GraphMLWriter.h"
#include "graphviz/DotReader.h"
#include "graphviz/DotWriter.h"
#include "xml/NameIndex.h"
#include "xml/OrderedChunks.h"
#include "xml/XmlOutput.h"

using grvhost::AttributeKind;
using grvhost::Domain;
using grvhost::GraphDocument;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

// Failure is recorded with EXPECT, not ASSERT, because a function that returns a value cannot use
// ASSERT. A test therefore goes on with whatever document the reader left, and tests that
// dereference a property check it for null first. The name "test.graphml" is only the prefix that
// errors carry; no file of that name is opened. No limits are passed, so the reader's defaults
// apply.
GraphDocument readGraphML(const std::string& text) {
  GraphDocument document;
  std::string error;
  EXPECT_TRUE(grvhost::readGraphMLBuffer(text.data(), text.size(), "test.graphml", document, error))
      << error;
  return document;
}

// Writes into memory instead of a file, so that tests can compare the exact bytes. The usual check
// built on it is a fixed point: text written once, read and written again must come out equal.
std::string writtenGraphML(const GraphDocument& document) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  std::string error;
  EXPECT_TRUE(grvhost::writeGraphML(document, stream, error)) << error;
  // The stream has to be closed before the buffer is used: open_memstream only guarantees the
  // pointer and the size after a flush or a close. The buffer then belongs to the caller, so it is
  // copied into the string and freed here.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The DOT counterpart of the GraphML helper, with the same order of close, copy and free. A null
// style writes the document without a result to show; a test that wants the computed colours in
// Graphviz's own attributes passes a style that names the property.
std::string writtenDot(const GraphDocument& document, const grvhost::ResultStyle* style) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  std::string error;
  EXPECT_TRUE(grvhost::writeDot(document, style, stream, error)) << error;
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Gives null in two cases: no property has that name, or it has one of another type, since the
// cast fails then. A non-null result thus proves both that the attribute was read and that it was
// taken as numbers. The property stays the graph's.
grv::DoubleProperty* numbers(GraphDocument& document, const std::string& name) {
  return dynamic_cast<grv::DoubleProperty*>(document.graph().findProperty(name));
}

// Like the helper for numbers, this never creates anything. Tests that need a colour property the
// document does not have yet call getProperty on the graph instead and use its result without a
// null check.
grv::ColorProperty* colours(GraphDocument& document, const std::string& name) {
  return dynamic_cast<grv::ColorProperty*>(document.graph().findProperty(name));
}

// Every kind of key GraphML has, with defaults, a key for nodes and edges, markup that only
// another program understands, and text that must come back exactly as it was.
const char* const mixedGraphML = R"(<?xml version="1.0" encoding="UTF-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns" xmlns:y="http://www.yworks.com/xml/graphml">
  <key id="size" for="node" attr.name="size" attr.type="double"><default>2.5</default></key>
  <key id="rank" for="node" attr.name="rank" attr.type="int"/>
  <key id="fill" for="node" attr.name="fill" attr.type="string"/>
  <key id="club" for="node" attr.name="club" attr.type="string"/>
  <key id="seen" for="node" attr.name="seen" attr.type="boolean"/>
  <key id="gfx" for="node" yfiles.type="nodegraphics"/>
  <key id="w" for="all" attr.name="weight" attr.type="float"/>
  <key id="title" for="graph" attr.name="title" attr.type="string"><desc>what it shows</desc></key>
  <key id="res" for="graphml" yfiles.type="resources"/>
  <graph id="G" edgedefault="undirected">
    <desc>two members</desc>
    <data key="title">A &amp; B</data>
    <node id="a"><data key="size">1.50</data><data key="rank">007</data><data key="fill">#FF0000</data>
      <data key="club">Mr. Hi</data><data key="seen">true</data><data key="w">3</data>
      <data key="gfx"><y:ShapeNode><y:Fill color="#FFCC00"/></y:ShapeNode></data></node>
    <node id="b"><data key="fill">#00ff0080</data><data key="club">Officer</data></node>
    <edge source="b" target="a" id="e0"><data key="w">0.25</data></edge>
  </graph>
  <data key="res"><y:Resources/></data>
</graphml>
)";

// The keys of the sample cover the choice the reader makes. "fill" is declared a string, but its
// values are all colours, so it becomes a colour property; "club" is a string too and holds names,
// so it stays text; the boolean "seen" stays text as well.
TEST(GraphMLReading, KeysBecomePropertiesOrStayText) {
  GraphDocument document = readGraphML(mixedGraphML);
  EXPECT_FALSE(document.directed);
  EXPECT_EQ(document.graphId, "G");
  ASSERT_EQ(document.graph().numberOfNodes(), 2u);
  ASSERT_EQ(document.graph().numberOfEdges(), 1u);
  // The file says source b, target a. The graph is undirected, yet the ends keep the order of the
  // file, and node ids are looked up by the node's index, which follows the order of declaration:
  // a is 0, b is 1.
  EXPECT_EQ(document.nodeIds[document.graph().source(grv::edge(0)).id], "b");

  grv::DoubleProperty* size = numbers(document, "size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->getNodeValue(grv::node(0)), 1.5);
  EXPECT_EQ(size->getNodeValue(grv::node(1)), 2.5) << "a node without data takes the default";
  ASSERT_NE(numbers(document, "rank"), nullptr);
  EXPECT_EQ(numbers(document, "rank")->getNodeValue(grv::node(0)), 7.0);
  grv::DoubleProperty* weight = numbers(document, "weight");
  ASSERT_NE(weight, nullptr);
  // The key is declared for "all", so one property holds the values of nodes and of edges: 3 on
  // node a and 0.25 on the edge.
  EXPECT_EQ(weight->getNodeValue(grv::node(0)), 3.0);
  EXPECT_EQ(weight->getEdgeValue(grv::edge(0)), 0.25);

  grv::ColorProperty* fill = colours(document, "fill");
  ASSERT_NE(fill, nullptr);
  // Six hex digits leave the alpha at 255. With eight, as in #00ff0080 below, the last pair is the
  // alpha: 0x80 is 128. Upper and lower case digits are both read.
  EXPECT_EQ(fill->getNodeValue(grv::node(0)), grv::Color(255, 0, 0, 255));
  EXPECT_EQ(fill->getNodeValue(grv::node(1)), grv::Color(0, 255, 0, 128));

  for (const char* text : {"club", "seen"}) {
    EXPECT_EQ(document.graph().findProperty(text), nullptr) << text;
    EXPECT_EQ(document.attributeKind(text), AttributeKind::Text) << text;
  }
}

// The numbers were parsed on reading, but 1.50 must not come back as 1.5, nor 007 as 7. The writer
// therefore needs the text a value came with, not just the double made from it.
TEST(GraphMLReading, WritesBackWhatItDidNotChange) {
  GraphDocument document = readGraphML(mixedGraphML);
  const std::string written = writtenGraphML(document);
  // The last fragment joins the root's own data with the closing tag, so it also checks the place:
  // data that stood after the graph element must again come last in the document, not inside the
  // graph.
  for (const char* kept :
       {"<data key=\"size\">1.50</data>", "<data key=\"rank\">007</data>",
        "<data key=\"club\">Mr. Hi</data>", "<data key=\"seen\">true</data>",
        "<data key=\"title\">A &amp; B</data>",
        "<data key=\"gfx\"><y:ShapeNode><y:Fill color=\"#FFCC00\"/></y:ShapeNode></data>",
        "yfiles.type=\"nodegraphics\"", "<default>2.5</default>", "id=\"e0\"",
        "xmlns:y=\"http://www.yworks.com/xml/graphml\"", "edgedefault=\"undirected\"",
        "<desc>what it shows</desc>", "<desc>two members</desc>",
        "<data key=\"res\"><y:Resources/></data>\n</graphml>"})
    EXPECT_THAT(written, HasSubstr(kept));
  EXPECT_THAT(written, HasSubstr("<data key=\"fill\">#FF0000</data>"))
      << "a colour the run did not change keeps its text";

  // Read back, the copy holds the same graph.
  GraphDocument again = readGraphML(written);
  EXPECT_EQ(again.nodeIds, document.nodeIds);
  EXPECT_EQ(numbers(again, "weight")->getEdgeValue(grv::edge(0)), 0.25);
  EXPECT_EQ(colours(again, "fill")->getNodeValue(grv::node(1)), grv::Color(0, 255, 0, 128));
  // Compared with the first written text rather than with the sample, because the writer lays out
  // elements in its own way, for example with a space before "/>". After one pass the layout must
  // be settled and change no more.
  EXPECT_EQ(writtenGraphML(again), written);
}

// Values set by a run may not fit the type their key was declared with. Here 1.5 goes into "rank",
// which the file declares as int, so the writer has to declare the attribute anew as double, under
// an id of its own making.
TEST(GraphMLReading, ComputedValuesGetAKeyThatFitsThem) {
  GraphDocument document = readGraphML(mixedGraphML);
  numbers(document, "rank")->setNodeValue(grv::node(0), 1.5);
  // Setting a value does not by itself say what the column now holds. This call names the domain,
  // the attribute and its kind, and the writer's new key declaration further down is what follows
  // from it.
  document.markComputed(Domain::Node, "rank", AttributeKind::Number);
  auto* result = document.graph().getProperty<grv::ColorProperty>("viewColor");
  result->setNodeValue(grv::node(1), grv::Color(1, 2, 3, 4));
  document.markComputed(Domain::Node, "viewColor", AttributeKind::Colour);
  const std::string written = writtenGraphML(document);
  // "rank" is the only key of the sample with the type int, so the absence of that type anywhere
  // in the text shows that the old declaration is gone and not merely joined by a second one.
  EXPECT_THAT(written, Not(HasSubstr("attr.type=\"int\""))) << "1.5 is no int";
  // MatchesRegex has to match the whole text, hence the ".*" at both ends. The id is left open as
  // a "d" with digits, since only its form is fixed here, not its number.
  EXPECT_THAT(written, MatchesRegex(".*<key id=\"d[0-9]+\" for=\"node\" attr.name=\"rank\" "
                                    "attr.type=\"double\" />.*"));
  // Each channel is two hex digits with the alpha last: 1, 2, 3, 4 gives #01020304. Starting the
  // fragment with ">" makes sure that this is the whole value of a data element.
  EXPECT_THAT(written, HasSubstr(">#01020304</data>"));
  GraphDocument again = readGraphML(written);
  EXPECT_EQ(numbers(again, "rank")->getNodeValue(grv::node(0)), 1.5);
  EXPECT_EQ(colours(again, "viewColor")->getNodeValue(grv::node(1)), grv::Color(1, 2, 3, 4));
}

TEST(GraphMLReading, BadDocumentsNameTheFileAndLine) {
  const std::string head =
      "<graphml>\n<key id=\"w\" for=\"node\" attr.name=\"w\" attr.type=\"double\"/>\n"
      "<key id=\"n\" for=\"node\" attr.name=\"n\" attr.type=\"long\"/>\n"
      "<key id=\"s\" for=\"node\" attr.name=\"s\" attr.type=\"string\"/>\n<graph>\n";
  // Builds depth opening tags, the inner text and as many closing tags. With 300 levels the
  // message still says 257: reading stops at the first level over the limit of 256 and does not
  // measure the full depth.
  auto nested = [](std::size_t depth, const std::string& inner) {
    std::string text;
    for (std::size_t level = 0; level < depth; ++level) text += "<a>";
    text += inner;
    for (std::size_t level = 0; level < depth; ++level) text += "</a>";
    return text;
  };
  const grvhost::ReadLimits defaults;
  grvhost::ReadLimits small;
  // Small enough that a few bytes go past it: "12345" is 5 bytes against a limit of 4. This way
  // the limits are tested without texts of megabytes.
  small.maxValueBytes = 4;
  small.maxDepth = 2;
  // Byte positions in the messages count from one over the whole document. In the case with
  // caf\xe9 the five lines take 190 bytes, and the line break and the text up to "caf" 14 more, so
  // the bad byte is number 205.
  const struct {
    std::string text;
    grvhost::ReadLimits limits;
    // Only a part of the expected message. Where XML is malformed the parser's own words follow
    // the colon, and some cases leave out the position, so the comparison below looks for a
    // substring and not for the whole error.
    std::string message;
  } cases[] = {
      {head + "<node id=\"a\">\n</graph></graphml>", defaults, "test.graphml:7:3: malformed XML: "},
      {head + "<node id=\"a\"><data key=\"w\">x1</data></node>\n</graph></graphml>", defaults,
       "test.graphml:6: the value \"x1\" of key \"w\" (w) is not a number"},
      {head + "<node id=\"a\"><data key=\"n\">2.5</data></node>\n</graph></graphml>", defaults,
       "test.graphml:6: the value \"2.5\" of key \"n\" (n) is not an integer"},
      {head + "<node id=\"a\"/>\n<node id=\"a\"/>\n</graph></graphml>", defaults,
       "test.graphml:7: a second node with the id \"a\""},
      {head + "<node id=\"a\"><data key=\"q\">1</data></node></graph></graphml>", defaults,
       "test.graphml:6: <data> names the undeclared key \"q\""},
      {"<graphml>\n</graphml>", defaults, "test.graphml:1: no <graph> element"},
      {"<html/>", defaults, "test.graphml:1: not a GraphML document: the root element is <html>"},
      {"", defaults, "test.graphml:1:1: malformed XML: "},
      // Text that is not UTF-8, and characters XML does not allow, even where pugixml takes them.
      {head + "\n<node id=\"caf\xe9\"/></graph></graphml>", defaults,
       "test.graphml:7: byte 205 (0xe9) is not UTF-8 text"},
      {head + "<node id=\"a\"><data key=\"s\">\xc0\xaf</data></node></graph></graphml>", defaults,
       "(0xc0) is not UTF-8 text"},
      {head + "<node id=\"a\"><data key=\"s\">\x01</data></node></graph></graphml>", defaults,
       "(0x01) is not UTF-8 text or is a character XML does not allow"},
      {head + "<node id=\"\xed\xa0\x80\"/></graph></graphml>", defaults, "(0xed) is not UTF-8"},
      // Limits on what no real graph holds: they name the option that lifts them.
      {head + "<node id=\"a\"><data key=\"s\">" + nested(300, "x") +
           "</data></node></graph></graphml>",
       defaults,
       "test.graphml:6: markup nested 257 levels deep, more than the limit of 256 (--max-depth)"},
      {head + "<node id=\"a\"><data key=\"s\">" + nested(3, "") +
           "</data></node></graph></graphml>",
       small, "markup nested 3 levels deep, more than the limit of 2 (--max-depth)"},
      {head + "<node id=\"a\"><data key=\"s\">12345</data></node></graph></graphml>", small,
       "test.graphml:6: a value of 5 bytes, more than the limit of 4 (--max-value-bytes)"},
      {head +
           "<node id=\"a\"><graph><node id=\"b\"><graph/></node></graph></node></graph></graphml>",
       small,
       "test.graphml:6: graphs nested 4 levels deep, more than the limit of 2 (--max-depth)"},
  };
  for (const auto& bad : cases) {
    GraphDocument document;
    std::string error;
    EXPECT_FALSE(grvhost::readGraphMLBuffer(bad.text.data(), bad.text.size(), "test.graphml",
                                            document, error, bad.limits))
        << bad.text;
    EXPECT_THAT(error, HasSubstr(bad.message)) << bad.text;
    // A reader that filled the caller's document as it went would leave nodes behind here, since
    // several of the cases fail only after a valid node has been read.
    EXPECT_EQ(document.graph().numberOfNodes(), 0u)
        << "a failed read leaves the document as it was";
  }
  // Zero lifts a limit: the same deep value is read, and written back no larger than it came.
  grvhost::ReadLimits unlimited;
  // Reading and writing both have to cope with 20000 levels once the limit is off. The value alone
  // is 7 bytes a level plus the "x", 140001 bytes in all.
  unlimited.maxDepth = 0;
  unlimited.maxValueBytes = 0;
  const std::string value = nested(20000, "x");
  const std::string text =
      head + "<node id=\"a\"><data key=\"s\">" + value + "</data></node></graph></graphml>";
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readGraphMLBuffer(text.data(), text.size(), "test.graphml", document, error,
                                         unlimited))
      << error;
  const std::string written = writtenGraphML(document);
  EXPECT_THAT(written, HasSubstr("<data key=\"s\">" + value + "</data>"));
  // The 400 spare bytes allow for the different layout of the few elements around the value. A
  // writer that indented the nested markup would go far beyond them, as the indentation would grow
  // with every one of the 20000 levels.
  EXPECT_LT(written.size(), text.size() + 400);
}

// Each kind of leniency gives one warning, however often it occurs, with a count and the first
// occurrence. The text has two undeclared nodes, two keys used on the wrong kind of element and
// one nested graph, and so three warnings in all.
TEST(GraphMLReading, ReadsWhatOtherToolsWriteWithOneWarningEach) {
  const std::string text =
      "<graphml>\n"
      "<key id=\"w\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>\n"
      "<key id=\"t\" for=\"graph\" attr.name=\"title\" attr.type=\"string\"/>\n"
      "<graph edgedefault=\"undirected\">\n"
      "<node id=\"a\"><data key=\"w\">2</data></node>\n"
      "<node id=\"b\"><data key=\"w\">3</data><data key=\"t\">big</data>\n"
      "  <graph><node id=\"b1\"/><edge source=\"b1\" target=\"a\"/></graph></node>\n"
      "<edge source=\"a\" target=\"x\"><data key=\"w\">0.5</data></edge>\n"
      "<edge source=\"y\" target=\"x\"/>\n"
      "</graph></graphml>\n";
  const GraphDocument document = readGraphML(text);
  EXPECT_EQ(document.nodeIds, (std::vector<std::string>{"a", "b", "b1", "x", "y"}));
  EXPECT_EQ(document.graph().numberOfEdges(), 3u);
  // The two edges of the top graph are 0 and 1, although the nested edge stands before them in the
  // file. Nested graphs are read after the whole graph that holds them, which makes b1 -> a the
  // last edge.
  EXPECT_EQ(document.graph().target(grv::edge(2)), grv::node(0))
      << "b1 -> a, from the nested graph";
  EXPECT_THAT(document.warnings,
              ::testing::ElementsAre(
                  "line 8: edges name nodes that the file does not declare: they are added as "
                  "nodes (2 nodes, first \"x\")",
                  "line 5: keys are used on another kind of element than they are declared for: "
                  "accepted there (2 keys, first \"w\" for edge on a node)",
                  "line 7: nested graphs are flattened: their nodes and edges join the top graph, "
                  "their own data are dropped (1 graph, first in node \"b\")"));
  auto* weight = dynamic_cast<grv::DoubleProperty*>(document.graph().findProperty("weight"));
  ASSERT_NE(weight, nullptr);
  EXPECT_EQ(weight->getNodeValue(grv::node(1)), 3.0) << "an edge key used on nodes";
  EXPECT_EQ(weight->getEdgeValue(grv::edge(0)), 0.5);
  const std::string written = writtenGraphML(document);
  EXPECT_THAT(written, HasSubstr("<node id=\"x\" />"));
  EXPECT_THAT(written, HasSubstr("<data key=\"w\">3</data>"));
  // Writing turns the undeclared nodes into declared ones and the nested graph into part of the
  // top graph, so two of the three warnings have no cause left. The keys keep the kind they were
  // declared for and are still used on nodes.
  EXPECT_TRUE(readGraphML(written).warnings.size() == 1)
      << "written back, only the key used on nodes is still lenient";
}

// Numbers whose text cannot be rebuilt from the double: -0, one that is too large and one that is
// too small. Read as text or as number, each must be written back as it stood.
TEST(GraphMLReading, ValuesKeepTheFormTheyWereWrittenIn) {
  const std::string text =
      "<graphml>\n<key id=\"x\" for=\"node\" attr.name=\"x\" attr.type=\"double\"/>\n"
      "<key id=\"s\" for=\"node\" attr.name=\"s\" attr.type=\"string\"/>\n<graph>\n"
      "<node id=\"a\"><data key=\"x\">-0</data><data key=\"s\">0x10</data></node>\n"
      "<node id=\"b\"><data key=\"x\">1e400</data><data key=\"s\">-0</data></node>\n"
      "<node id=\"c\"><data key=\"x\">-1e-400</data><data key=\"s\">1e400</data></node>\n"
      "</graph></graphml>\n";
  GraphDocument document = readGraphML(text);
  EXPECT_EQ(document.attributeKind("s"), AttributeKind::Text);
  // 1e400 is beyond the range of a double and is read as infinity rather than refused. In the next
  // line -1e-400 is too small and becomes zero; the comparison with 0.0 holds for a negative zero
  // as well.
  EXPECT_EQ(numbers(document, "x")->getNodeValue(grv::node(1)), HUGE_VAL);
  EXPECT_EQ(numbers(document, "x")->getNodeValue(grv::node(2)), 0.0);
  const std::string written = writtenGraphML(document);
  for (const char* kept : {"<data key=\"x\">-0</data>", "<data key=\"s\">0x10</data>",
                           "<data key=\"x\">1e400</data>", "<data key=\"s\">-0</data>",
                           "<data key=\"x\">-1e-400</data>", "<data key=\"s\">1e400</data>"})
    EXPECT_THAT(written, HasSubstr(kept));

  std::string error;
  GraphDocument dot;
  const std::string dotText = "digraph { a [x=\"-0\", s=\"0x10\"]; b [x=2] }";
  ASSERT_TRUE(grvhost::readDotBuffer(dotText.data(), dotText.size(), "test.dot", dot, error))
      << error;
  // The quotes around -0 in the source are not needed, as it is a valid DOT number, and they go.
  // 0x10 is neither a number nor a name in DOT, so in the next line the quotes have to stay for
  // the text to parse again.
  EXPECT_THAT(writtenDot(dot, nullptr), HasSubstr("x=-0"));
  EXPECT_THAT(writtenDot(dot, nullptr), HasSubstr("s=\"0x10\""));
}

// Whitespace alone is a value where xml:space="preserve" holds, on the element or inherited, as
// yEd marks its labels; elsewhere, or under xml:space="default", it only lays the markup out.
TEST(GraphMLReading, WhitespaceIsTextOnlyWherePreserved) {
  // Four nodes, four cases: preserved on the data element itself, not preserved at all, preserved
  // on an element inside the value and inherited from there, and markup with blanks but no mark.
  const std::string text =
      "<graphml xmlns:y=\"http://www.yworks.com/xml/graphml\">\n"
      "<key id=\"s\" for=\"node\" attr.name=\"note\" attr.type=\"string\"/>\n"
      "<key id=\"g\" for=\"node\" yfiles.type=\"nodegraphics\"/>\n<graph>\n"
      "<node id=\"a\"><data key=\"s\" xml:space=\"preserve\"> </data></node>\n"
      "<node id=\"b\"><data key=\"s\">\n  </data></node>\n"
      "<node id=\"c\">\n  <data key=\"g\">\n    <y:ShapeNode xml:space=\"preserve\"> "
      "<y:Label>\t</y:Label><y:Fill xml:space=\"default\"> </y:Fill>\n    </y:ShapeNode>\n"
      "  </data>\n</node>\n"
      "<node id=\"d\"><data key=\"g\"><y:ShapeNode>\n<y:Label> </y:Label>\n</y:ShapeNode></data>"
      "</node>\n</graph></graphml>\n";
  // Copies the texts of the node column with the given name. An absent column gives an empty
  // vector, which differs from four empty strings, so a missing column cannot pass for one without
  // values. The key "g" has no attr.name, and its column goes by the key's id.
  const auto values = [](const GraphDocument& document, const std::string& name) {
    for (const grvhost::AttributeColumn& column : document.columns(grvhost::Domain::Node))
      if (column.name == name) return column.text;
    return std::vector<std::string>();
  };
  const std::vector<std::string> notes{" ", "", "", ""};
  // For node c the tab in the label is kept because the label inherits the mark, while the fill
  // turns it off and loses its blank. The line break before the closing tag lies within the
  // preserving element and stays; the blanks around that element do not.
  const std::vector<std::string> markup{
      "", "",
      "<y:ShapeNode xml:space=\"preserve\"> <y:Label>\t</y:Label><y:Fill xml:space=\"default\""
      "/>\n    </y:ShapeNode>",
      "<y:ShapeNode><y:Label/></y:ShapeNode>"};
  const GraphDocument whole = readGraphML(text);
  EXPECT_EQ(values(whole, "note"), notes);
  EXPECT_EQ(values(whole, "g"), markup);
  // With a size of 1 the text is cut wherever a cut can go, with 60 every few elements. The marks
  // have to be seen inside a piece just as in the whole parse, and comparing the written texts
  // covers all columns at once.
  for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(60)}) {
    GraphDocument pieces;
    ASSERT_TRUE(grvhost::readGraphMLInPieces(text.data(), text.size(), "test.graphml", pieces,
                                             grvhost::PieceSizes{0, pieceBytes}));
    EXPECT_EQ(writtenGraphML(pieces), writtenGraphML(whole)) << pieceBytes;
  }
  // Written with the mark, so that it reads back, by this reader or another.
  const std::string written = writtenGraphML(whole);
  // The value is a lone blank, so the writer has to put the mark on the data element. Without it
  // the next read would take the blank for layout, and the note would come back empty.
  EXPECT_THAT(written, HasSubstr("<data key=\"s\" xml:space=\"preserve\"> </data>"));
  const GraphDocument again = readGraphML(written);
  EXPECT_EQ(values(again, "note"), notes);
  EXPECT_EQ(writtenGraphML(again), written);
}

// Files of more than a few megabytes are read a piece at a time, cut before a node or an edge;
// what a piece holds must read as it would in the whole document, and a cut that does not hold
// (inside a CDATA section here) must leave the whole document to be read as one.
// Names up to eight bytes are kept in the index itself, longer ones beside it: ends must find
// their node by the whole name either way, and a second node of a name is refused.
TEST(GraphMLReading, EdgeEndsFindTheirNodeByTheWholeName) {
  // Chosen around the limit of eight bytes: seven, exactly eight, the same eight with a blank
  // added, and two names that differ only in their ninth byte. The accented name has three letters
  // but five bytes, and x&amp;y is three bytes once read.
  std::vector<std::string> names = {
      "",          "a",       "abcdefg",           "abcdefgh", "abcdefgh ",        "abcdefghi",
      "abcdefghj", "bcdefgh", "\xc3\xa9t\xc3\xa9", "x&amp;y",  "abcdefghijklmnopq"};
  // Enough more, of every length, that the index grows several times.
  for (unsigned int i = 0; i < 5000; ++i)
    names.push_back(std::string(1 + i % 19, static_cast<char>('a' + i % 26)) + std::to_string(i));
  std::string text = "<graphml><graph>\n";
  for (const std::string& name : names) text += "<node id=\"" + name + "\"/>\n";
  // Edge i runs from name i to the name at the mirrored place, so each name is looked up once as a
  // source and once as a target. With 5011 names the expected target of edge 0 is node 5010, and
  // edge 2505 is a self-loop.
  for (std::size_t i = 0; i < names.size(); ++i)
    text += "<edge source=\"" + names[i] + "\" target=\"" + names[names.size() - 1 - i] + "\"/>\n";
  text += "</graph></graphml>\n";
  const GraphDocument document = readGraphML(text);
  const grv::Graph& graph = document.graph();
  ASSERT_EQ(graph.numberOfNodes(), names.size());
  ASSERT_EQ(graph.numberOfEdges(), names.size());
  for (unsigned int i = 0; i < names.size(); ++i) {
    const auto& ends = graph.ends(grv::edge(i));
    EXPECT_EQ(ends.first.id, i);
    EXPECT_EQ(ends.second.id, names.size() - 1 - i);
  }
  // Ids are kept as read, with the entity resolved. The edges above spelled the name with the
  // entity too, so both sides have to go through the same decoding to meet.
  EXPECT_EQ(document.nodeIds[9], "x&y");

  for (const char* repeated : {"abcdefgh", "abcdefghi", ""}) {
    const std::string twice = "<graphml><graph>\n<node id=\"abcdefgh \"/>\n<node id=\"" +
                              std::string(repeated) + "\"/>\n<node id=\"" + repeated +
                              "\"/>\n</graph></graphml>\n";
    GraphDocument refused;
    std::string error;
    EXPECT_FALSE(
        grvhost::readGraphMLBuffer(twice.data(), twice.size(), "test.graphml", refused, error));
    EXPECT_EQ(error, "test.graphml:4: a second node with the id \"" + std::string(repeated) + "\"");
  }
}

// Puts half of the edges before any node, nested graphs and graph data in the middle, and the
// other edges after them. Pieces thus meet names whose nodes lie in later pieces, and must still
// number nodes and edges as a single pass over the text would.
TEST(GraphMLReading, LargeFilesReadInPiecesAsTheyWouldWhole) {
  const std::string head =
      "<?xml version=\"1.0\"?>\n<graphml>\n"
      "<key id=\"s\" for=\"node\" attr.name=\"score\" attr.type=\"double\"/>\n"
      "<key id=\"t\" for=\"graph\" attr.name=\"title\" attr.type=\"string\"/>\n"
      "<key id=\"x\" for=\"node\" attr.name=\"text\" attr.type=\"string\"/>\n"
      "<graph edgedefault=\"undirected\">\n";
  const unsigned int count = 200000;
  std::string nodes;
  for (unsigned int i = 0; i < count; ++i)
    nodes += "<node id=\"n" + std::to_string(i) + "\"><data key=\"s\">" + std::to_string(i % 7) +
             "</data></node>\n";
  std::string edges;
  // Each edge names a node declared after it once, and the last one a node never declared.
  for (unsigned int i = 0; i + 1 < count; ++i)
    edges += "<edge source=\"n" + std::to_string(i) + "\" target=\"n" +
             std::to_string(count - 1 - i) + "\"/>\n";
  edges += "<edge source=\"n0\" target=\"elsewhere\"/>\n";
  const std::string middle =
      "<data key=\"t\">in the middle</data>\n"
      "<node id=\"outer\"><graph><node id=\"inner\"/><edge source=\"inner\" target=\"n1\"/>"
      "</graph></node>\n";
  const std::string tail = "</graph>\n<data key=\"t\">after</data>\n</graphml>\n";

  // Cuts the edges just after the line break that follows the middle, so that both halves consist
  // of complete lines.
  const std::size_t half = edges.find('\n', edges.size() / 2) + 1;
  const std::string pieces =
      head + edges.substr(0, half) + nodes + middle + edges.substr(half) + tail;
  // Guards the purpose of the test: if the text became smaller, the reader could take it in one
  // parse, and the pieces would no longer be exercised.
  ASSERT_GT(pieces.size(), std::size_t(9) << 20);
  GraphDocument document = readGraphML(pieces);
  // The three extra nodes are "outer", "inner" and "elsewhere". The edges are count - 1 from the
  // loop, one to "elsewhere" and one in the nested graph, which makes count + 1.
  EXPECT_EQ(document.graph().numberOfNodes(), count + 3);
  EXPECT_EQ(document.graph().numberOfEdges(), count + 1);
  EXPECT_EQ(document.nodeIds[count], "outer");
  EXPECT_EQ(document.nodeIds[count + 1], "inner");
  EXPECT_EQ(document.nodeIds.back(), "elsewhere");
  EXPECT_EQ(numbers(document, "score")->getNodeValue(grv::node(count - 1)), (count - 1) % 7);
  // Edge 3 stands before all the nodes in the text, yet its ends are nodes 3 and count - 4: node
  // numbers follow the declarations, not the first mention in an edge. Only a name that is never
  // declared gets its number at the end.
  EXPECT_EQ(document.graph().source(grv::edge(3)), grv::node(3));
  EXPECT_EQ(document.graph().target(grv::edge(3)), grv::node(count - 4));
  // The same key is used twice, inside the graph and after it. The first value belongs to the
  // graph and the second to the root element, so they end up in different lists instead of one
  // replacing the other.
  ASSERT_EQ(document.graphAttributes.size(), 1u);
  EXPECT_EQ(document.graphAttributes[0].value, "in the middle");
  ASSERT_EQ(document.graphml.rootData.size(), 1u);
  EXPECT_THAT(document.warnings,
              ::testing::ElementsAre(HasSubstr("(1 node, first \"elsewhere\")"),
                                     HasSubstr("(1 graph, first in node \"outer\")")));

  // From a file, mapped and given back a piece at a time, the same document.
  TemporaryDirectory directory;
  writeFile(directory.file("large.graphml"), pieces);
  GraphDocument fromFile;
  std::string fileError;
  ASSERT_TRUE(grvhost::readGraphMLFile(directory.file("large.graphml"), fromFile, fileError))
      << fileError;
  EXPECT_EQ(fromFile.nodeIds, document.nodeIds);
  EXPECT_EQ(fromFile.warnings, document.warnings);
  EXPECT_EQ(writtenGraphML(fromFile), writtenGraphML(document));

  // A value of megabytes of text that looks like nodes: no cut may fall inside it.
  std::string lookalike;
  for (unsigned int i = 0; i < count; ++i)
    lookalike += "\n<node id=\"fake" + std::to_string(i) + "\"><data key=\"s\">1</data></node>";
  const std::string cdata = head + nodes + "<node id=\"v\"><data key=\"x\"><![CDATA[" + lookalike +
                            "]]></data></node>\n" + edges + tail;
  GraphDocument whole = readGraphML(cdata);
  // The declared nodes, "v" and the undeclared "elsewhere". One node more would mean that a piece
  // began inside the CDATA section and took its text for elements.
  EXPECT_EQ(whole.graph().numberOfNodes(), count + 2);
  EXPECT_EQ(whole.findColumn(Domain::Node, "text")->text[count], lookalike);

  // An error in a large file names the line as the whole document has it.
  const std::string bad = head + nodes + edges + "<edge source=\"n1\"/>\n" + tail;
  std::string error;
  EXPECT_FALSE(grvhost::readGraphMLBuffer(bad.data(), bad.size(), "test.graphml", document, error));
  EXPECT_EQ(error,
            "test.graphml:" + std::to_string(7 + 2 * count) + ": an <edge> without a target");
}

// The same text read in pieces, parsed on several threads, and whole (a comment of lookalike
// nodes before its end leaves a cut that does not hold): the same document, the same warnings
// with the same lines, and the graphs nested in nodes read after the whole top graph.
TEST(GraphMLReading, PiecesReadOnThreadsGiveTheDocumentOfTheWholeParse) {
  // Two keys, an int and a double, share the name "score", and the nested graph comes first in the
  // text although its contents are to be numbered last. Both need knowledge of the whole document
  // that no single piece has.
  std::string text =
      "<?xml version=\"1.0\"?>\n<graphml>\n"
      "<key id=\"s\" for=\"node\" attr.name=\"score\" attr.type=\"int\"/>\n"
      "<key id=\"s2\" for=\"node\" attr.name=\"score\" attr.type=\"double\"/>\n"
      "<key id=\"c\" for=\"all\" attr.name=\"colour\" attr.type=\"string\"/>\n"
      "<key id=\"m\" for=\"node\" attr.name=\"note\" attr.type=\"string\"/>\n"
      "<key id=\"w\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>\n"
      "<graph edgedefault=\"directed\">\n"
      "<node id=\"outer\"><graph><node id=\"inner\"/><edge source=\"inner\" target=\"n5\"/>"
      "</graph></node>\n";
  const unsigned int count = 100000;
  // Each edge stands before the node it starts from. The targets jump about the whole range, since
  // 7919 shares no factor with count, so most ends lie in pieces far away. The product stays below
  // 2^32.
  for (unsigned int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "<edge id=\"e" + n + "\" source=\"n" + n + "\" target=\"n" +
            std::to_string(i * 7919 % count) + "\"><data key=\"w\">" + std::to_string(i % 13) +
            ".5</data>" + (i % 1000 == 7 ? "<data key=\"s\">3</data>" : "") + "</edge>\n";
    text += "<node id=\"n" + n + "\"><data key=\"" + (i % 2 ? "s" : "s2") + "\">" +
            std::to_string(i % 100) + "</data>" +
            (i % 3 == 0 ? "<data key=\"c\">#ff0000</data>" : "") +
            (i % 5000 == 1 ? "<data key=\"m\">a <b>bold</b> note</data>" : "") + "</node>\n";
    // Near the end, so that a late piece also has a nested graph and an undeclared node. It
    // follows node n99990, which is number 99991 because "outer" is 0; "late" is therefore 99992,
    // the count - 8 expected below.
    if (i == count - 10)
      text +=
          "<node id=\"late\"><graph><node id=\"deep\"/></graph></node>\n"
          "<edge source=\"late\" target=\"nowhere\"/>\n";
  }
  // Longer than a piece, so that a cut falls in it.
  std::string lookalike = "<!--";
  for (unsigned int i = 0; i < 250000; ++i)
    lookalike += "\n<node id=\"fake" + std::to_string(i) + "\"/>";
  lookalike += "\n-->\n";
  const std::string tail = "</graph>\n</graphml>\n";
  ASSERT_GT(text.size(), std::size_t(12) << 20);

  // Read in pieces, not left to the whole parse by a cut that fails.
  const std::string piecewise = text + tail;
  GraphDocument pieces;
  // Called directly because it returns false when a cut does not hold, where the general reader
  // would quietly turn to the whole parse. Without this check the comparison could be one of the
  // whole parse with itself.
  ASSERT_TRUE(grvhost::readGraphMLInPieces(piecewise.data(), piecewise.size(), "test.graphml",
                                           pieces, grvhost::PieceSizes()));
  // The comment goes after all the elements, so it adds nothing to the document and moves no line
  // that a warning names. All it changes is the way the text is read.
  const GraphDocument whole = readGraphML(text + lookalike + tail);
  // Compared whole, not printed: the documents are megabytes.
  EXPECT_TRUE(pieces.nodeIds == whole.nodeIds);
  EXPECT_TRUE(pieces.edgeIds == whole.edgeIds);
  EXPECT_EQ(pieces.warnings, whole.warnings);
  EXPECT_TRUE(writtenGraphML(pieces) == writtenGraphML(whole));
  // The top graph gives "outer", "late" and the count nodes, numbers 0 to count + 1. Then come the
  // nested "inner" and "deep" in the order of their graphs, and last "nowhere", which only an edge
  // names.
  ASSERT_EQ(whole.nodeIds.size(), count + 5);
  EXPECT_EQ(whole.nodeIds[count - 8], "late");
  EXPECT_EQ(whole.nodeIds[count + 2], "inner");
  EXPECT_EQ(whole.nodeIds[count + 3], "deep");
  EXPECT_EQ(whole.nodeIds[count + 4], "nowhere");
  EXPECT_EQ(whole.warnings.size(), 3u);
}

// A small text cut into pieces of any size, down to one before every node and edge that can
// start one: the document of the whole parse of the same text, written the same, with the same
// warnings at the same lines. (Text before the children of nested graphs keeps cuts out of
// them.) What the whole parse refuses, the pieces refuse too, leaving the document as it was,
// and a cut that does not hold leaves the text to the whole parse.
TEST(GraphMLReading, PiecesOfAnySizeGiveTheWholeParseOfTheSameText) {
  // Gathers in a few lines what could differ between the two ways of reading: an edge before its
  // nodes, an element inside a comment, markup within a title, two keys of one name, nested graphs
  // two deep and one inside an edge, and text in front of a node.
  const std::string lenient =
      "<?xml version=\"1.0\"?>\n<graphml>\n"
      "<key id=\"r\" for=\"node\" attr.name=\"rank\" attr.type=\"int\"/>\n"
      "<key id=\"r2\" for=\"node\" attr.name=\"rank\" attr.type=\"double\"/>\n"
      "<key id=\"w\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\">"
      "<default>1</default></key>\n"
      "<key id=\"c\" for=\"node\" attr.name=\"colour\" attr.type=\"string\"/>\n"
      "<key id=\"t\" for=\"graph\" attr.name=\"title\" attr.type=\"string\"/>\n"
      "<graph id=\"G\" edgedefault=\"directed\">\n"
      "<edge source=\"a\" target=\"b\"><data key=\"w\">2.5</data></edge>\n"
      "<!-- <node id=\"in a comment\"/> -->\n"
      "<data key=\"t\">the <b>title</b></data>\n"
      "<node id=\"a\"><data key=\"r\">3</data><data key=\"c\">#ff0000</data></node>\n"
      "<node id=\"b\"><data key=\"r2\">0.5</data><data key=\"w\">7</data>\n"
      "  <graph>.<node id=\"b1\"/>.<node id=\"b2\"><graph>.<node id=\"b21\"/></graph></node>\n"
      "  .<edge source=\"b1\" target=\"b21\"/></graph></node>\n"
      "<edge source=\"b\" target=\"nowhere\" id=\"e1\"/>\n"
      "text <node id=\"after text\"><data key=\"c\"><i>markup</i></data></node>\n"
      "<edge source=\"after text\" target=\"a\"><graph>.<node id=\"in an edge\"/></graph></edge>\n"
      "<desc>other markup</desc>\n"
      "</graph>\n<data key=\"t\">after</data>\n</graphml>\n";
  const std::vector<std::string> texts = {
      mixedGraphML, lenient,
      readFile(std::string(GRIVANE_TEST_DATA_DIR) + "/tools/primer.graphml")};
  for (const std::string& text : texts) {
    GraphDocument whole;
    std::string error;
    // The whole parse is called by name to serve as the reference. The general reader chooses
    // between the two ways itself and would not say which of them it took.
    ASSERT_TRUE(grvhost::readGraphMLWhole(text.data(), text.size(), "test.graphml", whole, error))
        << error;
    for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(60), std::size_t(400)}) {
      SCOPED_TRACE(pieceBytes);
      GraphDocument pieces;
      ASSERT_TRUE(grvhost::readGraphMLInPieces(text.data(), text.size(), "test.graphml", pieces,
                                               grvhost::PieceSizes{0, pieceBytes}));
      EXPECT_EQ(pieces.nodeIds, whole.nodeIds);
      EXPECT_EQ(pieces.edgeIds, whole.edgeIds);
      // Warnings carry line numbers and counts of the whole text, so equal warnings show that the
      // pieces' own counts were added up and their lines shifted correctly, even with a piece for
      // each element.
      EXPECT_EQ(pieces.warnings, whole.warnings);
      EXPECT_EQ(writtenGraphML(pieces), writtenGraphML(whole));
    }
  }

  const std::string head =
      "<graphml>\n<key id=\"n\" for=\"node\" attr.name=\"n\" attr.type=\"double\"/>\n"
      "<graph>\n<node id=\"a\"/>\n<node id=\"b\"/>\n<edge source=\"a\" target=\"b\"/>\n";
  const std::string tail = "</graph></graphml>\n";
  grvhost::ReadLimits shallow;
  shallow.maxDepth = 3;
  // Each entry adds one thing that the reader refuses to a text that is otherwise fine: a repeated
  // id, a missing target, an undeclared key, markup where a number belongs, a port, an odd
  // direction, a hyperedge, bytes that are not UTF-8, and nesting past the limit.
  const struct {
    std::string text;
    grvhost::ReadLimits limits;
  } refused[] = {
      {head + "<node id=\"a\"/>\n" + tail, {}},
      {head + "<edge source=\"a\"/>\n" + tail, {}},
      {head + "<node id=\"c\"><data key=\"q\">1</data></node>\n" + tail, {}},
      {head + "<node id=\"c\"><data key=\"n\"><b>1</b></data></node>\n" + tail, {}},
      {head + "<edge source=\"a\" target=\"b\"><port name=\"p\"/></edge>\n" + tail, {}},
      {head + "<edge source=\"a\" target=\"b\" directed=\"maybe\"/>\n" + tail, {}},
      {head + "<hyperedge/>\n" + tail, {}},
      {head + "<node id=\"caf\xe9\"/>\n" + tail, {}},
      {head + "<node id=\"c\"><graph>.<node id=\"d\"/></graph></node>\n" + tail, shallow},
  };
  // Without what each of them adds, the text reads in pieces.
  const std::string plainText = head + tail;
  // This control makes the refusals below mean something. If the shared text itself could not be
  // read in pieces, each of them would be refused for that reason and prove nothing about the
  // element it adds.
  GraphDocument plain;
  ASSERT_TRUE(grvhost::readGraphMLInPieces(plainText.data(), plainText.size(), "test.graphml",
                                           plain, grvhost::PieceSizes{0, 1}));
  for (const auto& bad : refused) {
    SCOPED_TRACE(bad.text);
    GraphDocument whole;
    std::string error;
    EXPECT_FALSE(grvhost::readGraphMLWhole(bad.text.data(), bad.text.size(), "test.graphml", whole,
                                           error, bad.limits));
    GraphDocument pieces;
    // A marker in place of an empty document: the pieces are parsed before all errors are known,
    // and nothing of them may reach the caller's document unless the whole read succeeds.
    pieces.nodeIds = {"kept"};
    EXPECT_FALSE(grvhost::readGraphMLInPieces(bad.text.data(), bad.text.size(), "test.graphml",
                                              pieces, grvhost::PieceSizes{0, 1}, bad.limits));
    EXPECT_EQ(pieces.nodeIds, std::vector<std::string>{"kept"});
  }

  // Cut inside a CDATA section and inside a nested graph, and a node after text before the
  // first cut.
  for (const std::string& text :
       {head + "<node id=\"c\"><data key=\"x\"><![CDATA[>\n<node id=\"d\"/>]]></data></node>\n" +
            tail,
        head + "<node id=\"c\"><graph>\n<node id=\"d\"/></graph></node>\n" + tail,
        std::string(
            "<graphml><graph>text <node id=\"a\"/>\n<node id=\"b\"/>\n</graph></graphml>")}) {
    GraphDocument pieces;
    EXPECT_FALSE(grvhost::readGraphMLInPieces(text.data(), text.size(), "test.graphml", pieces,
                                              grvhost::PieceSizes{0, 1}))
        << text;
  }
}

// Names longer than the index keeps in its slots, added on the parsing threads and looked up
// there, in pieces of nodes and edges, of edges alone and of both: the document of the whole
// parse, and a second node of a name met in a late piece refused at the line the whole parse
// gives.
TEST(GraphMLReading, NamesAddedOnThreadsGiveTheWholeParsesDocumentAndErrors) {
  const std::string head =
      "<?xml version=\"1.0\"?>\n<graphml>\n"
      "<key id=\"s\" for=\"node\" attr.name=\"score\" attr.type=\"double\"/>\n"
      "<graph edgedefault=\"directed\">\n";
  const unsigned int count = 120000;
  // Every third name is short, at most seven bytes with the numbers used here, and the others are
  // well over eight. Both ways of keeping a name are thus used side by side in every piece.
  const auto name = [](unsigned int i) {
    return i % 3 == 0 ? "n" + std::to_string(i) : "a node of a longer name " + std::to_string(i);
  };
  std::string body;
  for (unsigned int i = 0; i < count; ++i)
    body += "<node id=\"" + name(i) + "\"><data key=\"s\">" + std::to_string(i % 11) +
            "</data></node>\n";
  // Three edges for each node make long stretches of edges without a node, so some pieces only
  // look names up. The largest product, 359999 * 7919, is about 2.85 billion and still fits in 32
  // bits.
  for (unsigned int i = 0; i < 3 * count; ++i) {
    body +=
        "<edge source=\"" + name(i % count) + "\" target=\"" + name(i * 7919 % count) + "\"/>\n";
    // Nodes among the edges, named before and after they are declared, and one never declared.
    if (i % 50000 == 25000)
      body += "<node id=\"" + name(count + i) + "\"/>\n<edge source=\"" + name(count + i + 1) +
              "\" target=\"" + name(count + i) + "\"/>\n<node id=\"" + name(count + i + 1) +
              "\"/>\n";
  }
  body += "<edge source=\"n0\" target=\"a name no node has\"/>\n";
  const std::string tail = "</graph>\n</graphml>\n";
  std::string lookalike = "<!--";
  for (unsigned int i = 0; i < 250000; ++i)
    lookalike += "\n<node id=\"fake" + std::to_string(i) + "\"/>";
  lookalike += "\n-->\n";
  ASSERT_GT(body.size(), std::size_t(24) << 20);

  const std::string piecewise = head + body + tail;
  GraphDocument pieces;
  ASSERT_TRUE(grvhost::readGraphMLInPieces(piecewise.data(), piecewise.size(), "test.graphml",
                                           pieces, grvhost::PieceSizes()));
  const GraphDocument whole = readGraphML(head + body + lookalike + tail);
  EXPECT_TRUE(pieces.nodeIds == whole.nodeIds);
  EXPECT_EQ(pieces.warnings, whole.warnings);
  EXPECT_TRUE(writtenGraphML(pieces) == writtenGraphML(whole));
  // The step inside the loop happens at i = 25000, 75000 and so on to 325000, seven times with two
  // nodes each. These 14 and the name that no node has make up the 15.
  ASSERT_EQ(whole.nodeIds.size(), count + 15);
  EXPECT_EQ(whole.nodeIds.back(), "a name no node has");
  // The extra edges start only after i = 25000, so edge 5 is still the one of the loop's i = 5.
  // Its target is 5 * 7919 % 120000, node 39595, whose number equals its place among the
  // declarations.
  EXPECT_EQ(whole.graph().target(grv::edge(5)), grv::node(5 * 7919 % count));

  // Four lines of opening and the line breaks of the body. The repeated node stands directly after
  // them, hence the + 1 in the message.
  const std::size_t lines = 4 + std::count(body.begin(), body.end(), '\n');
  // Two names with long text and one short one (3), declared near the start and near the end of
  // the nodes. The repetition comes after all the edges, so it is normally another piece than the
  // first one that meets it.
  for (const unsigned int again : {1u, 3u, count - 2}) {
    SCOPED_TRACE(name(again));
    const std::string twice = head + body + "<node id=\"" + name(again) + "\"/>\n" + tail;
    GraphDocument refused;
    std::string error;
    EXPECT_FALSE(
        grvhost::readGraphMLBuffer(twice.data(), twice.size(), "test.graphml", refused, error));
    EXPECT_EQ(error, "test.graphml:" + std::to_string(lines + 1) +
                         ": a second node with the id \"" + name(again) + "\"");
  }
}

// Threads adding names beside each other, short and long, each name offered by two of them, while
// others look names up: every name is there once, at the index of the thread that added it, and
// a name is never found at an index it was not given.
TEST(NameIndex, NamesAddedOnThreadsAreEachThereOnce) {
  const unsigned int threads = 4;
  const unsigned int count = 40000;
  const auto name = [](unsigned int i) {
    return i % 2 == 0 ? std::to_string(i) : "a node of a longer name " + std::to_string(i);
  };
  std::vector<std::string> names;
  for (unsigned int i = 0; i < count; ++i) names.push_back(name(i));
  grvhost::NameIndex index;
  // Room for all the names is made before any thread starts, since nothing in the loop below makes
  // room. The assertion confirms it, so that a failure further down points at the adding and not
  // at a table that was too small.
  index.reserve(count);
  ASSERT_TRUE(index.hasRoomFor(count));
  // Thread t offers names t and t + 1 modulo the threads, as index i * threads + t.
  std::vector<std::vector<unsigned int>> added(threads);
  // Each thread writes only to the vector with its own number, here and in the list of added
  // names, and the vectors are not resized while threads run. That is why no lock is needed, and
  // why the results may only be read after the joins.
  std::vector<std::vector<unsigned int>> wrong(threads);
  std::vector<std::thread> running;
  // The number of the thread is captured by value, as the loop changes its variable while earlier
  // threads still run. Everything else is captured by reference and outlives the threads, which
  // are joined below.
  for (unsigned int t = 0; t < threads; ++t)
    running.emplace_back([&, t] {
      for (unsigned int i = 0; i < count; ++i) {
        // Lets each thread offer half of the names so that two threads compete for each. Name 5 is
        // 1 modulo 4, so threads 0 and 1 offer it, with the indexes 20 and 21.
        if (i % threads != t && i % threads != (t + 1) % threads) continue;
        if (index.insertConcurrently(names[i], i * threads + t,
                                     grvhost::NameIndex::hashOf(names[i])))
          added[t].push_back(i);
        // Looks up names from the other end, which may or may not be there yet, so not finding one
        // is fine. A found index divided by the number of threads gives the name back, 21 / 4 = 5;
        // any other result means that the lookup returned another name's index.
        const unsigned int seen = index.find(names[count - 1 - i]);
        if (seen != UINT_MAX && seen / threads != count - 1 - i) wrong[t].push_back(seen);
      }
    });
  for (std::thread& thread : running) thread.join();
  std::vector<unsigned int> owner(count, UINT_MAX);
  for (unsigned int t = 0; t < threads; ++t) {
    EXPECT_TRUE(wrong[t].empty()) << t;
    for (const unsigned int i : added[t]) {
      EXPECT_EQ(owner[i], UINT_MAX) << names[i] << " added twice";
      owner[i] = t;
    }
  }
  for (unsigned int i = 0; i < count; ++i) {
    ASSERT_NE(owner[i], UINT_MAX) << names[i];
    // The index has to be the one the successful thread offered. If both threads were told they
    // had added the name, the check above catches it; if neither was, the assertion before this
    // line does.
    EXPECT_EQ(index.find(names[i]), i * threads + owner[i]) << names[i];
  }
  EXPECT_EQ(index.find("a name no thread added"), UINT_MAX);
}

// Node a uses the colour element of GEXF, b and d the fill of yEd, and c markup with no colour
// field that the writer knows. The run's colour has to reach the first two kinds and leave the
// third alone.
TEST(GraphMLWriting, TheRunsColoursReachTheColourFieldsOfOtherTools) {
  GraphDocument document = readGraphML(
      "<graphml xmlns:viz=\"http://www.gexf.net/1.3/viz\" "
      "xmlns:y=\"http://www.yworks.com/xml/graphml\">"
      "<key id=\"v\" for=\"all\" attr.name=\"look\" attr.type=\"string\"/><graph>"
      "<node id=\"a\"><data key=\"v\"><viz:color r=\"1\" g=\"2\" b=\"3\"/></data></node>"
      "<node id=\"b\"><data key=\"v\"><y:ShapeNode><y:Fill "
      "color=\"#000000\"/></y:ShapeNode></data></node>"
      "<node id=\"c\"><data key=\"v\"><other colour=\"x\"/></data></node>"
      "<node id=\"d\"><data key=\"v\"><y:ShapeNode><y:Fill hasColor=\"false\" "
      "transparent=\"false\"/></y:ShapeNode></data></node>"
      "<edge source=\"a\" target=\"b\"><data key=\"v\"><y:PolyLineEdge><y:LineStyle "
      "color=\"#000000\"/>"
      "</y:PolyLineEdge></data></edge></graph></graphml>");
  const std::string untouched = writtenGraphML(document);
  EXPECT_THAT(untouched, HasSubstr("<viz:color r=\"1\" g=\"2\" b=\"3\"/>"))
      << "without a run, markup is written as read";
  auto* painted = document.graph().getProperty<grv::ColorProperty>("viewColor");
  painted->setAllNodeValue(grv::Color(255, 128, 0, 128));
  // The edges get a colour as well, but only the nodes are marked as computed in the next line.
  // The writer must go by the mark and not by the values it finds in the property.
  painted->setAllEdgeValue(grv::Color(16, 32, 48));
  document.markComputed(Domain::Node, "viewColor", AttributeKind::Colour);
  const std::string written = writtenGraphML(document);
  // This field takes the channels as decimal numbers and the alpha as a fraction: 128 / 255 is
  // 0.50196, written as 0.502. The fill below takes the same colour as hex digits, with 80 at the
  // end for the alpha.
  EXPECT_THAT(written, HasSubstr("<viz:color r=\"255\" g=\"128\" b=\"0\" a=\"0.502\"/>"));
  EXPECT_THAT(written, HasSubstr("<y:Fill color=\"#FF800080\"/>"));
  EXPECT_THAT(written, HasSubstr("<y:Fill hasColor=\"true\" transparent=\"false\" "
                                 "color=\"#FF800080\"/>"))
      << "yEd's fill without a colour takes the run's";
  EXPECT_THAT(written, HasSubstr("<other colour=\"x\"/>"));
  EXPECT_THAT(written, HasSubstr("<y:LineStyle color=\"#000000\"/>")) << "edges were not coloured";
  document.markComputed(Domain::Edge, "viewColor", AttributeKind::Colour);
  // An opaque colour is written with six digits, without the alpha: 16, 32 and 48 are 10, 20 and
  // 30 in hex. The document was not changed in between except for the mark.
  EXPECT_THAT(writtenGraphML(document), HasSubstr("<y:LineStyle color=\"#102030\"/>"));
}

// An overload that fixes the number of threads, so that a test can compare one thread with
// several. The order of close, copy and free matters here for the same reason as in the helper
// without it.
std::string writtenGraphML(const GraphDocument& document, unsigned int threads) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  std::string error;
  EXPECT_TRUE(grvhost::writeGraphML(document, stream, error, {threads, false})) << error;
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Elements formatted on several threads come out in order, byte for byte as on one: escaped text,
// names past the packed table's fifteen bytes, repainted markup, values larger than a thread's
// buffer; and a full device fails the write as it does on one thread.
TEST(GraphMLWriting, AnyNumberOfThreadsWritesTheSameBytes) {
  std::string text =
      "<graphml xmlns:y=\"http://www.yworks.com/xml/graphml\">"
      "<key id=\"t\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>"
      "<key id=\"s\" for=\"node\" attr.name=\"score\" attr.type=\"double\"/>"
      "<key id=\"g\" for=\"node\" yfiles.type=\"nodegraphics\"/>"
      "<key id=\"w\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>"
      "<graph edgedefault=\"directed\">";
  const unsigned int count = 20000;
  // Every fifth name is long and holds an ampersand and quotes. They are decoded on reading and
  // must be escaped again on writing, both as the id of a node and as the end of an edge.
  const auto name = [](unsigned int i) {
    return i % 5 == 0 ? "a node whose name is long &amp; &quot;quoted&quot; " + std::to_string(i)
                      : "n" + std::to_string(i);
  };
  for (unsigned int i = 0; i < count; ++i) {
    // One label in the middle is 3 MiB long, so one thread is still busy with it while the others
    // go on with later elements. Their output has to wait for its turn.
    const std::string label = i == count / 2 ? std::string(3 << 20, 'x') : std::to_string(i);
    // The carriage return is given as a character reference, and has to be written as one again:
    // XML parsers turn a plain one into a line break.
    text += "<node id=\"" + name(i) + "\"><data key=\"t\">&lt;" + label +
            "&gt;\t&#13;</data><data key=\"s\">" + std::to_string(i % 13) + ".50</data>";
    if (i % 7 == 0)
      text += "<data key=\"g\"><y:ShapeNode><y:Fill color=\"#000000\"/></y:ShapeNode></data>";
    text += "</node>";
  }
  for (unsigned int i = 0; i < 3 * count; ++i)
    text += "<edge" + (i % 3 ? " id=\"e" + std::to_string(i) + "\"" : std::string()) +
            " source=\"" + name(i % count) + "\" target=\"" + name(i * 7919 % count) +
            "\"><data key=\"w\">" + std::to_string(i % 10) + "</data></edge>";
  text += "</graph></graphml>";
  GraphDocument document = readGraphML(text);
  auto* painted = document.graph().getProperty<grv::ColorProperty>("viewColor");
  // The colour encodes the number of the node, so a fill that ended up on the wrong node would
  // change the bytes instead of going unnoticed.
  for (unsigned int i = 0; i < count; ++i)
    painted->setNodeValue(grv::node(i), grv::Color(i % 256, i / 256 % 256, 7));
  document.markComputed(Domain::Node, "viewColor", AttributeKind::Colour);
  numbers(document, "score")->setNodeValue(grv::node(3), 0.25);

  const std::string alone = writtenGraphML(document, 1);
  // Node 14 is the second one with markup, after nodes 0 and 7 have had theirs in the text: 14 %
  // 256 is 0E, 14 / 256 is 00, and the blue is 07. It proves that repainting took place before the
  // runs are compared.
  EXPECT_NE(alone.find("<y:Fill color=\"#0E0007\"/>"), std::string::npos);
  EXPECT_NE(alone.find("source=\"a node whose name is long &amp; &quot;quoted&quot; 0\""),
            std::string::npos);
  for (const unsigned int threads : {2u, 3u, 8u})
    EXPECT_TRUE(writtenGraphML(document, threads) == alone) << threads << " threads";

  // This Linux device can be opened like any file, but writing to it fails for lack of space. The
  // threads must all stop and the error must come back through the writer, not end in a wait for a
  // stream that takes nothing more.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::string error;
  EXPECT_FALSE(grvhost::writeGraphML(document, full, error, {8, true}));
  EXPECT_EQ(error, "cannot write: No space left on device");
  std::fclose(full);
}

// Chunks come out in order whatever their sizes, tiny ones that the workers take faster than
// the file is written, and ones larger than a worker's buffers.
TEST(GraphMLWriting, ChunksFormattedOnThreadsComeOutInOrder) {
  // Zero gives 30000 chunks of a few bytes, where handing over work costs more than the work
  // itself. The other size gives 300 chunks of which every seventh has 700000 bytes more, 43 of
  // them and about 30 MB in all.
  for (const std::size_t large : {std::size_t(0), std::size_t(700000)}) {
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    std::string expected;
    const std::size_t chunks = large != 0 ? 300 : 30000;
    const auto text = [&](std::size_t chunk) {
      return std::to_string(chunk) + (chunk % 7 == 0 ? std::string(large, 'x') : "") + ",";
    };
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) expected += text(chunk);
    std::size_t written = 0;
    {
      // The output object lives in a block of its own, so that it is finished and gone before its
      // stream is closed.
      grvhost::XmlOutput out(stream);
      // The first callback formats a chunk into the output it is handed, in whatever order the
      // workers run. The second is told of each chunk as its turn in the file comes, and compares
      // it with a counter, so a chunk that is skipped, repeated or early is noticed at once.
      grvhost::writeChunksInOrder(
          out, chunks, 3,
          [&](std::size_t chunk, grvhost::XmlOutput& into) { into.raw(text(chunk)); },
          [&](std::size_t chunk) { EXPECT_EQ(chunk, written++); });
      std::string error;
      EXPECT_TRUE(out.finish(error)) << error;
    }
    std::fclose(stream);
    EXPECT_EQ(written, chunks);
    EXPECT_TRUE(std::string(buffer, size) == expected) << "chunks of " << large << " bytes";
    std::free(buffer);
  }
}

// An exception on a thread that formats, or on the one that writes, reaches the caller once every
// thread has stopped; what was written before it is the first chunks, in order.
TEST(GraphMLWriting, ChunksFormattedOnThreadsPassExceptionsOn) {
  // Says at which chunk which callback throws. Only 200 chunks are written, so the value 1000
  // means that this callback does not throw at all.
  struct Case {
    std::size_t failingFormat;
    std::size_t failingWritten;
  };
  for (const Case& test : {Case{37, 1000}, Case{1000, 37}, Case{0, 1000}}) {
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    std::vector<std::size_t> written;
    {
      grvhost::XmlOutput out(stream);
      const auto format = [&](std::size_t chunk, grvhost::XmlOutput& into) {
        if (chunk == test.failingFormat) throw std::runtime_error("format");
        // Large and tiny chunks are mixed so that at the moment of the exception some workers are
        // likely to be in the middle of a large one or waiting for their turn. All of them must
        // come to a stop for the call to return.
        into.raw(std::string(chunk % 3 == 0 ? 600000 : 10, static_cast<char>('a' + chunk % 26)));
      };
      const auto done = [&](std::size_t chunk) {
        if (chunk == test.failingWritten) throw std::runtime_error("written");
        written.push_back(chunk);
      };
      EXPECT_THROW(grvhost::writeChunksInOrder(out, 200, 4, format, done), std::runtime_error);
      // The exception came from a callback and not from the stream, so the output must still be
      // usable and finish without an error.
      std::string error;
      EXPECT_TRUE(out.finish(error)) << error;
    }
    std::fclose(stream);
    // A failure while formatting may stop the writing earlier than its chunk, as the chunks before
    // it need not have been written yet, so this is an upper limit. A failure in the second
    // callback happens in file order, so exactly the 37 chunks 0 to 36 were recorded before it.
    ASSERT_LE(written.size(), std::min(test.failingFormat, test.failingWritten));
    if (test.failingWritten < test.failingFormat) {
      EXPECT_EQ(written.size(), test.failingWritten);
    }
    std::string expected;
    for (std::size_t chunk = 0; chunk < written.size(); ++chunk) {
      EXPECT_EQ(written[chunk], chunk);
      expected += std::string(chunk % 3 == 0 ? 600000 : 10, static_cast<char>('a' + chunk % 26));
    }
    // Tests for a prefix, not for equality: bytes may follow those of the recorded chunks, for
    // instance of a chunk that was output but whose callback threw before recording it.
    EXPECT_TRUE(std::string(buffer, size).rfind(expected, 0) == 0);
    std::free(buffer);
  }
}

TEST(GraphMLReading, ReadsWhatNetworkXWrites) {
  TemporaryDirectory directory;
  const std::string path = directory.file("networkx.graphml");
  // The two weights are a float and an int on purpose, since NetworkX then declares one key for
  // each type. Node b lacks several of the attributes of node a, so the columns have gaps as well.
  const std::string script =
      "import networkx as nx, sys\n"
      "g = nx.DiGraph(name='written by NetworkX')\n"
      "g.add_node('a', score=1.5, rank=3, colour='#ff8000', label='x & y', flag=True)\n"
      "g.add_node('b', score=-2.0, colour='#00000080')\n"
      "g.add_edge('a', 'b', weight=0.125)\n"
      "g.add_edge('b', 'b', weight=7)\n"
      "nx.write_graphml(g, sys.argv[1])\n";
  writeFile(directory.file("write.py"), script);
  // The interpreter comes from the build's settings and has to have NetworkX installed. Any exit
  // status other than 0 ends the test here, before a file that may not exist is read.
  ASSERT_EQ(
      std::system(
          (std::string(GRIVANE_PYTHON3) + " " + directory.file("write.py") + " " + path).c_str()),
      0);
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readGraphMLFile(path, document, error)) << error;
  EXPECT_TRUE(document.directed);
  EXPECT_EQ(document.nodeIds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(numbers(document, "score")->getNodeValue(grv::node(1)), -2.0);
  EXPECT_EQ(numbers(document, "rank")->getNodeValue(grv::node(0)), 3.0);
  EXPECT_EQ(numbers(document, "weight")->getEdgeValue(grv::edge(0)), 0.125);
  EXPECT_EQ(numbers(document, "weight")->getEdgeValue(grv::edge(1)), 7.0);
  // Both forms occur in one attribute: six digits are opaque, and #00000080 is black with an alpha
  // of 128.
  EXPECT_EQ(colours(document, "colour")->getNodeValue(grv::node(0)), grv::Color(255, 128, 0, 255));
  EXPECT_EQ(colours(document, "colour")->getNodeValue(grv::node(1)), grv::Color(0, 0, 0, 128));
  EXPECT_EQ(document.attributeKind("label"), AttributeKind::Text);
  EXPECT_EQ(document.graph().target(grv::edge(1)), grv::node(1)) << "a self-loop";
  // NetworkX declares "weight" twice, as double and as long; each value goes back under its key.
  const std::string written = writtenGraphML(document);
  EXPECT_THAT(written, ::testing::ContainsRegex("<data key=\"d[0-9]+\">0.125</data>"));
  GraphDocument again = readGraphML(written);
  // The int weight 7 and the float 0.125 belong to one property in memory. Reading the written
  // text again shows that the value stored under the second key finds its way back into it.
  EXPECT_EQ(numbers(again, "weight")->getEdgeValue(grv::edge(1)), 7.0);
  EXPECT_EQ(writtenGraphML(again), written);
}

// A document made by a program rather than read from a file may name its nodes and not its
// edges: both writers then write the edges without ids.
TEST(Writing, EdgesWithoutIdsInADocumentThatNamesNone) {
  GraphDocument document;
  const grv::node a = document.graph().addNode();
  const grv::node b = document.graph().addNode();
  document.graph().addEdge(a, b);
  document.graph().addEdge(b, a);
  document.nodeIds = {"a", "b"};
  // The list is empty, not filled with an empty string for each edge. A writer that indexed it by
  // the edge's number would read past its end, so it has to ask in a way that allows for the
  // missing entry.
  ASSERT_TRUE(document.edgeIds.empty());

  const std::string graphml = writtenGraphML(document);
  EXPECT_THAT(graphml, HasSubstr("<edge source=\"a\" target=\"b\""));
  EXPECT_THAT(graphml, HasSubstr("<edge source=\"b\" target=\"a\""));
  const GraphDocument again = readGraphML(graphml);
  EXPECT_EQ(again.graph().numberOfEdges(), 2u);
  // After reading a file whose edges have no ids, asking for one gives an empty string, the same
  // answer as for an edge that was never named.
  EXPECT_EQ(again.edgeId(0), "");

  const std::string dot = writtenDot(document, nullptr);
  EXPECT_THAT(dot, HasSubstr("a -> b"));
  EXPECT_THAT(dot, HasSubstr("b -> a"));
  // In DOT the name of an edge is its "key" attribute, so the word would appear if the writer gave
  // the edges names, even empty ones.
  EXPECT_THAT(dot, Not(HasSubstr("key")));
}

TEST(DotReading, AttributesBecomePropertiesOrStayText) {
  // The default for shape comes before the nodes and applies to each of them, and c is never
  // declared but only named by an edge. The label is an HTML-like string, which Graphviz keeps
  // apart from a quoted string with the same characters.
  const std::string text =
      "digraph \"g\" {\n  node [shape=box];\n  a [w=1.50, c=\"#102030\", label=<<b>A</b>>];\n"
      "  b [w=-3, c=\"#10203040\"];\n  a -> b [len=2];\n  b -> c;\n}\n";
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readDotBuffer(text.data(), text.size(), "test.dot", document, error))
      << error;
  EXPECT_TRUE(document.directed);
  EXPECT_EQ(document.nodeIds, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(document.graph().numberOfEdges(), 2u);
  EXPECT_EQ(numbers(document, "w")->getNodeValue(grv::node(1)), -3.0);
  EXPECT_EQ(numbers(document, "len")->getEdgeValue(grv::edge(0)), 2.0);
  EXPECT_EQ(colours(document, "c")->getNodeValue(grv::node(1)), grv::Color(16, 32, 48, 64));
  EXPECT_EQ(document.attributeKind("shape"), AttributeKind::Text);
  EXPECT_EQ(document.attributeKind("label"), AttributeKind::Text);

  // The property is new to the document, so this call makes it. Marking it as computed below is
  // what lets the writer treat it as an attribute of the nodes.
  auto* result = document.graph().getProperty<grv::ColorProperty>("tint");
  result->setAllNodeValue(grv::Color(1, 2, 3, 255));
  document.markComputed(Domain::Node, "tint", AttributeKind::Colour);
  const grvhost::ResultStyle style{"tint", true, false};
  const std::string written = writtenDot(document, &style);
  // The result is written twice, under its own name and as the fill colour. Graphviz only fills a
  // node whose style says so, hence the style. The label has to keep its angle brackets; in quotes
  // it would be shown as plain text with tags.
  for (const char* kept : {"w=1.50", "shape=box", "tint=\"#010203ff\"", "fillcolor=\"#010203ff\"",
                           "style=filled", "a -> b", "label=<<b>A</b>>"})
    EXPECT_THAT(written, HasSubstr(kept)) << written;
}

// Subgraphs are written in the order the file gives them, whatever the addresses of Graphviz's
// copies of their names: the first name here is long enough for malloc, told to map blocks of
// 4 KiB, to map it apart, above the heap that holds the second.
TEST(DotReading, SubgraphsAreWrittenInTheFilesOrder) {
  mallopt(M_MMAP_THRESHOLD, 4 << 10);
  // With its 8 KiB the name is above the threshold of 4 KiB set before, so its copy gets a mapping
  // of its own, while the short name of the second subgraph comes from the heap.
  const std::string first = "cluster_" + std::string(8 << 10, 'a');
  const std::string text =
      "digraph {\n subgraph " + first + " { x }\n subgraph cluster_b { y }\n x -> y\n}\n";
  GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readDotBuffer(text.data(), text.size(), "test.dot", document, error))
      << error;
  const std::string written = writtenDot(document, nullptr);
  // Sets the threshold to 128 KiB, which is glibc's initial value, as the setting holds for the
  // whole process and the tests after this one share it.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  // A name that is not found has the largest possible position, so the comparison below would also
  // hold if the second subgraph were missing. This check rules that out.
  ASSERT_NE(written.find("cluster_b"), std::string::npos);
  EXPECT_LT(written.find(first), written.find("cluster_b"));
}

TEST(DotReading, BadDocumentsNameTheFileAndLine) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"graph {\n a -- b\n c -- \n}\n", "test.dot: malformed DOT: syntax error in line 4"},
      {"digraph { a }\ndigraph { b }\n", "test.dot: a second graph follows the first"},
      {"", "test.dot: no graph in the file"},
  };
  for (const auto& bad : cases) {
    GraphDocument document;
    std::string error;
    EXPECT_FALSE(
        grvhost::readDotBuffer(bad.text.data(), bad.text.size(), "test.dot", document, error));
    EXPECT_THAT(error, HasSubstr(bad.message)) << bad.text;
  }
  // Graphviz keeps reading after a failure.
  const std::string good = "graph { x -- y }";
  GraphDocument document;
  std::string error;
  EXPECT_TRUE(grvhost::readDotBuffer(good.data(), good.size(), "good.dot", document, error));
  EXPECT_EQ(document.graph().numberOfEdges(), 1u);
}

// Graphviz's scanner keeps its state from one read to the next; a file that ends inside an
// HTML-like string must not make the next, sound file fail.
TEST(DotReading, AFileEndingInsideAnHtmlStringLeavesTheNextReadAlone) {
  // The three texts leave the scanner in different states: just inside an HTML-like string after a
  // complete graph, one tag deeper, and inside an attribute list with the graph still open.
  for (const std::string first : {"digraph { a }<", "digraph { a }<<b>", "digraph { a [label=<"}) {
    GraphDocument ignored;
    std::string error;
    // The result is deliberately not looked at, since some of these texts hold a complete graph.
    // What counts is only the state that the read leaves behind for the next one.
    grvhost::readDotBuffer(first.data(), first.size(), "first.dot", ignored, error);
    const std::string good = "digraph { b -> c }";
    GraphDocument document;
    EXPECT_TRUE(grvhost::readDotBuffer(good.data(), good.size(), "good.dot", document, error))
        << first << ": " << error;
    EXPECT_EQ(document.graph().numberOfEdges(), 1u) << first;
  }
}

TEST(Legend, GroupsInAscendingOrderWithNaNLast) {
  grv::Graph graph;
  graph.addNodes(6);
  graph.addEdge(grv::node(0), grv::node(1));
  grv::DoubleProperty metric(&graph, "m");
  grv::ColorProperty result(&graph, "c");
  // Covers the order and the grouping: -0.0 and 0.0 are equal and form one group, written as "0",
  // and NaN, which compares with nothing, has to be placed last by a rule of its own.
  const double values[] = {3.0, std::nan(""), -0.0, 0.0, 3.0, -1.5};
  for (unsigned int i = 0; i < 6; ++i) {
    metric.setNodeValue(grv::node(i), values[i]);
    // The colour tells which node a group took it from. Nodes 2 and 3 share the value zero and the
    // row says #020000ff, the colour of the first of them; likewise the value 3 shows node 0 and
    // not node 4.
    result.setNodeValue(grv::node(i), grv::Color(static_cast<unsigned char>(i), 0, 0, 255));
  }
  metric.setEdgeValue(grv::edge(0), 0.5);
  const grvhost::Legend legend = grvhost::makeLegend(graph, &metric, &result, {"m", true, true});
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  std::string error;
  ASSERT_TRUE(grvhost::writeLegendCsv(legend, stream, error)) << error;
  std::fclose(stream);
  // Node rows come before edge rows, each kind sorted by itself, so the edge's 0.5 stands after
  // the nodes' missing value. The edge was given no colour and shows the default of the property.
  EXPECT_EQ(std::string(buffer, size),
            "kind,value,color,count\n"
            "node,-1.5,#050000ff,1\n"
            "node,0,#020000ff,2\n"
            "node,3,#000000ff,2\n"
            "node,missing,#010000ff,1\n"
            "edge,0.5,#000000ff,1\n");
  std::free(buffer);
}

// A colour map's legend is a bar when the groups with a value are at least two and of one kind;
// the groups without one are listed below it, whatever their kind.
TEST(Legend, AColourMapIsABarOfOneKindWithTheMissingGroupsBelow) {
  const double nan = std::nan("");
  // Each case changes one condition of the first: the map flag is off, the edge has a value too,
  // or all the values are equal. The last one has four nodes but a single group, which leaves
  // nothing to draw a bar between.
  const struct {
    const char* what;
    std::vector<double> nodeValues;
    double edgeValue;
    bool colourMap;
    bool bar;
  } cases[] = {
      {"nodes and a missing edge", {2.0, 1.23456, nan, 1e-5, 0.5}, nan, true, true},
      {"not a colour map", {2.0, 1.23456, nan, 1e-5, 0.5}, nan, false, false},
      {"values of both kinds", {2.0, 1.23456, nan, 1e-5, 0.5}, 7.0, true, false},
      {"one value", {3.0, 3.0, 3.0, nan, 3.0}, nan, true, false},
  };
  for (const auto& c : cases) {
    grv::Graph graph;
    graph.addNodes(5);
    graph.addEdge(grv::node(0), grv::node(1));
    grv::DoubleProperty metric(&graph, "m");
    grv::ColorProperty result(&graph, "c");
    for (unsigned int i = 0; i < 5; ++i) {
      metric.setNodeValue(grv::node(i), c.nodeValues[i]);
      // Ten times the node's number, so the colour of a row leads back to its node: 1e-5 belongs
      // to node 3 and shows 30, which is 1e in hex.
      result.setNodeValue(grv::node(i), grv::Color(static_cast<unsigned char>(10 * i), 0, 0, 255));
    }
    metric.setEdgeValue(grv::edge(0), c.edgeValue);
    const grvhost::Legend legend =
        grvhost::makeLegend(graph, &metric, &result, {"m", true, true, c.colourMap});
    ASSERT_EQ(legend.gradient.has_value(), c.bar) << c.what;
    if (!legend.gradient) continue;
    // Rows: 1e-05, 0.5, 1.23456, 2, the missing node, the missing edge.
    const grvhost::LegendGradient& bar = *legend.gradient;
    EXPECT_EQ(bar.kind, Domain::Node);
    // These are indexes into the rows of the legend. The edge without a value is row 5 and is
    // listed although the bar is one of nodes, because a missing value takes no part in deciding
    // the kind.
    EXPECT_EQ(bar.missing, (std::vector<std::size_t>{4, 5}));
    // With 17 stops from the lowest to the highest group, number 8 is exactly in the middle. There
    // 0.5 * 3 = 1.5 lies between the second and the third of the four groups, and the third is
    // taken.
    ASSERT_EQ(bar.stops.size(), 17u);
    EXPECT_EQ(bar.stops.front().toHex(), "#1e0000ff") << "the lowest value's colour";
    EXPECT_EQ(bar.stops[8].toHex(), "#0a0000ff") << "the middle of four groups is the third";
    EXPECT_EQ(bar.stops.back().toHex(), "#000000ff") << "the highest value's colour";
    // The five ticks fall at 0, 0.75, 1.5, 2.25 and 3 on the scale of the groups' numbers and take
    // the nearest group, so 1.23456 is named twice. Ticks are placed by rank and not by value, and
    // their labels have three significant digits.
    std::vector<std::pair<double, std::string>> ticks;
    for (const grvhost::LegendTick& tick : bar.ticks) ticks.emplace_back(tick.position, tick.label);
    EXPECT_EQ(ticks,
              (std::vector<std::pair<double, std::string>>{
                  {0.0, "1e-05"}, {0.25, "0.5"}, {0.5, "1.23"}, {0.75, "1.23"}, {1.0, "2"}}));
  }
}

// Labels the command gave its values (classes, categories) name the ticks as they are.
TEST(Legend, TicksOfLabelledValuesKeepTheirLabels) {
  grv::Graph graph;
  graph.addNodes(3);
  grv::DoubleProperty metric(&graph, "m");
  grv::ColorProperty result(&graph, "c");
  grvhost::ValueLabels labels;
  for (unsigned int i = 0; i < 3; ++i) {
    metric.setNodeValue(grv::node(i), i);
    // Contains a number with five decimals on purpose: numeric labels of ticks are shortened to
    // three digits, and a label that was given must escape that and appear in full.
    labels.set(Domain::Node, i, "[0.12345, " + std::to_string(i) + ")");
  }
  const grvhost::Legend legend =
      grvhost::makeLegend(graph, &metric, &result, {"m", true, false, true}, labels);
  ASSERT_TRUE(legend.gradient);
  EXPECT_EQ(legend.gradient->ticks.front().label, "[0.12345, 0)");
  EXPECT_EQ(legend.gradient->ticks.back().label, "[0.12345, 2)");
  EXPECT_TRUE(legend.gradient->missing.empty());
}

// Columns appended or dropped through columns(), or renamed there, are found as they now are.
TEST(GraphDocumentColumns, AreFoundByNameAsTheyNowAre) {
  GraphDocument document;
  document.column(Domain::Node, "a", AttributeKind::Text);
  // The reference gives direct access to the list, so the document is not told of the changes made
  // through it. Every lookup below therefore has to notice by itself that what it knew about names
  // and places may no longer hold.
  std::vector<grvhost::AttributeColumn>& columns = document.columns(Domain::Node);
  grvhost::AttributeColumn appended;
  appended.name = "b";
  columns.push_back(appended);
  // Looks at the same document through a const reference. The appended column must be found this
  // way first, before a call on the changeable document has had the chance to bring its index up
  // to date.
  const GraphDocument& shown = document;
  EXPECT_EQ(shown.findColumn(Domain::Node, "b"), &columns[1]) << "appended, not yet indexed";
  EXPECT_EQ(document.findColumn(Domain::Node, "b"), &columns[1]);
  EXPECT_EQ(document.findColumn(Domain::Edge, "b"), nullptr);
  // Moves "b" from place 1 to place 0. A remembered place for "b" would now lie past the end, and
  // the one for "a" would lead to another column, so a hit has to be checked against the name that
  // is there.
  columns.erase(columns.begin());
  EXPECT_EQ(document.findColumn(Domain::Node, "a"), nullptr) << "dropped";
  EXPECT_EQ(document.findColumn(Domain::Node, "b"), &columns[0]);
  // The number of columns stays the same here, so comparing sizes would not show the change. The
  // old name must fail and the new one succeed.
  columns[0].name = "c";
  EXPECT_EQ(document.findColumn(Domain::Node, "b"), nullptr) << "renamed";
  EXPECT_EQ(document.findColumn(Domain::Node, "c"), &columns[0]);
  EXPECT_EQ(&document.column(Domain::Node, "d", AttributeKind::Number), &columns[1]);
  EXPECT_EQ(shown.findColumn(Domain::Node, "d"), &columns[1]);
  EXPECT_EQ(shown.findColumn(Domain::Node, "e"), nullptr);
}

// A mapped file truncated under its readers: the pages that went read as zeros on every thread,
// and the file has changed; while it is left alone it has not.
TEST(MappedFile, ATruncatedFileReadsAsZerosAndHasChanged) {
  const TemporaryDirectory directory;
  const std::string path = directory.file("mapped.txt");
  constexpr std::size_t size = std::size_t(4) << 20;
  writeFile(path, std::string(size, 'x'));
  const grvhost::MappedFile mapped(path);
  ASSERT_NE(mapped.data, nullptr);
  ASSERT_EQ(mapped.size, size);
  EXPECT_FALSE(mapped.changed());
  // Leaves 4096 bytes of the 4 MiB while the mapping keeps its full size. Touching a mapped page
  // past the end of the file normally raises SIGBUS, which would end the process if the mapping
  // did not deal with it.
  ASSERT_EQ(truncate(path.c_str(), 4096), 0);
  constexpr std::size_t threads = 4;
  std::vector<std::size_t> marks(threads);
  std::vector<std::thread> readers;
  // Each thread reads its own quarter of 1 MiB and counts in its own element of a vector that is
  // already at full size, so they share nothing that is written. All of them run into missing
  // pages, possibly at the same moment.
  for (std::size_t index = 0; index < threads; ++index)
    readers.emplace_back([&, index] {
      for (std::size_t at = index * size / threads; at < (index + 1) * size / threads; ++at)
        marks[index] += mapped.data[at] == 'x';
    });
  for (std::thread& reader : readers) reader.join();
  // Only the first quarter holds what is left of the file, 4096 times "x"; the rest of it and the
  // three other quarters must read as zeros. Both the contents and the notice of the change
  // matter, as zeros alone could be taken for data.
  EXPECT_EQ(marks[0], 4096u);
  for (std::size_t index = 1; index < threads; ++index) EXPECT_EQ(marks[index], 0u);
  EXPECT_TRUE(mapped.changed());
}

TEST(AtomicOutputFile, ReplacesOnlyWhenCommitted) {
  TemporaryDirectory directory;
  const std::string path = directory.file("out.txt");
  writeFile(path, "old contents");
  // A mode unlike the one a new file usually gets, so that the check further down can tell a mode
  // taken over from the old file from a default one.
  chmod(path.c_str(), 0640);
  std::string error;
  {
    // The block ends without a commit, so the object is destroyed with half of its text written.
    // The file under the path must not show any of it.
    grvhost::AtomicOutputFile abandoned;
    ASSERT_TRUE(abandoned.open(path, error)) << error;
    std::fputs("half", abandoned.stream());
  }
  EXPECT_EQ(readFile(path), "old contents");
  grvhost::AtomicOutputFile file;
  ASSERT_TRUE(file.open(path, error)) << error;
  std::fputs("new contents", file.stream());
  // Only this call puts the new text in place of the old. It can fail and then reports why, so its
  // result has to be checked before the file is relied on.
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(readFile(path), "new contents");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
  // The listing includes hidden names, so a leftover temporary file would be counted even if its
  // name began with a dot. One entry, out.txt, has to be all that remains after both the abandoned
  // and the committed output.
  EXPECT_EQ(std::system(("test $(ls -A '" + directory.path + "' | wc -l) -eq 1").c_str()), 0)
      << "no temporary file is left behind";

  grvhost::AtomicOutputFile nowhere;
  // A missing directory is reported on opening, before anything has been written, and the error
  // joins the path the caller gave with the system's reason.
  EXPECT_FALSE(nowhere.open(directory.file("missing/out.txt"), error));
  EXPECT_THAT(error, HasSubstr("missing/out.txt: cannot write: No such file or directory"));
}

}  // namespace
