/*
 * Fills the document from the input and tells the user on standard error what the output format
 * will leave out. readInput reads through readGraphFile or, when a node table is given, through
 * readWithNodeTable; the warnings inspect the document, so they must come after the reading.
 * Errors go to usage or fail, and the code after those calls counts on them not returning. A
 * warning does not stop the run.
 */
#include "command/ReadStage.h"

#include <algorithm>
#include <cstdio>

#include "command/CommandFailure.h"
#include "command/FormatTable.h"
#include "files/Gzip.h"
#include "pajek/PajekWriter.h"

namespace grvhost {

namespace {

void countSubgraphs(const std::vector<DotSubgraph>& subgraphs, std::size_t& all,
                    std::size_t& clusters) {
  for (const DotSubgraph& subgraph : subgraphs) {
    ++all;
    // Graphviz treats a subgraph as a cluster by this name prefix, so "cluster_a" counts and
    // "group" does not.
    if (subgraph.name.compare(0, 7, "cluster") == 0) ++clusters;
    // Nested subgraphs add to the same two totals, which the caller must therefore set to zero
    // first.
    countSubgraphs(subgraph.subgraphs, all, clusters);
  }
}

// GraphML, GML and Pajek have no place for DOT's subgraphs: say so once, in one line, when they
// are dropped.
void warnOfDroppedSubgraphs(const std::string& input, const std::string& format,
                            const GraphDocument& document) {
  std::size_t all = 0;
  std::size_t clusters = 0;
  countSubgraphs(document.dot.subgraphs, all, clusters);
  if (all == 0) return;
  // Each count has its own plural: 3 and 1 give "3 subgraphs (1 of them cluster)".
  std::fprintf(stderr,
               "grivane: warning: %s: %s has no place for subgraphs: %zu subgraph%s (%zu "
               "of them cluster%s) and their attributes are left out; their nodes and edges "
               "are written\n",
               input.c_str(), format.c_str(), all, all == 1 ? "" : "s", clusters,
               clusters == 1 ? "" : "s");
}

// "a, b and c"
std::string listedNames(const std::vector<std::string>& names) {
  std::string text;
  // The first place is tested before the last, so a single name stands without " and ".
  for (std::size_t k = 0; k < names.size(); ++k)
    text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  return text;
}

void warn(const std::string& input, const std::string& what) {
  std::fprintf(stderr, "grivane: warning: %s: %s\n", input.c_str(), what.c_str());
}

// What a format other than GML, or Pajek, cannot hold of what the file held, in one line each.
void warnOfDroppedParts(const std::string& input, const std::string& format,
                        const GraphDocument& document) {
  if (format != "GML") {
    std::vector<std::string> lists;
    // The loop runs over pointers, so that comparing addresses tells whether a list belongs to the
    // nodes or to the edges.
    for (const auto* fields : {&document.gml.nodes, &document.gml.edges})
      for (const GmlListColumn& list : fields->lists)
        lists.push_back(list.name + (fields == &document.gml.nodes ? " of nodes" : " of edges"));
    if (!lists.empty())
      warn(input, format + " has no place for GML's lists; left out: " + listedNames(lists));
  }
  // Pajek has separate sections for arcs and edges, so the warning about direction is left to the
  // other formats.
  if (format == "Pajek") {
    std::vector<std::string> left;
    for (const Domain domain : {Domain::Node, Domain::Edge})
      for (const std::string& name : pajekOmittedColumns(document, domain))
        left.push_back(name + (domain == Domain::Node ? " of nodes" : " of edges"));
    if (!left.empty())
      warn(input, "Pajek has no place for attributes but its own parameters; left out: " +
                      listedNames(left));
  } else {
    const auto& sections = document.pajek.sections;
    // The result is reported as a number of edges, so sections must hold one entry per edge.
    const auto undirected = static_cast<std::size_t>(
        std::count_if(sections.begin(), sections.end(), [](PajekSection section) {
          return section == PajekSection::Edges || section == PajekSection::Edgeslist;
        }));
    // In an undirected document the edges stay edges, so there is nothing to warn of.
    if (document.directed && undirected != 0)
      warn(input, format + " has one direction for a graph: the " + std::to_string(undirected) +
                      " edges of *Edges and *Edgeslist are written as arcs");
  }
  // GraphML is left out because readInput has its own call for it; a second one here could print
  // the same warning twice.
  if (format != "GraphML" && format != "DOT") warnOfDroppedSubgraphs(input, format, document);
}

// A format of two tables read with its node table: the format --from names, else the edge
// table's name tells it; standard input, named for none, is read as the format of two tables.
void readWithNodeTable(const ReadRequest& request, GraphDocument& document) {
  const FormatEntry* format = request.format;
  // Looks past a gzip suffix, so "edges.csv.gz" is taken for "edges.csv".
  if (format == nullptr) format = formatOfPath(withoutGzipSuffix(request.path));
  if (format == nullptr && request.path == "-")
    for (const FormatEntry& entry : formatTable())
      if (entry.readWithNodes != nullptr) format = &entry;
  // This also catches a format named by --from that has no reader for two tables, such as GML.
  if (format == nullptr || format->readWithNodes == nullptr)
    usage("--nodes " + request.nodesPath + ": a node table goes with an edge table (.csv) only");
  // Standard input is one stream and cannot supply both tables.
  if (request.path == "-" && request.nodesPath == "-")
    usage("--nodes -: standard input holds the edge table already; give the node table as a file");
  std::string error;
  if (!format->readWithNodes(request.path, request.nodesPath, document, error, request.limits))
    fail(error);
}

}  // namespace

void readInput(const ReadRequest& request, GraphDocument& document) {
  std::string error;
  bool unknownFormat = false;
  // A node table decides the route. On that path unknownFormat stays false, because
  // readWithNodeTable reports its own errors.
  if (!request.nodesPath.empty()) {
    readWithNodeTable(request, document);
  } else if (!readGraphFile(request.path, document, error, request.limits, unknownFormat,
                            request.format)) {
    // An unrecognised format is reported as a usage error, other read errors as a failure of the
    // run.
    if (unknownFormat) usage(error);
    fail(error);
  }
  for (const std::string& warning : document.warnings)
    std::fprintf(stderr, "grivane: warning: %s: %s\n", request.path.c_str(), warning.c_str());
  // An empty graph is only warned of, and the run goes on with it.
  if (document.graph().numberOfNodes() == 0)
    std::fprintf(stderr, "grivane: warning: %s: the graph has no nodes\n", request.path.c_str());
  if (request.writtenAsGraphML) warnOfDroppedSubgraphs(request.path, "GraphML", document);
  // Pictures and the page show no attributes at all: only the formats of graph files are told.
  if (request.writtenAs != nullptr && request.writtenAs->read != nullptr)
    warnOfDroppedParts(request.path, request.writtenAs->name, document);
  // Asked separately from the warnings above, since a format may have a losses function whatever
  // else it drops; an empty clause prints nothing.
  if (request.writtenAs != nullptr && request.writtenAs->losses != nullptr) {
    const std::string lost = request.writtenAs->losses(document);
    if (!lost.empty())
      std::fprintf(stderr, "grivane: warning: %s: no place in %s for %s; left out\n",
                   request.path.c_str(), request.writtenAs->name.c_str(), lost.c_str());
  }
}

}  // namespace grvhost
