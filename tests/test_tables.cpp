// CSV tables and JSON graphs: files NetworkX wrote are read, coloured, written and read back by
// NetworkX; a file read and written in its own format comes back byte for byte; bad input is one
// message naming the file, the line and what is wrong.

#include <gtest/gtest.h>

#include <grivane/PropertyInterface.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CommandProcess.h"
#include "TestFiles.h"
#include "csv/CsvReader.h"
#include "csv/CsvWriter.h"
#include "json/JsonReader.h"
#include "json/JsonWriter.h"

namespace {

// What NetworkX writes of the karate club, in each form, and how it reads our output back.
struct PeerCase {
  const char* output;
  const char* write;
  const char* readBack;
  // The file `write` makes, where it is not `output`'s form.
  const char* input = nullptr;
};

const char* const karateWithTypes =
    "import networkx as nx, json, csv\n"
    "g = nx.karate_club_graph()\n"
    "for n in g: g.nodes[n]['member'] = n % 2 == 0; g.nodes[n]['size'] = n + 0.5\n";

const PeerCase peerCases[] = {
    {"out.json", "json.dump(nx.node_link_data(g), open('in.json', 'w'))\n",
     "h = nx.node_link_graph(json.load(open('out.json')))\n"},
    // Node-link JSON made from another format is read by node_link_graph as it stands.
    {"out.json", "nx.write_graphml(g, 'in.graphml')\n",
     "h = nx.node_link_graph(json.load(open('out.json')))\n"
     "h = nx.relabel_nodes(h, {n: int(n) for n in h})\n",
     "in.graphml"},
    {"out.cyjs", "json.dump(nx.cytoscape_data(g), open('in.cyjs', 'w'))\n",
     "h = nx.cytoscape_graph(json.load(open('out.cyjs')))\n"
     "h = nx.relabel_nodes(h, {n: int(n) for n in h})\n"
     "for n in h: del h.nodes[n]['id']; del h.nodes[n]['value']; del h.nodes[n]['name']\n"},
    // A pandas-style pair of tables, written with the csv module.
    {"out.csv",
     "w = csv.writer(open('in.csv', 'w', newline=''))\n"
     "w.writerow(['source', 'target', 'weight'])\n"
     "w.writerows([u, v, d['weight']] for u, v, d in g.edges(data=True))\n"
     "w = csv.writer(open('in.nodes.csv', 'w', newline=''))\n"
     "w.writerow(['id', 'club', 'member', 'size'])\n"
     "w.writerows([n, d['club'], d['member'], d['size']] for n, d in g.nodes(data=True))\n",
     "h = nx.Graph()\n"
     "for r in csv.DictReader(open('out.nodes.csv', newline='')):\n"
     "    h.add_node(int(r.pop('id')), club=r['club'], member=r['member'] == 'True',\n"
     "               size=float(r['size']), viewColor=r['viewColor'], viewMetric=r['viewMetric'])\n"
     "for r in csv.DictReader(open('out.csv', newline='')):\n"
     "    h.add_edge(int(r['source']), int(r['target']), weight=int(r['weight']))\n"},
};

class PeerFiles : public testing::TestWithParam<PeerCase> {};

TEST_P(PeerFiles, AreColouredAndReadBackByNetworkX) {
  const PeerCase& given = GetParam();
  TemporaryDirectory directory;
  writeFile(directory.file("write.py"), std::string(karateWithTypes) + given.write);
  ASSERT_EQ(runProcess(GRIVANE_PYTHON3, {"write.py"}, directory.path).status, 0);
  const std::string input =
      given.input != nullptr ? given.input : "in" + std::string(given.output).substr(3);
  std::vector<std::string> arguments{"apply",  "Tintspread", input,       "--measure",
                                     "degree", "-o",         given.output};
  if (input == "in.csv") arguments.insert(arguments.begin() + 3, {"--nodes", "in.nodes.csv"});
  const Outcome applied = runProcess(GRIVANE_COMMAND, arguments, directory.path);
  ASSERT_EQ(applied.status, 0) << applied.err;
  writeFile(directory.file("check.py"),
            std::string(karateWithTypes) + given.readBack +
                "assert sorted(h.edges) == sorted(g.edges), 'edges'\n"
                "for n, d in g.nodes(data=True):\n"
                "    e = h.nodes[n]\n"
                "    assert len(e.pop('viewColor')) == 9 and e.pop('viewMetric'), e\n"
                "    assert e == d and type(e['member']) is bool, (d, e)\n"
                "for u, v, d in g.edges(data=True):\n"
                "    assert h.edges[u, v]['weight'] == d['weight'], (u, v)\n"
                "    assert type(h.edges[u, v]['weight']) is int\n"
                "print(h.number_of_nodes(), h.number_of_edges())\n");
  const Outcome checked = runProcess(GRIVANE_PYTHON3, {"check.py"}, directory.path);
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "34 78\n");
}

INSTANTIATE_TEST_SUITE_P(Tables, PeerFiles, testing::ValuesIn(peerCases));

TEST(PeerFilesOfMultigraphs, KeepEveryEdgeWhenNetworkXReadsThem) {
  TemporaryDirectory directory;
  writeFile(directory.file("in.graphml"),
            "<graphml><graph edgedefault=\"undirected\"><node id=\"a\"/><node id=\"b\"/>"
            "<node id=\"c\"/><edge source=\"a\" target=\"b\"/><edge source=\"b\" target=\"a\"/>"
            "<edge source=\"b\" target=\"c\"/><edge source=\"a\" target=\"b\"/></graph></graphml>");
  for (const char* output : {"out.json", "out.cyjs"}) {
    const Outcome applied = runProcess(
        GRIVANE_COMMAND, {"apply", "Tintspread", "in.graphml", "--measure", "degree", "-o", output},
        directory.path);
    ASSERT_EQ(applied.status, 0) << applied.err;
  }
  writeFile(directory.file("check.py"),
            "import networkx as nx, json\n"
            "for h in (nx.node_link_graph(json.load(open('out.json'))),\n"
            "          nx.cytoscape_graph(json.load(open('out.cyjs')))):\n"
            "    assert h.is_multigraph() and h.number_of_edges('a', 'b') == 3, h.edges\n"
            "    assert h.number_of_edges() == 4, h.edges\n");
  const Outcome checked = runProcess(GRIVANE_PYTHON3, {"check.py"}, directory.path);
  EXPECT_EQ(checked.status, 0) << checked.err;
}

std::string written(bool (*write)(const grvhost::GraphDocument&, std::FILE*, std::string&),
                    const grvhost::GraphDocument& document) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  std::string error;
  EXPECT_TRUE(write(document, stream, error)) << error;
  std::fclose(stream);
  const std::string result(text, size);
  std::free(text);
  return result;
}

// A document of many elements, whose columns the reader fills on threads: values of every type,
// members missing here and there, each back at its own element.
std::string largeJson() {
  const char* values[] = {"1.5", "\"a\\\"b\"", "true", "null", "[1, {\"k\": false}]", "-7"};
  std::string text =
      "{\n  \"directed\": true,\n  \"multigraph\": false,\n  \"graph\": {},\n  "
      "\"nodes\": [\n";
  const int count = 20000;
  for (int k = 0; k < count; ++k) {
    text += std::string(k == 0 ? "" : ",\n") + "    {\"id\": " + std::to_string(k);
    if (k % 3 != 0) text += ", \"v\": " + std::string(values[k % 6]);
    if (k % 4 == 1) text += ", \"s\": \"n" + std::to_string(k) + "\"";
    text += "}";
  }
  text += "\n  ],\n  \"links\": [\n";
  for (int k = 0; k < count; ++k)
    text += std::string(k == 0 ? "" : ",\n") + "    {\"source\": " + std::to_string(k) +
            ", \"target\": " + std::to_string(k * 7 % count) +
            (k % 5 == 0 ? "" : ", \"w\": " + std::string(values[k % 6])) + "}";
  return text + "\n  ]\n}\n";
}

// Types, member order and spellings a file chose, kept through a read and a write.
TEST(OwnFormat, JsonComesBackByteForByte) {
  for (const std::string& text : {
           std::string(
               "{\n  \"directed\": true,\n  \"multigraph\": false,\n  \"graph\": "
               "{\"name\": \"g\", \"n\": [1, 2]},\n  \"nodes\": [\n    {\"a\": 1.0, \"b\": "
               "\"5\", \"id\": \"x\", \"c\": true, \"d\": null},\n    {\"a\": 2, \"id\": 7, "
               "\"c\": false, \"e\": {\"k\": [1, \"\\u00e9\"]}}\n  ],\n  \"links\": [\n    "
               "{\"w\": -1.5e-07, \"source\": \"x\", \"target\": 7}\n  ]\n}\n"),
           std::string(
               "{\n  \"directed\": false,\n  \"multigraph\": false,\n  \"data\": [[\"name\", "
               "\"c\"]],\n  \"elements\": {\"nodes\": [\n    {\"data\": {\"id\": \"1\", "
               "\"value\": 1, \"name\": \"1\"}, \"position\": {\"x\": 0.5, \"y\": 2}},\n    "
               "{\"data\": {\"id\": \"2\", \"value\": 2, \"name\": \"2\"}}\n  ], \"edges\": "
               "[\n    {\"data\": {\"source\": 1, \"target\": 2, \"weight\": 3}}\n  ]}\n}\n"),
           largeJson(),
       }) {
    grvhost::GraphDocument document;
    std::string error;
    ASSERT_TRUE(grvhost::readJsonBuffer(text.data(), text.size(), "in.json", document, error))
        << error;
    EXPECT_EQ(written(&grvhost::writeJson, document), text);
  }
}

TEST(OwnFormat, CsvComesBackByteForByte) {
  const std::string edges =
      "w;Source;note;Target\n1.50;a;\"semi;colon\";b\n;b;\"say \"\"hi\"\"\nthere\";c\n";
  const std::string nodes = "label;ID;flag\nA;a;TRUE\n;c;false\n";
  grvhost::GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readCsvTables({edges.data(), edges.size(), "e.csv"},
                                     {nodes.data(), nodes.size(), "n.csv"}, document, error))
      << error;
  EXPECT_EQ(document.nodeIds, (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(written(&grvhost::writeCsvEdges, document), edges);
  EXPECT_EQ(written(&grvhost::writeCsvNodes, document), "label;ID;flag\nA;a;TRUE\n;c;false\n;b;\n");
}

// A node table of the id alone has no separator of its own to tell: it takes the edge table's.
TEST(OwnFormat, ANodeTableOfOneColumnTakesTheEdgeTablesSeparator) {
  const std::string edges = "source\ttarget\tnote\r\na\tb,c\tx;y\r\n";
  grvhost::GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readCsvBuffer(edges.data(), edges.size(), "e.csv", document, error))
      << error;
  const std::string nodes = written(&grvhost::writeCsvNodes, document);
  EXPECT_EQ(nodes, "id\r\na\r\nb,c\r\n");
  grvhost::GraphDocument again;
  ASSERT_TRUE(grvhost::readCsvTables({edges.data(), edges.size(), "e.csv"},
                                     {nodes.data(), nodes.size(), "n.csv"}, again, error))
      << error;
  EXPECT_EQ(again.nodeIds, document.nodeIds);
}

// The separator is told by the header, past blank lines; a name holding another one is quoted.
TEST(OwnFormat, TheHeaderTellsTheSeparator) {
  const std::string edges = "\r\n\"a,b\";source;target\r\n1;x;y\r\n";
  grvhost::GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readCsvBuffer(edges.data(), edges.size(), "e.csv", document, error))
      << error;
  EXPECT_EQ(document.columns(grvhost::Domain::Edge).at(0).name, "a,b");
  EXPECT_EQ(written(&grvhost::writeCsvEdges, document), edges.substr(2));
}

// Ids are looked up by their text: numbers spelt differently are different nodes, one far beyond
// the table's size is found as well as a small one, and an end the node table lacks is added.
TEST(OwnFormat, IdsAreTheirTextWhateverNumberTheyRead) {
  const std::string nodes = "id\n7\n07\n+7\n7.0\n 7\n18446744073709551616\n900000000\nx\n";
  const std::string edges =
      "source,target\n7,07\nx,7\n18446744073709551616,900000000\n8,008\n+7,8\n 7,7.0\n";
  const std::vector<std::string> ids{"7",         "07", "+7", "7.0", " 7", "18446744073709551616",
                                     "900000000", "x",  "8",  "008"};
  const std::vector<std::pair<unsigned int, unsigned int>> ends{{0, 1}, {7, 0}, {5, 6},
                                                                {8, 9}, {2, 8}, {4, 3}};
  std::string json = "{\"nodes\": [";
  for (std::size_t k = 0; k + 2 < ids.size(); ++k)
    json += (k == 0 ? "{\"id\": \"" : ", {\"id\": \"") + ids[k] + "\"}";
  json += "], \"links\": [";
  for (std::size_t k = 0; k < ends.size(); ++k)
    json += std::string(k == 0 ? "" : ", ") + "{\"source\": \"" + ids[ends[k].first] +
            "\", \"target\": \"" + ids[ends[k].second] + "\"}";
  json += "]}";
  for (const bool csv : {true, false}) {
    grvhost::GraphDocument document;
    std::string error;
    ASSERT_TRUE(csv ? grvhost::readCsvTables({edges.data(), edges.size(), "e.csv"},
                                             {nodes.data(), nodes.size(), "n.csv"}, document, error)
                    : grvhost::readJsonBuffer(json.data(), json.size(), "g.json", document, error))
        << error;
    EXPECT_EQ(document.nodeIds, ids);
    const grv::Graph& graph = document.graph();
    ASSERT_EQ(graph.numberOfEdges(), ends.size());
    for (unsigned int k = 0; k < ends.size(); ++k) {
      EXPECT_EQ(graph.source(grv::edge(k)).id, ends[k].first) << csv << " edge " << k;
      EXPECT_EQ(graph.target(grv::edge(k)).id, ends[k].second) << csv << " edge " << k;
    }
  }
  // A second node of an id is found among the small numbers and among the rest.
  for (const std::string id : {"5", "123456789012", "x"}) {
    const std::string twice = "id\n" + id + "\n" + id + "\n";
    grvhost::GraphDocument document;
    std::string error;
    EXPECT_FALSE(grvhost::readCsvTables({edges.data(), edges.size(), "e.csv"},
                                        {twice.data(), twice.size(), "n.csv"}, document, error));
    EXPECT_EQ(error, "n.csv: line 3: a second node of id \"" + id + "\"");
  }
}

// What a read gives, all of it: the outcome or the message, the nodes and edges, and each column
// with its kind, its declared type and its values as the graph holds them.
std::string readDescribed(const std::string& edges, const std::string& nodes,
                          const grvhost::CsvPieces& pieces) {
  grvhost::GraphDocument document;
  std::string error;
  if (!grvhost::readCsvTables({edges.data(), edges.size(), "e.csv"},
                              {nodes.empty() ? nullptr : nodes.data(), nodes.size(), "n.csv"},
                              document, error, grvhost::ReadLimits(), pieces))
    return error;
  std::string described = written(&grvhost::writeCsvEdges, document) + "--\n" +
                          written(&grvhost::writeCsvNodes, document) + "--\n";
  const grv::Graph& graph = document.graph();
  for (const grvhost::Domain domain : {grvhost::Domain::Node, grvhost::Domain::Edge})
    for (const grvhost::AttributeColumn& column : document.columns(domain)) {
      described += column.name + " " + grvhost::attributeKindName(column.kind) + " " +
                   column.graphml.declaredType + ":";
      const grv::PropertyInterface* property = graph.findProperty(column.name);
      const unsigned int count =
          domain == grvhost::Domain::Node ? graph.numberOfNodes() : graph.numberOfEdges();
      for (unsigned int id = 0; property != nullptr && id < count; ++id)
        described +=
            " " + (domain == grvhost::Domain::Node ? property->getNodeStringValue(grv::node(id))
                                                   : property->getEdgeStringValue(grv::edge(id)));
      described += "\n";
    }
  return described;
}

// A table cut into pieces, however small, reads as the whole text does: the same graph, columns,
// kinds and values, or the same message naming the same line and column.
TEST(CsvPieces, ReadAsTheWholeTextDoes) {
  const struct {
    const char* edges;
    const char* nodes;
    const char* endsWith;  // of the whole text's reading
  } cases[] = {
      {"source,target,w\na,b,1\nb,c,2\nc,d,3\nd,a,4\n", "id,score,name\na,1.5,x\nb,2,y\n",
       "score numbers double: 1.5 2 0 0\nname text string:\nw numbers long: 1 2 3 4\n"},
      // Quoted fields across cuts: separators, quotes and line ends inside them.
      {"source,target,note\na,b,\"x,\ny\"\n\"b\nc\",\"c\"\"\",\"\n\n\"\nc,d,\"\"\n", "",
       "--\nid\na\nb\n\"b\nc\"\n\"c\"\"\"\nc\nd\n--\nnote text string:\n"},
      {"\xef\xbb\xbfSource;Target;w\r\na;b;1\r\n\r\nb;c;2\r\nc;\"d\r\ne\";3\r\n", "ID;k\r\na;\r\n",
       "c;\"d\r\ne\";3\r\n--\nID;k\r\na;\r\nb;\r\nc;\r\n\"d\r\ne\";\r\n--\n"
       "k text string:\nw numbers long: 1 2 3\n"},
      {"\n\nsource\ttarget\n\n\na\tb\n\nb\tc", "", "--\nid\na\nb\nc\n--\n"},
      {"\"so\nurce\",source,target\nx,a,b\ny,b,c\n", "", "so\nurce text string:\n"},
      // Columns whose kind changes in a late piece, and one whose values start late.
      {"source,target,w,c,v\na,b,1,#ff0000,\nb,c,2,#00ff00,\nc,d,3,#0000ff,\nd,e,x,red,\n"
       "e,f,5,#000000,7\n",
       "id,n,m\na,1,1\nb,2,2.5\nc,3,#ffffff\nd,3e2,-4\n",
       "n numbers double: 1 2 3 300 0 0\nm text string:\nw text string:\nc text string:\n"
       "v numbers long: 0 0 0 0 7\n"},
      // Faults late in the text: each message names the line (and the column) it does whole.
      {"source,target\na,b\nb,c\nc,d\nd,\"e\"x\n", "",
       "e.csv: line 5, column 6: a quote inside a field that is not quoted, or text after the "
       "closing quote of one"},
      {"source,target\na,b\nb,c\nc,d\nd,e,f\n", "",
       "e.csv: line 5: more fields than the header's 2"},
      {"source,target\na,b\nb,c\nc,d\n\"d\ne\",\n", "", "e.csv: line 5: an edge without a target"},
      {"source,target\na,b\nb,c\nc,d\nd,\"e\n", "",
       "e.csv: line 5: the file ends inside a quoted field"},
      {"source,target\na,b\nb,c\nc,d\nd\n", "", "e.csv: line 5: 1 field where the header names 2"},
      {"source,target\na,b\nb,c\n\"c\n\",d\nd,\xff\n", "",
       "e.csv: line 6, column 3: a byte that is not UTF-8 text (or a control character)"},
      {"source,target\na,b\nb,c\nc,d\n", "id\na\nb\nc\nd\n\"a\"\n",
       "n.csv: line 6: a second node of id \"a\""},
      // A node column and an edge column of one name share one property, stored at once.
      {"source,target,w\na,b,1\nb,c,2\n", "id,w\na,5\nb,6.5\n",
       "w numbers double: 5 6.5 0\nw numbers long: 1 2\n"},
      // Node tables whose ids are indexed a piece on each thread: the row told is the first
      // wrong one in the text, whichever thread meets a fault first.
      {"source,target\na,b\n", "id\nb\na\n\na\nb\n", "n.csv: line 5: a second node of id \"a\""},
      {"source,target\n7,8\n", "id\n7\n8\n9\n7\n8\n", "n.csv: line 5: a second node of id \"7\""},
      {"source,target\nx,y\n", "id,k\nx,1\n,2\nx,3\n", "n.csv: line 3: a node without an id"},
      {"source,target\na,b\n\"\nb\nc\nd\",c\nc,x\"\n", "",
       "e.csv: line 7, column 4: a quote inside a field that is not quoted, or text after the "
       "closing quote of one"},
  };
  const grvhost::CsvPieces whole{SIZE_MAX, 1, 1};
  for (const auto& table : cases) {
    const std::string expected = readDescribed(table.edges, table.nodes, whole);
    const std::string end = table.endsWith;
    EXPECT_EQ(expected.substr(expected.size() - std::min(expected.size(), end.size())), end);
    for (const std::size_t pieceBytes : {1, 2, 5, 11, 30})
      EXPECT_EQ(readDescribed(table.edges, table.nodes, {0, pieceBytes, 3}), expected)
          << table.edges << " in pieces of " << pieceBytes;
  }
}

struct BadInput {
  const char* name;
  const char* text;
  const char* message;
};

TEST(BadInput, NamesTheFileTheLineAndTheFault) {
  const BadInput cases[] = {
      {"e.csv", "source,target\na,b\n\"c,d\n",
       "e.csv: line 3: the file ends inside a quoted field"},
      {"e.csv", "source,target\na,b\nc\"x,d\n",
       "e.csv: line 3, column 2: a quote inside a field that is not quoted, or text after the "
       "closing quote of one"},
      {"e.csv", "source,target\r\na,b\r\n\r\nc,d,e\r\n",
       "e.csv: line 4: more fields than the header's 2"},
      {"e.csv", "from,to\na,b\n",
       "e.csv: line 1: the edge table's header names no source and target columns (it names from, "
       "to)"},
      {"e.csv", "source,target\n,b\n", "e.csv: line 2: an edge without a source"},
      {"g.json", "{\"nodes\": [{\"id\": 5},\n {\"id\": \"5\"}]}",
       "g.json: line 2, column 2: ids 5 and \"5\" are the same id once written as text"},
      {"g.json", "{\"nodes\": [{\"id\": \"90000000000\"}, {\"id\": 90000000000}]}",
       "g.json: line 1, column 35: ids \"90000000000\" and 90000000000 are the same id once "
       "written as text"},
      {"g.json", "{\"nodes\": [{\"id\": 90000000000}, {\"id\": 90000000000}]}",
       "g.json: line 1, column 33: a second node of id \"90000000000\""},
      {"g.json", "{\"nodes\": [{\"id\": 1},\n {\"name\": 2}]}",
       "g.json: line 2, column 2: node 2 has no \"id\""},
      // A second node of an id is told before any fault that follows it.
      {"g.json", "{\"nodes\": [{\"id\": \"a\"}, {\"id\": \"a\"},\n {\"id\" 3}]}",
       "g.json: line 1, column 25: a second node of id \"a\""},
      {"g.json", "{\"nodes\": [{\"id\": 7}, {\"id\": 7}, {\"name\": 2}]}",
       "g.json: line 1, column 23: a second node of id \"7\""},
      {"g.json", "{\"nodes\": [], \"links\": [{\"source\": 1}]}",
       "g.json: line 1, column 25: edge 1 has no \"target\""},
      {"g.json", "{\"graph\": {}}",
       "g.json: neither NetworkX's node-link form (\"nodes\" and \"links\") nor Cytoscape's "
       "(\"elements\" with \"nodes\" and \"edges\")"},
      {"g.json", "[1, 2]", "g.json: the document is not a JSON object of a graph"},
      {"g.json", "{\"nodes\": []}\n{\"nodes\": []}",
       "g.json: line 2, column 1: text after the graph's object"},
      {"g.json", "{\"nodes\": [{\"id\": 1, \"a\": [1,, 2]}]}",
       "g.json: line 1, column 27: malformed JSON inside an array or object"},
      // A text cut short fails where it ends, blanks after it aside.
      {"g.json", "{\"nodes\": [{\"id\": 1},\n {\"id\": 2",
       "g.json: line 2, column 10: malformed JSON: JSON document ended early in the middle of an "
       "object or array."},
      {"g.json", "{\"nodes\": [{\"id\": 1}]\n\n",
       "g.json: line 1, column 22: malformed JSON: JSON document ended early in the middle of an "
       "object or array."},
      {"g.json", "{\"nodes\": [{\"id\": 1},\n {\"id\": \"ab",
       "g.json: line 2, column 12: malformed JSON: A string is opened, but never closed."},
      {"g.json", "{\"nodes\": [{\"id\": 1},\n {\"id\" 2}]}",
       "g.json: line 2, column 8: malformed JSON: The JSON document has an improper structure: "
       "missing or superfluous commas, braces, missing keys, etc."},
  };
  for (const BadInput& bad : cases) {
    grvhost::GraphDocument document;
    std::string error;
    const std::string text = bad.text;
    const bool read =
        std::string(bad.name).find(".csv") != std::string::npos
            ? grvhost::readCsvBuffer(text.data(), text.size(), bad.name, document, error)
            : grvhost::readJsonBuffer(text.data(), text.size(), bad.name, document, error);
    EXPECT_FALSE(read) << bad.text;
    EXPECT_EQ(error, bad.message);
    EXPECT_EQ(document.graph().numberOfNodes(), 0u);
  }
}

// A text of a megabyte or more has its ids indexed and its ends looked up beside the reading, and
// tells the same: a second node of an id before any fault after it, however late either comes.
TEST(BadInput, ALargeTextTellsTheFirstFault) {
  const int count = 60000;
  const auto nodes = [&](int twice, int many) {
    std::string text;
    for (int k = 0; k < many; ++k)
      text += std::string(k == 0 ? "" : ",\n") + "{\"id\": \"n" +
              std::to_string(k == twice ? 7 : k) + "\"}";
    return text;
  };
  const auto links = [&](const std::string& last) {
    std::string text;
    for (int k = 0; k < count; ++k)
      text += std::string(k == 0 ? "" : ",\n") + "{\"source\": \"n" + std::to_string(k) +
              "\", \"target\": \"n" + std::to_string(k * 7 % count) + "\"}";
    return text + last;
  };
  const struct {
    int twice;  // the node that repeats n7, or -1
    std::string rest;
    const char* message;
  } cases[] = {
      {50000, ",\n{\"name\": 2}]}", "line 50002, column 1: a second node of id \"n7\""},
      {100, "], \"links\": [" + links(",\n{\"source\": \"n1\"}") + "]}",
       "line 102, column 1: a second node of id \"n7\""},
      {count - 1, "], \"links\": [" + links("") + "]}\n{}",
       "line 60001, column 1: a second node of id \"n7\""},
      {-1, "], \"links\": [" + links(",\n{\"source\": \"n1\"}") + "]}",
       "line 120001, column 1: edge 60001 has no \"target\""},
      {-1, "], \"links\": [" + links("") + "]}\n{}",
       "line 120001, column 1: text after the graph's object"},
  };
  for (const auto& bad : cases) {
    const std::string text = "{\"nodes\": [\n" + nodes(bad.twice, count) + bad.rest;
    grvhost::GraphDocument document;
    std::string error;
    EXPECT_FALSE(grvhost::readJsonBuffer(text.data(), text.size(), "g.json", document, error));
    EXPECT_EQ(error, "g.json: " + std::string(bad.message)) << bad.twice;
  }
  // Below a megabyte, the same on the reading thread, a batch of ids after the first.
  const std::string small = "{\"nodes\": [\n" + nodes(1500, 2000) + "]}";
  grvhost::GraphDocument document;
  std::string error;
  EXPECT_FALSE(grvhost::readJsonBuffer(small.data(), small.size(), "g.json", document, error));
  EXPECT_EQ(error, "g.json: line 1502, column 1: a second node of id \"n7\"");
  // Ends written before the nodes they name find them as ends written after do.
  const std::string nodesFirst =
      "{\"nodes\": [\n" + nodes(-1, count) + "], \"links\": [" + links("") + "]}";
  const std::string linksFirst =
      "{\"links\": [" + links("") + "], \"nodes\": [\n" + nodes(-1, count) + "]}";
  for (const std::string& text : {nodesFirst, linksFirst}) {
    grvhost::GraphDocument document;
    std::string error;
    ASSERT_TRUE(grvhost::readJsonBuffer(text.data(), text.size(), "g.json", document, error))
        << error;
    EXPECT_EQ(document.warnings, std::vector<std::string>());
    const grv::Graph& graph = document.graph();
    ASSERT_EQ(graph.numberOfNodes(), unsigned(count));
    ASSERT_EQ(graph.numberOfEdges(), unsigned(count));
    for (unsigned int k = 0; k < unsigned(count); k += 997) {
      EXPECT_EQ(graph.source(grv::edge(k)).id, k);
      EXPECT_EQ(graph.target(grv::edge(k)).id, k * 7 % count);
    }
  }
}

}  // namespace

namespace {

// Across formats the command says in one line what the target has no place for; the node table
// is one of the run's outputs, and --nodes goes with an edge table only.
TEST(TablesCommand, SaysWhatIsLeftOutAndWritesTheNodeTableBeside) {
  TemporaryDirectory directory;
  const std::string karate = std::string(GRIVANE_EXAMPLES_DIR) + "/karate.graphml";
  const Outcome written = runProcess(
      GRIVANE_COMMAND, {"apply", "Tintspread", karate, "--measure", "degree", "-o", "k.csv"},
      directory.path);
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.err, "grivane: warning: " + karate +
                             ": no place in CSV tables for 1 graph attribute; left out\n");
  EXPECT_EQ(readFile(directory.file("k.nodes.csv")).substr(0, 40).find("id,"), 0u);
  const Outcome back = runProcess(GRIVANE_COMMAND,
                                  {"apply", "Tintspread", "k.csv", "--nodes", "k.nodes.csv",
                                   "--param", "metric=viewMetric", "-o", "k.json"},
                                  directory.path);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.err, "");
  const Outcome refused = runProcess(
      GRIVANE_COMMAND, {"apply", "Tintspread", karate, "--nodes", "k.nodes.csv", "-o", "x.csv"},
      directory.path);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "grivane: --nodes k.nodes.csv: a node table goes with an edge table "
            "(.csv) only\n");
}

// Either table may come through a pipe, compressed or not, and gives what the files give;
// standard input holds one table only.
TEST(TablesCommand, EitherTableMayComeFromStandardInput) {
  TemporaryDirectory directory;
  writeFile(directory.file("e.csv"), "source,target,w\na,b,1\nb,c,2\n");
  writeFile(directory.file("n.csv"), "id,score\na,1\nb,2\nc,3\n");
  ASSERT_EQ(std::system(("gzip -k " + directory.file("e.csv")).c_str()), 0);
  const std::string options = " --param metric=score --seed 3 --legend -";
  const Outcome named = runProcess(
      "/bin/sh",
      {"-c", "exec \"$0\" apply Tintspread e.csv --nodes n.csv" + options, GRIVANE_COMMAND},
      directory.path);
  ASSERT_EQ(named.status, 0) << named.err;
  const struct {
    const char* command;
    int status;
    const char* err;
  } cases[] = {
      {"apply Tintspread - --nodes n.csv < e.csv", 0, ""},
      {"apply Tintspread - --from csv --nodes n.csv < e.csv.gz", 0, ""},
      {"apply Tintspread e.csv.gz --nodes - < n.csv", 0, ""},
      {"apply Tintspread - --nodes - < e.csv", 2,
       "grivane: --nodes -: standard input holds the edge table already; give the node table as "
       "a file\n"},
      {"apply Tintspread - --from gml --nodes n.csv < e.csv", 2,
       "grivane: --nodes n.csv: a node table goes with an edge table (.csv) only\n"},
      {"apply Tintspread e.csv --nodes - < e.csv", 1,
       "grivane: standard input: line 1: the node table's header names no id column (it names "
       "source, target, w)\n"},
  };
  for (const auto& run : cases) {
    const Outcome piped = runProcess(
        "/bin/sh", {"-c", "exec \"$0\" " + std::string(run.command) + options, GRIVANE_COMMAND},
        directory.path);
    EXPECT_EQ(piped.status, run.status) << run.command;
    EXPECT_EQ(piped.err, run.err) << run.command;
    if (run.status == 0) {
      EXPECT_EQ(piped.out, named.out) << run.command;
    }
  }
}

// An edge table is known by its header where no name or --from says the format: on standard
// input alone, or in a file of another extension.
TEST(TablesCommand, AnEdgeTableIsKnownByItsHeader) {
  TemporaryDirectory directory;
  const std::string options = " --measure degree --seed 1 --legend -";
  const struct {
    const char* table;
    int status;
  } cases[] = {
      {"source,target\na,b\nb,c\n", 0},
      {"\xef\xbb\xbfSource;Target;w\na;b;1\nb;c;2\n", 0},
      {"\n\"source\"\t\"target\"\na\tb\nb\tc\n", 0},
      {"weight,source,target\n1,a,b\n2,b,c\n", 0},
      {"from,to\na,b\nb,c\n", 2},
      {"sources,targets\na,b\n", 2},
  };
  for (const auto& run : cases) {
    writeFile(directory.file("table.txt"), run.table);
    const Outcome told =
        runProcess("/bin/sh",
                   {"-c", "exec \"$0\" apply Tintspread - --from csv" + options + " < table.txt",
                    GRIVANE_COMMAND},
                   directory.path);
    for (const char* input : {"- < table.txt", "table.txt"}) {
      const Outcome sniffed = runProcess(
          "/bin/sh",
          {"-c", "exec \"$0\" apply Tintspread " + std::string(input) + options, GRIVANE_COMMAND},
          directory.path);
      EXPECT_EQ(sniffed.status, run.status) << run.table << input << sniffed.err;
      if (run.status == 0) {
        ASSERT_EQ(told.status, 0) << told.err;
        EXPECT_EQ(sniffed.out, told.out) << run.table << input;
      } else {
        EXPECT_NE(sniffed.err.find("unknown input format"), std::string::npos) << sniffed.err;
      }
    }
  }
}

}  // namespace
