#include "CsvReader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include <csv.h>

#include "document/ColumnTyping.h"
#include "document/Utf8Text.h"
#include "files/Gzip.h"
#include "files/InputFile.h"
#include "files/MappedFile.h"
#include "files/Progress.h"
#include "xml/NodeIdIndex.h"

namespace grvhost {

namespace {

// The fields of a column of ids (an edge's ends, a node's id), one after the other in one text:
// they are only looked up, and a string of each would cost more than the lookup.
struct KeyColumn {
  std::string name;  // the header's name, in lower case
  std::size_t column = SIZE_MAX;
  std::string bytes;
  std::vector<std::size_t> ends;  // where each row's field ends in `bytes`

  std::string_view operator[](std::size_t row) const {
    const std::size_t start = row == 0 ? 0 : ends[row - 1];
    return std::string_view(bytes).substr(start, ends[row] - start);
  }
};

// A table as read: the header's names and, by column, each row's field; the key columns' fields
// are in `keys` instead.
struct Table {
  explicit Table(std::initializer_list<const char*> keyNames) {
    for (const char* name : keyNames) keys.push_back({name, SIZE_MAX, {}, {}});
  }
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> values;
  std::vector<KeyColumn> keys;
  std::vector<KeyColumn*> keyOf;      // by column, null for a column of values
  std::vector<std::size_t> rowLines;  // the line each row starts on
  char delimiter = ',';
  bool crlf = true;
  std::size_t lines = 0;  // line breaks in the text: at least the rows after the header
};

// Where in the text an offset lies, as "line L, column C".
std::string placeAt(const char* data, std::size_t offset) {
  const char* lineStart = data;
  std::size_t line = 1;
  for (const char* at = data; at < data + offset; ++at)
    if (*at == '\n') {
      ++line;
      lineStart = at + 1;
    }
  return "line " + std::to_string(line) + ", column " +
         std::to_string(static_cast<std::size_t>(data + offset - lineStart) + 1);
}

// The separator the header line uses most, outside quotes: ',', ';' or a tab; `otherwise` when
// it has none (a table of one column).
char detectDelimiter(std::string_view text, char otherwise) {
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  bool any = false;  // blank lines before the header are skipped, as the scan skips them
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      if (any) break;
      continue;
    }
    any = true;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (tabs > commas && tabs >= semicolons) return '\t';
  if (semicolons > commas) return ';';
  return commas > 0 ? ',' : otherwise;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// libcsv's callbacks fill the table a field at a time, counting lines as they go.
struct Scan {
  Table& table;
  const ReadLimits& limits;
  std::size_t field = 0;
  std::size_t line = 1;
  std::size_t rowLine = 1;
  std::size_t rowNewlines = 0;
  bool inHeader = true;
  std::string error;

  void onField(const char* text, std::size_t length) {
    if (!error.empty()) return;
    if (limits.maxValueBytes != 0 && length > limits.maxValueBytes) {
      error = "line " + std::to_string(rowLine) + ": field " + std::to_string(field + 1) + " is " +
              std::to_string(length) + " bytes long, more than " +
              std::to_string(limits.maxValueBytes) +
              "; give --max-value-bytes N to allow more (0: no limit)";
      return;
    }
    rowNewlines += static_cast<std::size_t>(std::count(text, text + length, '\n'));
    if (inHeader) {
      table.header.emplace_back(text, length);
    } else if (field >= table.header.size()) {
      error = "line " + std::to_string(rowLine) + ": more fields than the header's " +
              std::to_string(table.header.size());
      return;
    } else if (KeyColumn* key = table.keyOf[field]) {
      key->bytes.append(text, length);
      key->ends.push_back(key->bytes.size());
    } else {
      table.values[field].emplace_back(text, length);
    }
    ++field;
  }

  void onRowEnd(int terminator) {
    if (!error.empty()) return;
    const std::size_t started = rowLine;
    line += rowNewlines + (terminator == '\n' ? 1 : 0);
    rowNewlines = 0;
    rowLine = line;
    if (field == 0) return;  // a blank line
    if (inHeader) {
      inHeader = false;
      table.values.resize(table.header.size());
      for (std::vector<std::string>& column : table.values) column.reserve(table.lines);
      table.rowLines.reserve(table.lines);
      table.keyOf.assign(table.header.size(), nullptr);
      // The first column of each key's name, in any letter case.
      for (KeyColumn& key : table.keys)
        for (std::size_t k = 0; k < table.header.size(); ++k)
          if (table.keyOf[k] == nullptr && lowerCase(table.header[k]) == key.name) {
            key.column = k;
            key.ends.reserve(table.lines);
            table.keyOf[k] = &key;
            break;
          }
    } else if (field < table.header.size()) {
      error = "line " + std::to_string(started) + ": " + std::to_string(field) + " field" +
              (field == 1 ? "" : "s") + " where the header names " +
              std::to_string(table.header.size());
      return;
    } else {
      table.rowLines.push_back(started);
    }
    field = 0;
  }
};

void fieldCallback(void* text, std::size_t length, void* scan) {
  static_cast<Scan*>(scan)->onField(static_cast<const char*>(text), length);
}

void rowCallback(int terminator, void* scan) { static_cast<Scan*>(scan)->onRowEnd(terminator); }

// Spaces around a field are part of its value.
int noSpace(unsigned char) { return 0; }

bool scanTable(const CsvText& input, const ReadLimits& limits, char otherwise, Table& table,
               std::string& error) {
  const char* data = input.data;
  std::size_t size = input.size;
  if (size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0) {
    data += 3;
    size -= 3;
  }
  const std::size_t bad = invalidTextOffset(std::string_view(data, size));
  if (bad != std::string_view::npos) {
    error = input.displayName + ": " + placeAt(data, bad) +
            ": a byte that is not UTF-8 text (or a control character)";
    return false;
  }
  table.delimiter = detectDelimiter(std::string_view(data, size), otherwise);
  table.lines = static_cast<std::size_t>(std::count(data, data + size, '\n'));
  const void* firstEnd = std::memchr(data, '\n', size);
  table.crlf =
      firstEnd == nullptr || (firstEnd != data && static_cast<const char*>(firstEnd)[-1] == '\r');
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL | CSV_APPEND_NULL) != 0) {
    error = input.displayName + ": out of memory";
    return false;
  }
  csv_set_delim(&parser, static_cast<unsigned char>(table.delimiter));
  csv_set_space_func(&parser, &noSpace);
  Scan scan{table, limits, 0, 1, 1, 0, true, {}};
  const std::size_t parsed = csv_parse(&parser, data, size, &fieldCallback, &rowCallback, &scan);
  bool ok = true;
  if (parsed < size && scan.error.empty()) {
    error = input.displayName + ": " + placeAt(data, parsed) + ": " +
            (csv_error(&parser) == CSV_EPARSE ? "a quote inside a field that is not quoted, or "
                                                "text after the closing quote of one"
                                              : csv_strerror(csv_error(&parser)));
    ok = false;
  } else if (scan.error.empty() && csv_fini(&parser, &fieldCallback, &rowCallback, &scan) != 0) {
    error = input.displayName + ": line " + std::to_string(scan.rowLine) +
            ": the file ends inside a quoted field";
    ok = false;
  }
  csv_free(&parser);
  if (ok && !scan.error.empty()) {
    error = input.displayName + ": " + scan.error;
    ok = false;
  }
  if (ok && table.header.empty()) {
    error = input.displayName + ": no header line; the first line names the columns";
    ok = false;
  }
  return ok;
}

std::string headerList(const Table& table) {
  std::string text;
  for (const std::string& name : table.header) text += (text.empty() ? "" : ", ") + name;
  return text;
}

bool checkHeader(const Table& table, const std::string& displayName, std::string& error) {
  for (std::size_t k = 0; k < table.header.size(); ++k) {
    if (table.header[k].empty()) {
      error =
          displayName + ": line 1: column " + std::to_string(k + 1) + " of the header has no name";
      return false;
    }
    for (std::size_t j = 0; j < k; ++j)
      if (table.header[j] == table.header[k]) {
        error = displayName + ": line 1: the header names column \"" + table.header[k] + "\" twice";
        return false;
      }
  }
  return true;
}

// The table's columns but `skipped` become the document's columns of `domain`, by row.
void addColumns(GraphDocument& document, Domain domain, Table& table,
                const std::vector<std::size_t>& skipped, std::size_t count) {
  for (std::size_t k = 0; k < table.header.size(); ++k) {
    if (std::find(skipped.begin(), skipped.end(), k) != skipped.end()) continue;
    AttributeColumn column;
    column.name = table.header[k];
    column.text = std::move(table.values[k]);
    column.present.resize(count, false);
    for (std::size_t row = 0; row < column.text.size(); ++row)
      column.present[row] = !column.text[row].empty();
    column.text.resize(count);
    document.columns(domain).push_back(std::move(column));
  }
}

// Names are looked up a batch at a time: the slots of a batch are fetched together, while the
// memory of one lookup would otherwise be waited for before the next.
constexpr std::size_t lookupBatch = 32;

void fetchBatch(const NodeIdIndex& index, const KeyColumn& column, std::size_t from, std::size_t to,
                std::vector<NodeIdIndex::Key>& keys) {
  for (std::size_t row = from; row < to; ++row) {
    keys[row - from] = index.key(column[row]);
    index.fetch(keys[row - from]);
  }
  for (std::size_t row = from; row < to; ++row) index.fetchName(keys[row - from]);
}

bool readNodeTable(const CsvText& input, Table& table, NodeIdIndex& index,
                   std::vector<std::string>& ids, std::size_t& idAt, std::string& error) {
  if (!checkHeader(table, input.displayName, error)) return false;
  const KeyColumn& key = table.keys.front();
  if (key.column == SIZE_MAX) {
    error = input.displayName + ": line 1: the node table's header names no id column (it names " +
            headerList(table) + ")";
    return false;
  }
  idAt = key.column;
  const std::size_t count = key.ends.size();
  ids.reserve(count);
  std::vector<NodeIdIndex::Key> keys(lookupBatch);
  for (std::size_t first = 0; first < count; first += lookupBatch) {
    const std::size_t last = std::min(first + lookupBatch, count);
    fetchBatch(index, key, first, last, keys);
    for (std::size_t row = first; row < last; ++row) {
      const std::string_view id = key[row];
      const auto place = [&] {
        return input.displayName + ": line " + std::to_string(table.rowLines[row]);
      };
      if (id.empty()) {
        error = place() + ": a node without an id";
        return false;
      }
      if (!index.insert(keys[row - first], static_cast<unsigned int>(row))) {
        error = place() + ": a second node of id \"" + std::string(id.substr(0, 64)) + "\"";
        return false;
      }
      ids.emplace_back(id);
    }
  }
  return true;
}

// The node of each edge's ends, a node added for an id the node table does not list.
bool findEnds(const CsvText& input, const Table& table, NodeIdIndex& index,
              std::vector<std::string>& ids,
              std::vector<std::pair<unsigned int, unsigned int>>& ends, std::string& error) {
  const KeyColumn& sources = table.keys[0];
  const KeyColumn& targets = table.keys[1];
  const std::size_t count = sources.ends.size();
  ends.resize(count);
  std::vector<NodeIdIndex::Key> sourceKeys(lookupBatch);
  std::vector<NodeIdIndex::Key> targetKeys(lookupBatch);
  const auto nodeOf = [&](const NodeIdIndex::Key& key) {
    unsigned int node = index.find(key);
    if (node == UINT_MAX) {
      node = static_cast<unsigned int>(ids.size());
      index.insert(key, node);
      ids.emplace_back(key.id);
    }
    return node;
  };
  for (std::size_t first = 0; first < count; first += lookupBatch) {
    const std::size_t last = std::min(first + lookupBatch, count);
    fetchBatch(index, sources, first, last, sourceKeys);
    fetchBatch(index, targets, first, last, targetKeys);
    for (std::size_t row = first; row < last; ++row) {
      const std::string_view source = sources[row];
      const std::string_view target = targets[row];
      if (source.empty() || target.empty()) {
        error = input.displayName + ": line " + std::to_string(table.rowLines[row]) +
                ": an edge without a " + (source.empty() ? "source" : "target");
        return false;
      }
      ends[row] = {nodeOf(sourceKeys[row - first]), nodeOf(targetKeys[row - first])};
    }
  }
  return true;
}

}  // namespace

bool looksLikeCsvEdgeTable(std::string_view head) {
  if (head.compare(0, 3, "\xef\xbb\xbf") == 0) head.remove_prefix(3);
  const std::size_t start = head.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return false;
  head = head.substr(start);
  head = head.substr(0, head.find_first_of("\r\n"));
  const char delimiter = detectDelimiter(head, ',');
  bool source = false;
  bool target = false;
  for (std::size_t at = 0; at <= head.size();) {
    const std::size_t end = std::min(head.find(delimiter, at), head.size());
    std::string field = lowerCase(std::string(head.substr(at, end - at)));
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
      field = field.substr(1, field.size() - 2);
    source = source || field == "source";
    target = target || field == "target";
    at = end + 1;
  }
  return source && target;
}

bool readCsvTables(const CsvText& edges, const CsvText& nodes, GraphDocument& document,
                   std::string& error, const ReadLimits& limits) {
  Progress::announceLarge("parsing " + edges.displayName, edges.size + nodes.size);
  Table edgeTable{"source", "target"};
  Table nodeTable{"id"};
  // The node table is scanned on a thread of its own beside the edge table; a node table of the
  // id alone is written with the edge table's separator.
  bool nodesScanned = true;
  std::string nodeError;
  const auto scanNodes = [&] {
    try {
      nodesScanned = scanTable(nodes, limits, detectDelimiter({edges.data, edges.size}, ','),
                               nodeTable, nodeError);
    } catch (const std::bad_alloc&) {
      nodeError = nodes.displayName + ": out of memory";
      nodesScanned = false;
    }
  };
  std::thread nodeScan;
  if (nodes.data != nullptr) {
    try {
      nodeScan = std::thread(scanNodes);
    } catch (const std::system_error&) {
      scanNodes();
    }
  }
  const bool edgesScanned = scanTable(edges, limits, ',', edgeTable, error);
  if (nodeScan.joinable()) nodeScan.join();
  if (!edgesScanned) return false;
  if (!checkHeader(edgeTable, edges.displayName, error)) return false;
  const std::size_t source = edgeTable.keys[0].column;
  const std::size_t target = edgeTable.keys[1].column;
  if (source == SIZE_MAX || target == SIZE_MAX) {
    error = edges.displayName +
            ": line 1: the edge table's header names no source and target columns (it names " +
            headerList(edgeTable) + ")";
    return false;
  }

  if (!nodesScanned) {
    error = nodeError;
    return false;
  }
  GraphDocument read;
  // Each edge may bring two nodes the node table does not list; the node table, when there is
  // one, names most nodes, else a graph has mostly fewer nodes than edges.
  const std::size_t listedRows = nodeTable.keys[0].ends.size();
  const std::size_t edgeRows = edgeTable.keys[0].ends.size();
  NodeIdIndex index(listedRows + 2 * edgeRows, nodes.data != nullptr ? listedRows : edgeRows);
  if (nodes.data != nullptr) {
    if (!readNodeTable(nodes, nodeTable, index, read.nodeIds, read.csv.idAt, error)) return false;
    read.csv.idName = nodeTable.header[read.csv.idAt];
  }
  std::vector<std::pair<unsigned int, unsigned int>> ends;
  if (!findEnds(edges, edgeTable, index, read.nodeIds, ends, error)) return false;
  index = NodeIdIndex(0, 0);

  grv::Graph& graph = read.graph();
  graph.addNodes(static_cast<unsigned int>(read.nodeIds.size()));
  graph.reserveEdges(static_cast<unsigned int>(ends.size()));
  for (const auto& [from, to] : ends) graph.addEdge(grv::node(from), grv::node(to));

  if (nodes.data != nullptr)
    addColumns(read, Domain::Node, nodeTable, {read.csv.idAt}, read.nodeIds.size());
  addColumns(read, Domain::Edge, edgeTable, {source, target}, ends.size());
  for (const Domain domain : {Domain::Node, Domain::Edge})
    for (AttributeColumn& column : read.columns(domain)) typeColumn(read, domain, column);
  read.csv.delimiter = edgeTable.delimiter;
  read.csv.crlf = edgeTable.crlf;
  read.csv.sourceName = edgeTable.header[source];
  read.csv.targetName = edgeTable.header[target];
  read.csv.sourceAt = source;
  read.csv.targetAt = target;
  document = std::move(read);
  return true;
}

namespace {

// A table's text: a regular file mapped, else read whole, and standard input for "-";
// decompressed when it is gzip data, as the command reads any file.
struct FileText {
  explicit FileText(const std::string& path) : mapped(path == "-" ? std::string() : path) {}
  bool load(const std::string& path, CsvText& text, std::string& error) {
    const bool standardInput = path == "-";
    text.displayName = standardInput ? "standard input" : path;
    if (mapped.data != nullptr && !isGzip({mapped.data, mapped.size})) {
      text.data = mapped.data;
      text.size = mapped.size;
      return true;
    }
    if (mapped.data != nullptr) {
      if (!gunzip({mapped.data, mapped.size}, text.displayName, whole, error)) return false;
    } else {
      const std::string device = "/dev/stdin";
      if (!readWholeFile(standardInput ? device : path, whole, error)) {
        if (standardInput) error.replace(0, device.size(), text.displayName);
        return false;
      }
      if (isGzip(whole)) {
        const std::string compressed = std::move(whole);
        if (!gunzip(compressed, text.displayName, whole, error)) return false;
      }
    }
    text.data = whole.data();
    text.size = whole.size();
    return true;
  }
  MappedFile mapped;
  std::string whole;
};

}  // namespace

bool readCsvFiles(const std::string& edgesPath, const std::string& nodesPath,
                  GraphDocument& document, std::string& error, const ReadLimits& limits) {
  if (edgesPath == "-" && nodesPath == "-") {
    error = "standard input holds one table: give the edge table or the node table as a file";
    return false;
  }
  FileText edgeFile(edgesPath);
  CsvText edges;
  if (!edgeFile.load(edgesPath, edges, error)) return false;
  CsvText nodes;
  std::optional<FileText> nodeFile;
  if (!nodesPath.empty()) {
    nodeFile.emplace(nodesPath);
    if (!nodeFile->load(nodesPath, nodes, error)) return false;
    if (nodes.data == nullptr) nodes.data = "";
  }
  GraphDocument read;
  const bool done = readCsvTables(edges, nodes, read, error, limits);
  // Whatever was read of a file that changed meanwhile is not the file.
  for (const auto& [file, path] :
       {std::pair(&edgeFile, &edgesPath), std::pair(nodeFile ? &*nodeFile : nullptr, &nodesPath)})
    if (file != nullptr && file->mapped.changed()) {
      error = *path + ": changed while it was read";
      return false;
    }
  if (done) document = std::move(read);
  return done;
}

bool readCsvFile(const std::string& path, GraphDocument& document, std::string& error,
                 const ReadLimits& limits) {
  return readCsvFiles(path, "", document, error, limits);
}

bool readCsvBuffer(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error, const ReadLimits& limits) {
  return readCsvTables({data, size, displayName}, {}, document, error, limits);
}

}  // namespace grvhost
