#ifndef GRIVANE_HOST_CSVSCAN_H
#define GRIVANE_HOST_CSVSCAN_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "csv/CsvReader.h"
#include "document/ColumnTyping.h"
#include "document/ReadLimits.h"

namespace grvhost {

// The fields of a column of ids (an edge's ends, a node's id), one after the other in one text:
// they are only looked up, and a string of each would cost more than the lookup.
struct KeyColumn {
  std::string bytes;
  std::vector<std::size_t> ends;  // where each row's field ends in `bytes`

  std::string_view operator[](std::size_t row) const {
    const std::size_t start = row == 0 ? 0 : ends[row - 1];
    return std::string_view(bytes).substr(start, ends[row] - start);
  }
};

// The rows of one piece of a table's text: by column, each row's field and what the fields
// show of the column's kind; the key columns' fields are in `keys` instead.
struct TableRows {
  std::vector<std::vector<std::string>> values;
  std::vector<ColumnKinds> kinds;
  std::vector<KeyColumn> keys;  // by key
  std::size_t rows = 0;
  // Where the piece lies in the text, and the lines before it; the line each row starts on is
  // worked out again for a message only, by scanning the piece once more.
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t firstLine = 0;
  std::size_t lines = 0;  // line breaks in the piece
};

// A table as read: the header's names and the rows of each piece, in the text's order.
struct Table {
  explicit Table(std::initializer_list<const char*> names) : keyNames(names.begin(), names.end()) {
    keyColumns.assign(keyNames.size(), SIZE_MAX);
  }
  std::vector<std::string> header;
  std::vector<std::string> keyNames;    // in lower case
  std::vector<std::size_t> keyColumns;  // by key, the first column of its name in any letter case
  std::vector<std::size_t> keyOf;       // by column, the key it holds or SIZE_MAX
  std::vector<TableRows> pieces;
  char delimiter = ',';
  bool crlf = true;

  std::size_t rows() const {
    std::size_t count = 0;
    for (const TableRows& piece : pieces) count += piece.rows;
    return count;
  }
};

// The separator the header line uses most, outside quotes: ',', ';' or a tab; `otherwise` when
// it has none (a table of one column).
char detectDelimiter(std::string_view text, char otherwise);

std::string lowerCase(std::string text);

// Scans a table with libcsv. A large table is cut into pieces at line ends outside quotes, which
// threads scan at once, typing each piece's columns as they go. Any fault in a piece, or a cut
// that proves to lie inside a quoted field, has the whole text scanned in one, so that what is
// read and every message are those of one scan of the whole text.
class TableScan {
 public:
  TableScan(const CsvText& input, const ReadLimits& limits, char otherwise, const CsvPieces& sizes,
            Table& table);
  // Scans the header's piece and cuts the rest, on up to `threads` threads; then each piece may
  // be scanned on a thread.
  void begin(unsigned int threads);
  std::size_t pieceCount() const { return bounds.size(); }
  // The most rows the table can have: one for each line.
  std::size_t rowsAtMost() const;
  void scanPiece(std::size_t piece);
  // What the pieces could not read is read again; false with `error` on a fault.
  bool finish(std::string& error);
  // The line that row `row` of `piece` starts on.
  std::size_t lineOf(const TableRows& piece, std::size_t row);

 private:
  struct Bounds {
    std::size_t start;
    std::size_t end;
    bool clean = false;
  };
  bool scan(std::size_t start, std::size_t end, bool inHeader, TableRows& rows, std::string* error,
            std::vector<std::size_t>* rowLines = nullptr);
  bool scanWhole(std::string& error);

  const CsvText& input;
  const ReadLimits& limits;
  const CsvPieces& sizes;
  Table& table;
  const char* data;
  std::size_t size;
  bool cut = false;          // the header was read on its own and the pieces follow it
  std::size_t lineEnds = 0;  // in the whole text, counted when it is cut
  std::vector<Bounds> bounds;
};

// Runs `job` for each index below `count` on up to `threads` threads, this one among them, or on
// this one alone when no thread can be started.
void runOnThreads(std::size_t count, unsigned int threads,
                  const std::function<void(std::size_t)>& job);

}  // namespace grvhost

#endif
