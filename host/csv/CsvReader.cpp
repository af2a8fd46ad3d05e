#include "CsvReader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "csv/CsvNodeIds.h"
#include "csv/CsvScan.h"
#include "document/ColumnTyping.h"
#include "files/Gzip.h"
#include "files/InputFile.h"
#include "files/MappedFile.h"
#include "files/Progress.h"
#include "files/UsableCores.h"
#include "xml/NodeIdIndex.h"

namespace grvhost {

namespace {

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

// A column of values of the table, by row, with what its pieces showed of its kind.
struct MergedColumn {
  AttributeColumn column;
  ColumnKinds kinds;
};

// Runs `job` on threads as runOnThreads does, and throws here what a job threw for want of memory.
void runOnThreadsOrThrow(std::size_t count, unsigned int threads,
                         const std::function<void(std::size_t)>& job) {
  std::exception_ptr failure;
  std::mutex failing;
  runOnThreads(count, threads, [&](std::size_t k) {
    try {
      job(k);
    } catch (const std::bad_alloc&) {
      const std::lock_guard<std::mutex> lock(failing);
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

// The columns but their keys of a node table or an edge table, or both, merged from their pieces
// on threads of their own while the caller goes on, then the document's columns, by row, typed:
// the node table's and then the edge table's.
class ColumnMerges {
 public:
  ColumnMerges(Table* nodes, Table* edges, unsigned int threads, bool aside) {
    for (const auto& [table, domain] :
         {std::pair(nodes, Domain::Node), std::pair(edges, Domain::Edge)})
      if (table != nullptr)
        for (std::size_t k = 0; k < table->header.size(); ++k)
          if (table->keyOf[k] == SIZE_MAX) places.push_back({table, k, domain});
    merged.resize(places.size());
    const auto merge = [this, threads] {
      try {
        mergeAll(threads);
      } catch (const std::bad_alloc&) {
        failure = std::current_exception();
      }
    };
    try {
      if (aside) runner = std::thread(merge);
    } catch (const std::system_error&) {
    }
    if (!runner.joinable()) merge();
  }
  ~ColumnMerges() {
    if (runner.joinable()) runner.join();
  }
  ColumnMerges(const ColumnMerges&) = delete;
  ColumnMerges& operator=(const ColumnMerges&) = delete;

  // The node columns get a row for each of `nodeCount` nodes, none for the nodes the node table
  // does not list; each column's values are stored by `stores`, in the columns' order, into a
  // graph of `nodeCount` nodes and `edgeCount` edges, which may be built meanwhile.
  void addTo(GraphDocument& document, std::size_t nodeCount, std::size_t edgeCount,
             std::vector<ColumnStore>& stores) {
    if (runner.joinable()) runner.join();
    if (failure) std::rethrow_exception(failure);
    std::vector<std::size_t> at(places.size());
    for (std::size_t k = 0; k < places.size(); ++k) {
      AttributeColumn& column = merged[k].column;
      if (places[k].domain == Domain::Node) {
        column.text.resize(nodeCount);
        column.present.resize(nodeCount, false);
      }
      std::vector<AttributeColumn>& columns = document.columns(places[k].domain);
      at[k] = columns.size();
      columns.push_back(std::move(column));
    }
    // Once every column is in, none moves again.
    for (std::size_t k = 0; k < places.size(); ++k)
      stores.emplace_back(document, places[k].domain, document.columns(places[k].domain)[at[k]],
                          std::move(merged[k].kinds),
                          places[k].domain == Domain::Node ? nodeCount : edgeCount);
  }

 private:
  struct Place {
    Table* table;
    std::size_t column;
    Domain domain;
  };

  // Each column made as long as its table, then the pieces' fields moved into their rows, a
  // column's piece on each thread, then each column's presence and kinds told in order.
  void mergeAll(unsigned int threads) {
    struct Move {
      std::size_t place;
      std::size_t piece;
      std::size_t firstRow;
    };
    std::vector<Move> moves;
    for (std::size_t k = 0; k < places.size(); ++k) {
      std::size_t rows = 0;
      for (std::size_t piece = 0; piece < places[k].table->pieces.size(); ++piece) {
        const TableRows& rowsOfPiece = places[k].table->pieces[piece];
        if (rowsOfPiece.values.empty()) continue;  // the header's piece
        moves.push_back({k, piece, rows});
        rows += rowsOfPiece.values[places[k].column].size();
      }
    }
    runOnThreadsOrThrow(places.size(), threads, [&](std::size_t k) {
      merged[k].column.name = places[k].table->header[places[k].column];
      merged[k].column.text.resize(places[k].table->rows());
    });
    runOnThreadsOrThrow(moves.size(), threads, [&](std::size_t k) {
      const Move& move = moves[k];
      std::vector<std::string>& values =
          places[move.place].table->pieces[move.piece].values[places[move.place].column];
      std::move(
          values.begin(), values.end(),
          merged[move.place].column.text.begin() + static_cast<std::ptrdiff_t>(move.firstRow));
      std::vector<std::string>().swap(values);
    });
    runOnThreadsOrThrow(places.size(), threads, [&](std::size_t k) {
      AttributeColumn& column = merged[k].column;
      column.present.resize(column.text.size(), false);
      for (std::size_t row = 0; row < column.text.size(); ++row)
        column.present[row] = !column.text[row].empty();
      for (TableRows& piece : places[k].table->pieces)
        if (!piece.kinds.empty()) merged[k].kinds.append(std::move(piece.kinds[places[k].column]));
    });
  }

  std::vector<Place> places;
  std::vector<MergedColumn> merged;
  std::exception_ptr failure;
  std::thread runner;
};

bool checkEdgeHeader(const Table& table, const std::string& displayName, std::string& error) {
  if (!checkHeader(table, displayName, error)) return false;
  if (table.keyColumns[0] != SIZE_MAX && table.keyColumns[1] != SIZE_MAX) return true;
  error = displayName +
          ": line 1: the edge table's header names no source and target columns (it names " +
          headerList(table) + ")";
  return false;
}

// Work on a thread of its own when `aside`, or on this one when not or none can be started;
// joined at the latest when it goes.
class Background {
 public:
  Background(const std::function<void()>& work, bool aside) {
    try {
      if (aside) thread = std::thread(work);
    } catch (const std::system_error&) {
    }
    if (!thread.joinable()) work();
  }
  ~Background() { join(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  void join() {
    if (thread.joinable()) thread.join();
  }

 private:
  std::thread thread;
};

bool checkNodeHeader(const Table& table, const std::string& displayName, std::string& error) {
  if (!checkHeader(table, displayName, error)) return false;
  if (table.keyColumns.front() != SIZE_MAX) return true;
  error = displayName + ": line 1: the node table's header names no id column (it names " +
          headerList(table) + ")";
  return false;
}

// The node table's ids into `index`, which is made for it. A table read in pieces on several
// threads is indexed on them; should a row lack an id or repeat one, the table is indexed again
// in order, which tells the first such row as a reading in order does.
bool readNodeTable(const CsvText& input, const Table& table, TableScan& scan, unsigned int threads,
                   const std::function<void()>& makeIndex, std::optional<NodeIdIndex>& index,
                   std::vector<std::string>& ids, std::size_t& idAt, std::string& error) {
  if (!checkNodeHeader(table, input.displayName, error)) return false;
  idAt = table.keyColumns.front();
  makeIndex();
  const bool onThreads = threads > 1 && table.pieces.size() > 1;
  if (onThreads && indexOnThreads(table, threads, *index, ids)) return true;
  if (onThreads) {
    ids.clear();
    makeIndex();
  }
  return indexInOrder(input, table, scan, *index, ids, error);
}

// The pieces of both tables scanned on the threads, the node table's first, so that the node
// table can be read while the edge table's pieces are still scanned.
class PieceScans {
 public:
  PieceScans(TableScan* nodes, TableScan& edges, unsigned int threads)
      : nodePieces(nodes != nullptr ? nodes->pieceCount() : 0),
        nodePiecesLeft(nodePieces),
        scanning(
            [this, nodes, &edges, threads] {
              runOnThreads(nodePieces + edges.pieceCount(), threads, [&](std::size_t piece) {
                if (piece >= nodePieces) return edges.scanPiece(piece - nodePieces);
                nodes->scanPiece(piece);
                const std::lock_guard<std::mutex> lock(mutex);
                if (--nodePiecesLeft == 0) nodesScanned.notify_one();
              });
            },
            threads > 1) {}
  void waitForNodes() {
    std::unique_lock<std::mutex> lock(mutex);
    nodesScanned.wait(lock, [&] { return nodePiecesLeft == 0; });
  }
  void join() { scanning.join(); }

 private:
  const std::size_t nodePieces;
  std::size_t nodePiecesLeft;
  std::mutex mutex;
  std::condition_variable nodesScanned;
  Background scanning;  // last: it starts once the rest is made
};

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
                   std::string& error, const ReadLimits& limits, const CsvPieces& pieces) {
  Progress::announceLarge("parsing " + edges.displayName, edges.size + nodes.size);
  Table edgeTable{"source", "target"};
  Table nodeTable{"id"};
  // The pieces of both tables are scanned on the same threads, and this one reads the node table
  // while the edge table's are scanned, its faults told after the edge table's. A node table of
  // the id alone is written with the edge table's separator.
  TableScan edgeScan(edges, limits, ',', pieces, edgeTable);
  TableScan nodeScan(nodes, limits, detectDelimiter({edges.data, edges.size}, ','), pieces,
                     nodeTable);
  const bool withNodes = nodes.data != nullptr;
  const unsigned int threads =
      pieces.threads != 0 ? pieces.threads : std::min(UsableCores::count(), 8u);
  edgeScan.begin(threads);
  if (withNodes) nodeScan.begin(threads);
  // A table read whole starts no thread: most are small, and threads would cost more than they
  // give.
  const unsigned int workers =
      edgeScan.pieceCount() > 1 || (withNodes && nodeScan.pieceCount() > 1) ? threads : 1;
  PieceScans scanning(withNodes ? &nodeScan : nullptr, edgeScan, workers);

  GraphDocument read;
  bool nodesRead = true;
  std::string nodeError;
  // Each edge may bring two nodes the node table does not list; the node table, when there is
  // one, names most nodes, else a graph has mostly fewer nodes than edges.
  std::size_t listedRows = 0;
  const std::size_t edgeRows = edgeScan.rowsAtMost();
  std::optional<NodeIdIndex> index;
  std::optional<ColumnMerges> nodeMerges;
  if (withNodes) {
    scanning.waitForNodes();
    try {
      nodesRead = nodeScan.finish(nodeError);
      listedRows = nodesRead ? nodeTable.rows() : 0;
      if (nodesRead)
        nodeMerges.emplace(&nodeTable, nullptr, std::max(workers, 2u) - 1, workers > 1);
      const auto makeIndex = [&] { index.emplace(listedRows + 2 * edgeRows, listedRows); };
      nodesRead = nodesRead && readNodeTable(nodes, nodeTable, nodeScan, workers, makeIndex, index,
                                             read.nodeIds, read.csv.idAt, nodeError);
    } catch (const std::bad_alloc&) {
      nodeError = nodes.displayName + ": out of memory";
      nodesRead = false;
    }
  } else {
    index.emplace(2 * edgeRows, edgeRows);
  }
  scanning.join();
  if (!edgeScan.finish(error) || !checkEdgeHeader(edgeTable, edges.displayName, error))
    return false;
  const std::size_t source = edgeTable.keyColumns[0];
  const std::size_t target = edgeTable.keyColumns[1];
  if (!nodesRead) {
    error = nodeError;
    return false;
  }
  if (withNodes) read.csv.idName = nodeTable.header[read.csv.idAt];

  // The edges' ends are found and the graph built meanwhile, the threads but this one merging
  // the columns (the node table's since it was scanned).
  ColumnMerges edgeMerges(nullptr, &edgeTable, std::max(workers, 2u) - 1, workers > 1);
  Ends ends;
  if (!findEnds(edges, edgeTable, edgeScan, withNodes, workers, *index, read.nodeIds, ends, error))
    return false;
  index.reset();

  // Each column's values stored on a thread of its own while this one builds the graph.
  std::vector<ColumnStore> stores;
  if (nodeMerges) nodeMerges->addTo(read, read.nodeIds.size(), ends.size(), stores);
  edgeMerges.addTo(read, read.nodeIds.size(), ends.size(), stores);
  std::exception_ptr storeFailure;
  Background storing(
      [&] {
        try {
          runOnThreadsOrThrow(stores.size(), std::max(workers, 2u) - 1,
                              [&](std::size_t k) { stores[k].store(); });
        } catch (const std::bad_alloc&) {
          storeFailure = std::current_exception();
        }
      },
      workers > 1);
  grv::Graph& graph = read.graph();
  graph.addNodes(static_cast<unsigned int>(read.nodeIds.size()));
  graph.addEdges(ends);
  storing.join();
  if (storeFailure) std::rethrow_exception(storeFailure);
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
