/*
 * Turns a document's edges or nodes into one CSV table and names what such a table has to leave
 * out. Both public writers share one routine, which first settles a list of slots, negative for
 * ids and the rest for attribute columns, then follows that list for the header and again for each
 * element, so that names and values line up. Text passes through an emitter that separates, quotes
 * and buffers it; a row has to be ended before the next begins, and the result comes from
 * finishing the output after the last row.
 */
#include "CsvWriter.h"

#include <algorithm>

#include "document/ColumnValues.h"
#include "files/BlockedOutput.h"

namespace grvhost {

namespace {

// Fields quoted as the table's separator needs, written a megabyte at a time.
class CsvOutput {
 public:
  CsvOutput(std::FILE* stream, char delimiter, bool crlf)
      : out(stream, std::size_t(1) << 20), delimiter(delimiter), lineEnd(crlf ? "\r\n" : "\n") {}

  // A header's name holding another separator is quoted too, so that the reader, which tells
  // the separator by the header line, tells this one.
  void field(std::string_view text, bool header = false) {
    // The separator goes before a field, not after it, so a row of three fields gets two and none
    // trails.
    if (!atRowStart) out.text += delimiter;
    atRowStart = false;
    // With ';' as the separator a value a,b is written bare, but a header name a,b is quoted,
    // since its comma could otherwise be counted as a separator when the table is read back.
    const bool quoted =
        text.find_first_of(header ? ",;\t\"\r\n" : special()) != std::string_view::npos;
    if (!quoted) {
      out.text += text;
      return;
    }
    out.text += '"';
    for (const char c : text) {
      if (c == '"') out.text += '"';
      out.text += c;
    }
    out.text += '"';
  }

  void endRow() {
    out.text += lineEnd;
    atRowStart = true;
    out.flushIfFull();
  }

  bool finish(std::string& error) { return out.finish("CSV", error); }

 private:
  // The two separators not in use are plain text in a value, so they do not force quotes.
  const char* special() const {
    return delimiter == ';' ? ";\"\r\n" : delimiter == '\t' ? "\t\"\r\n" : ",\"\r\n";
  }

  BlockedOutput out;
  char delimiter;
  const char* lineEnd;
  bool atRowStart = true;
};

// A table's columns in the order to write them: the document's own (-1 and -2 standing for the
// two end columns, or -1 for the id) put back where the file had them.
std::vector<long> columnOrder(std::size_t columns,
                              std::vector<std::pair<std::size_t, long>> fixed) {
  std::vector<long> order;
  for (std::size_t k = 0; k < columns; ++k) order.push_back(static_cast<long>(k));
  // Positions are those in the finished table, so the lowest must go in first: a later insertion
  // then cannot shift an earlier one. With two columns, -1 at 2 and -2 at 0, the order grows from
  // 0 1 to -2 0 1 to -2 0 -1 1. A position past the end is cut to the end.
  std::sort(fixed.begin(), fixed.end());
  for (const auto& [at, slot] : fixed)
    order.insert(order.begin() + static_cast<long>(std::min(at, order.size())), slot);
  return order;
}

bool writeTable(const GraphDocument& document, Domain domain, std::FILE* stream,
                std::string& error) {
  const CsvDocumentFields& fields = document.csv;
  // Slots of zero and up index this list, and `values` below is built in the same order. Columns
  // of markup are skipped here and counted by csvLosses().
  std::vector<const AttributeColumn*> written;
  for (const AttributeColumn& column : document.columns(domain))
    if (!column.markup) written.push_back(&column);
  const bool edges = domain == Domain::Edge;
  const std::vector<long> order =
      edges ? columnOrder(written.size(), {{fields.sourceAt, -1}, {fields.targetAt, -2}})
            : columnOrder(written.size(), {{fields.idAt, -1}});
  CsvOutput output(stream, fields.delimiter, fields.crlf);
  for (const long slot : order)
    output.field(slot == -1   ? (edges ? fields.sourceName : fields.idName)
                 : slot == -2 ? fields.targetName
                              : written[static_cast<std::size_t>(slot)]->name,
                 true);
  output.endRow();
  std::vector<ColumnValues> values;
  values.reserve(written.size());
  for (const AttributeColumn* column : written) values.emplace_back(document, domain, *column);
  const grv::Graph& graph = document.graph();
  const unsigned int count = edges ? graph.numberOfEdges() : graph.numberOfNodes();
  // One buffer serves all cells: a view into it lasts until the next value is formatted, which is
  // enough because field() copies the text at once.
  std::string scratch;
  for (unsigned int id = 0; id < count; ++id) {
    // For nodes the pair stays unused: their order has no -2, and -1 takes the row's own id.
    const auto ends = edges ? graph.ends(grv::edge(id)) : std::pair<grv::node, grv::node>();
    for (const long slot : order) {
      if (slot == -1)
        output.field(document.nodeIds[edges ? ends.first.id : id]);
      else if (slot == -2)
        output.field(document.nodeIds[ends.second.id]);
      else {
        const ColumnValues& column = values[static_cast<std::size_t>(slot)];
        // Presence is asked first because a number property holds 0 for a row without a value,
        // which would be written as a number instead of an empty field.
        output.field(column.has(id) ? column.text(id, scratch) : std::string_view());
      }
    }
    output.endRow();
  }
  return output.finish(error);
}

}  // namespace

bool writeCsvEdges(const GraphDocument& document, std::FILE* stream, std::string& error) {
  return writeTable(document, Domain::Edge, stream, error);
}

bool writeCsvNodes(const GraphDocument& document, std::FILE* stream, std::string& error) {
  return writeTable(document, Domain::Node, stream, error);
}

static std::size_t subgraphCount(const std::vector<DotSubgraph>& subgraphs) {
  std::size_t count = subgraphs.size();
  // Nested subgraphs count too: one that holds two others makes three.
  for (const DotSubgraph& subgraph : subgraphs) count += subgraphCount(subgraph.subgraphs);
  return count;
}

std::string csvLosses(const GraphDocument& document) {
  std::vector<std::string> lost;
  const auto counted = [&](std::size_t count, const char* one, const char* many) {
    if (count > 0) lost.push_back(std::to_string(count) + " " + (count == 1 ? one : many));
  };
  counted(document.graphAttributes.size(), "graph attribute", "graph attributes");
  counted(subgraphCount(document.dot.subgraphs), "subgraph", "subgraphs");
  std::size_t markup = 0;
  for (const Domain domain : {Domain::Node, Domain::Edge})
    markup += static_cast<std::size_t>(
        std::count_if(document.columns(domain).begin(), document.columns(domain).end(),
                      [](const AttributeColumn& column) { return column.markup; }));
  counted(markup, "column of markup", "columns of markup");
  std::string text;
  // Joins one entry as "a", two as "a and b", three as "a, b and c".
  for (std::size_t k = 0; k < lost.size(); ++k)
    text += (k == 0 ? "" : k + 1 == lost.size() ? " and " : ", ") + lost[k];
  return text;
}

}  // namespace grvhost
