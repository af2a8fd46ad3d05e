// The command's table of formats: what names and what first bytes pick a format, and the README's
// list of formats.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "command/FormatTable.h"

namespace {

std::string nameOf(const grvhost::FormatEntry* format) {
  return format != nullptr ? format->name : std::string("none");
}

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
      {"graph", "none"},
      {"dir.graphml/graph", "none"},
      {".gv", "DOT"},
  };
  for (const auto& expected : cases)
    EXPECT_EQ(nameOf(grvhost::formatOfPath(expected.path)), expected.format) << expected.path;
}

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
      {"<svg xmlns=\"http://www.w3.org/2000/svg\">", "none"},
      {"", "none"},
  };
  for (const auto& expected : cases)
    EXPECT_EQ(nameOf(grvhost::formatOfContent(expected.head)), expected.format) << expected.head;
}

// The help and the messages list the formats from the table.
TEST(FormatTable, ListsAndTheReadmeFollowTheTable) {
  EXPECT_EQ(grvhost::readExtensions(), ".graphml, .dot, .gv, .csv, .json or .cyjs");
  EXPECT_EQ(grvhost::writtenExtensions(),
            ".graphml, .dot, .gv, .csv, .json, .cyjs, .svg, .png or .html");
  EXPECT_EQ(grvhost::readFormatNames(),
            "GraphML (.graphml), DOT (.dot, .gv), CSV tables (.csv), JSON (node-link) (.json) or "
            "JSON (Cytoscape) (.cyjs)");
  std::vector<std::string> rows;
  for (const grvhost::FormatEntry& format : grvhost::formatTable())
    rows.push_back(format.readmeRow());
  EXPECT_EQ(readmeTableRows("| format | extensions | |"), rows);
}

}  // namespace
