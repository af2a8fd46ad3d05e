#include "csv/CsvNodeIds.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace grvhost {

namespace {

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

// Where each piece's rows start among the table's, and in `rows` how many the table holds.
std::vector<std::size_t> firstRowsOf(const Table& table, std::size_t& rows) {
  std::vector<std::size_t> firstRows;
  rows = 0;
  for (const TableRows& piece : table.pieces) {
    firstRows.push_back(rows);
    rows += piece.rows;
  }
  return firstRows;
}

// The node of each edge's end that the node table lists, UINT_MAX for the others, looked up
// a piece on each thread: the index is only read meanwhile.
void findListedEnds(const Table& table, const NodeIdIndex& index, unsigned int threads,
                    Ends& ends) {
  std::size_t rows = 0;
  const std::vector<std::size_t> firstRows = firstRowsOf(table, rows);
  ends.resize(rows);
  runOnThreads(table.pieces.size(), threads, [&](std::size_t at) {
    const TableRows& piece = table.pieces[at];
    if (piece.keys.empty()) return;  // the header's piece
    std::vector<NodeIdIndex::Key> sourceKeys(lookupBatch);
    std::vector<NodeIdIndex::Key> targetKeys(lookupBatch);
    const std::size_t count = piece.keys[0].ends.size();
    for (std::size_t first = 0; first < count; first += lookupBatch) {
      const std::size_t last = std::min(first + lookupBatch, count);
      fetchBatch(index, piece.keys[0], first, last, sourceKeys);
      fetchBatch(index, piece.keys[1], first, last, targetKeys);
      for (std::size_t row = first; row < last; ++row)
        ends[firstRows[at] + row] = {grv::node(index.find(sourceKeys[row - first])),
                                     grv::node(index.find(targetKeys[row - first]))};
    }
  });
}

}  // namespace

bool indexInOrder(const CsvText& input, const Table& table, TableScan& scan, NodeIdIndex& index,
                  std::vector<std::string>& ids, std::string& error) {
  ids.reserve(table.rows());
  std::vector<NodeIdIndex::Key> keys(lookupBatch);
  for (const TableRows& piece : table.pieces) {
    if (piece.keys.empty()) continue;  // the header's piece
    const KeyColumn& key = piece.keys.front();
    const std::size_t count = key.ends.size();
    for (std::size_t first = 0; first < count; first += lookupBatch) {
      const std::size_t last = std::min(first + lookupBatch, count);
      fetchBatch(index, key, first, last, keys);
      for (std::size_t row = first; row < last; ++row) {
        const std::string_view id = key[row];
        const auto place = [&] {
          return input.displayName + ": line " + std::to_string(scan.lineOf(piece, row));
        };
        if (id.empty()) {
          error = place() + ": a node without an id";
          return false;
        }
        if (!index.insert(keys[row - first], static_cast<unsigned int>(ids.size()))) {
          error = place() + ": a second node of id \"" + std::string(id.substr(0, 64)) + "\"";
          return false;
        }
        ids.emplace_back(id);
      }
    }
  }
  return true;
}

bool indexOnThreads(const Table& table, unsigned int threads, NodeIdIndex& index,
                    std::vector<std::string>& ids) {
  std::size_t rows = 0;
  const std::vector<std::size_t> firstRows = firstRowsOf(table, rows);
  ids.resize(rows);
  std::atomic<bool> clean{true};
  std::atomic<std::size_t> names{0};
  runOnThreads(table.pieces.size(), threads, [&](std::size_t at) {
    const TableRows& piece = table.pieces[at];
    if (piece.keys.empty()) return;  // the header's piece
    const KeyColumn& key = piece.keys.front();
    std::vector<NodeIdIndex::Key> keys(lookupBatch);
    const std::size_t count = key.ends.size();
    std::size_t added = 0;
    for (std::size_t first = 0; first < count && clean; first += lookupBatch) {
      const std::size_t last = std::min(first + lookupBatch, count);
      fetchBatch(index, key, first, last, keys);
      for (std::size_t row = first; row < last; ++row) {
        const std::size_t node = firstRows[at] + row;
        if (keys[row - first].id.empty() ||
            !index.insertConcurrently(keys[row - first], static_cast<unsigned int>(node), added)) {
          clean = false;
          break;
        }
        ids[node] = keys[row - first].id;
      }
    }
    names += added;
  });
  index.addNames(names);
  return clean;
}

bool findEnds(const CsvText& input, const Table& table, TableScan& scan, bool listed,
              unsigned int threads, NodeIdIndex& index, std::vector<std::string>& ids, Ends& ends,
              std::string& error) {
  if (listed) findListedEnds(table, index, threads, ends);
  ends.resize(table.rows(), {grv::node(UINT_MAX), grv::node(UINT_MAX)});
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
  std::size_t base = 0;  // the piece's first edge
  for (const TableRows& piece : table.pieces) {
    if (piece.keys.empty()) continue;  // the header's piece
    const KeyColumn& sources = piece.keys[0];
    const KeyColumn& targets = piece.keys[1];
    const std::size_t count = sources.ends.size();
    for (std::size_t first = 0; first < count; first += lookupBatch) {
      const std::size_t last = std::min(first + lookupBatch, count);
      // Ends the node table lists are found already; the others are looked up in order, each
      // perhaps the node an earlier one added.
      bool found = true;
      for (std::size_t row = first; row < last && found; ++row)
        found = ends[base + row].first.id != UINT_MAX && ends[base + row].second.id != UINT_MAX;
      if (found) continue;
      fetchBatch(index, sources, first, last, sourceKeys);
      fetchBatch(index, targets, first, last, targetKeys);
      for (std::size_t row = first; row < last; ++row) {
        const std::string_view source = sources[row];
        const std::string_view target = targets[row];
        if (source.empty() || target.empty()) {
          error = input.displayName + ": line " + std::to_string(scan.lineOf(piece, row)) +
                  ": an edge without a " + (source.empty() ? "source" : "target");
          return false;
        }
        // Braces, so that the source is found (and perhaps added) before the target.
        ends[base + row] = {grv::node(nodeOf(sourceKeys[row - first])),
                            grv::node(nodeOf(targetKeys[row - first]))};
      }
    }
    base += count;
  }
  return true;
}

}  // namespace grvhost
