// The command's table of formats: what names and what first bytes pick a format, and the README's
// list of formats.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "command/FormatTable.h"
#include "files/Gzip.h"

namespace {

// A null format becomes "none", so a case that expects no format is compared as text like the
// others, and a mismatch prints both names.
std::string nameOf(const grvhost::FormatEntry* format) {
  return format != nullptr ? format->name : std::string("none");
}

// Only what follows the last dot of the last path component counts: "a/b.c/graph.GV" is DOT, while
// "dir.graphml/graph" has no extension. formatOfPath does not look behind .gz, so "graph.gexf.gz"
// is "none" here; readGraphFile is what handles compressed names.
TEST(FormatTable, ExtensionsInAnyLetterCase) {
  const struct {
    std::string path;
    std::string format;
  } cases[] = {
      {"graph.graphml", "GraphML"},
      {"graph.GraphML", "GraphML"},
      {"a/b.c/graph.GV", "DOT"},
      {"graph.dot", "DOT"},
      {"view.htm", "HTML"},
      {"view.HTML", "HTML"},
      {"picture.png", "PNG"},
      {"graph.xml", "none"},
      {"graph.GEXF", "GEXF"},
      {"graph.gexf.gz", "none"},
      {"graph", "none"},
      {"dir.graphml/graph", "none"},
      {".gv", "DOT"},
      {"karate.GML", "GML"},
      {"network.net", "Pajek"},
  };
  for (const auto& expected : cases)
    EXPECT_EQ(nameOf(grvhost::formatOfPath(expected.path)), expected.format) << expected.path;
}

// A byte order mark, white space, comments and # lines may come before the keyword, which must be
// a whole word: "graphical notes" and "digraph_of_the_day" match nothing. DOT and GML both start
// with graph, so the next character decides: "graph{" is DOT and "graph [" is GML.
TEST(FormatTable, FirstBytesTellTheFormatsRead) {
  const struct {
    std::string head;
    std::string format;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- by a tool -->\n<graphml xmlns=\"x\">", "GraphML"},
      {"digraph G { a -> b }", "DOT"},
      {"\xef\xbb\xbf  graph{}", "DOT"},
      {"// made by hand\n/* twice\n */\n# a preprocessor line\nstrict Digraph {", "DOT"},
      {"strict\ngraph", "DOT"},
      {"graphical notes", "none"},
      {"digraph_of_the_day {}", "none"},
      {"/* never closed", "none"},
      {"<?xml version=\"1.0\"?>\n<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\">", "GEXF"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\">", "none"},
      {"", "none"},
      {"graph [\n  node [ id 1 ]\n]", "GML"},
      {"# a comment\ngraph\n[", "GML"},
      {"Creator \"igraph\"\nVersion 1\ngraph\n[", "GML"},
      {"graph [ label", "GML"},
      {"% by hand\n*Vertices 3\n", "Pajek"},
      {"*network karate\n*vertices 34", "Pajek"},
      {"*Vertex", "none"},
  };
  for (const auto& expected : cases)
    EXPECT_EQ(nameOf(grvhost::formatOfContent(expected.head)), expected.format) << expected.head;
}

// The help and the messages list the formats from the table.
TEST(FormatTable, ListsAndTheReadmeFollowTheTable) {
  // The lists are spelled out by hand, so a format added to the table has to be added here too.
  // The written list is longer by .svg, .png and .html, which cannot be read.
  EXPECT_EQ(grvhost::readExtensions(),
            ".graphml, .dot, .gv, .gexf, .gml, .net, .csv, .json or .cyjs");
  EXPECT_EQ(grvhost::writtenExtensions(),
            ".graphml, .dot, .gv, .gexf, .gml, .net, .csv, .json, .cyjs, .svg, .png or .html");
  EXPECT_EQ(grvhost::readFormatNames(),
            "GraphML (.graphml), DOT (.dot, .gv), GEXF (.gexf), GML (.gml), Pajek (.net), CSV "
            "tables (.csv), JSON (node-link) (.json) or JSON (Cytoscape) (.cyjs)");
  // A format can be named by its name or by an extension without the dot, in any letter case:
  // "net" gives Pajek.
  EXPECT_EQ(nameOf(grvhost::formatNamed("gexf")), "GEXF");
  EXPECT_EQ(nameOf(grvhost::formatNamed("GraphML")), "GraphML");
  EXPECT_EQ(nameOf(grvhost::formatNamed("net")), "Pajek");
  EXPECT_EQ(nameOf(grvhost::formatNamed("CYJS")), "JSON (Cytoscape)");
  EXPECT_EQ(nameOf(grvhost::formatNamed("xml")), "none");
  std::vector<std::string> rows;
  for (const grvhost::FormatEntry& format : grvhost::formatTable())
    rows.push_back(format.readmeRow());
  // Comparing whole vectors makes the order and number of the README's rows count as well as their
  // text.
  EXPECT_EQ(readmeTableRows("| format | extensions | |"), rows);
}

std::string gzipped(const std::string& text) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  {
    // The inner block ends the life of out before the stream it writes to is closed.
    grvhost::GzipOutput out(memory, false);
    std::fwrite(text.data(), 1, text.size(), out.stream());
    std::string error;
    EXPECT_TRUE(out.finish(error)) << error;
  }
  // open_memstream brings data and size up to date only on a flush or close, so the copy has to
  // come after this. The buffer outlives the stream and is the caller's to free.
  std::fclose(memory);
  // The size is passed because compressed bytes can include zeros, which would end a C string
  // early.
  std::string compressed(data, size);
  std::free(data);
  return compressed;
}

// A compressed file is read as the format its name without .gz says or, failing that, its
// decompressed first bytes show; --from names the format whatever the name.
TEST(FormatTable, CompressedFilesAreReadAsWhatTheyHold) {
  // The three texts hold the same graph, a to b, so one check for two nodes serves each case that
  // is read.
  const std::string graphml =
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"><graph edgedefault=\"directed\">"
      "<node id=\"a\"/><node id=\"b\"/><edge source=\"a\" target=\"b\"/></graph></graphml>";
  const std::string gexf =
      "<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\"><graph><nodes><node id=\"a\"/>"
      "<node id=\"b\"/></nodes><edges><edge source=\"a\" target=\"b\"/></edges></graph></gexf>";
  const std::string dot = "digraph { a -> b }";
  const struct {
    std::string name;
    std::string contents;
    // Null leaves the choice to the name and the first bytes.
    const char* from;
    std::string error;  // empty: read, with two nodes
  } cases[] = {
      {"a.graphml.gz", gzipped(graphml), nullptr, ""},
      {"a.GEXF.GZ", gzipped(gexf), nullptr, ""},
      {"unnamed", gzipped(dot), nullptr, ""},
      {"compressed.gv", gzipped(dot), nullptr, ""},
      {"a.xml.gz", gzipped(gexf), nullptr, ""},
      {"a.txt", dot, "dot", ""},
      {"a.gz", gzipped(dot), "DOT", ""},
      {"cut.dot.gz", gzipped(dot).substr(0, 12), nullptr,
       "cut.dot.gz: the gzip data ends too early"},
      {"padded.dot.gz", gzipped(dot) + "xyz", nullptr, "padded.dot.gz: 3 bytes after the end"},
      {"a.png.gz", gzipped("\x89PNG"), nullptr, "a.png.gz: unknown input format"},
  };
  TemporaryDirectory directory;
  for (const auto& test : cases) {
    const std::string path = directory.file(test.name);
    writeFile(path, test.contents);
    // A fresh document for each case keeps the node count free of nodes from earlier cases.
    grvhost::GraphDocument document;
    std::string error;
    bool unknown = false;
    const bool read =
        grvhost::readGraphFile(path, document, error, {}, unknown,
                               test.from != nullptr ? grvhost::formatNamed(test.from) : nullptr);
    if (test.error.empty()) {
      EXPECT_TRUE(read) << test.name << ": " << error;
      EXPECT_EQ(document.graph().numberOfNodes(), 2u) << test.name;
    } else {
      EXPECT_FALSE(read) << test.name;
      // Messages start with the full path, so the directory is put before the expected text. rfind
      // from position 0 can match only at the start, which makes this a prefix test: wording after
      // the expected part may vary.
      EXPECT_EQ(error.rfind(directory.file(test.error), 0), 0u) << error;
    }
  }
}

}  // namespace
