/*
 * Turns one CSV text into a table's header, key columns and value columns, cutting a large text
 * into pieces that can be scanned on several threads. A caller runs begin, then scanPiece once for
 * each piece, then finish; lineOf serves later messages. Each scan checks the bytes as UTF-8 and
 * hands them to libcsv, whose callbacks fill the rows through a Scan. Pieces fail without a
 * message: finish then scans the whole text again in order, and that scan words the fault. Offsets
 * count from after a byte order mark.
 */
#include "CsvScan.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include <csv.h>

#include "document/Utf8Text.h"

namespace grvhost {

namespace {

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

// libcsv's callbacks fill the rows a field at a time, counting lines as they go.
struct Scan {
  Table& table;
  TableRows& rows;
  const ReadLimits& limits;
  // The line ends in the text, used only to reserve room.
  std::size_t expectedRows;
  std::size_t textBytes;
  std::vector<std::size_t>* rowLines;  // for a piece scanned again, the line each row starts on
  std::size_t field = 0;
  // Where the parser stands, while rowLine stays at the line the current row began on; both count
  // from 1 within the text scanned, not the whole table.
  std::size_t line = 1;
  std::size_t rowLine = 1;
  std::size_t rowNewlines = 0;
  bool inHeader = true;
  // The first fault met. A callback cannot stop libcsv, so once this is set the later callbacks do
  // nothing.
  std::string error;

  // Room for the rows of the columns the header names.
  void startRows() {
    // Needs the header and keyOf to be known. A key column's entry in values stays empty, as its
    // fields go to keys.
    rows.values.resize(table.header.size());
    rows.kinds.resize(table.header.size());
    rows.keys.resize(table.keyNames.size());
    for (std::size_t k = 0; k < table.header.size(); ++k)
      if (table.keyOf[k] == SIZE_MAX) rows.values[k].reserve(expectedRows);
    // The keys' fields share the text's bytes, most often evenly.
    for (KeyColumn& key : rows.keys) {
      key.ends.reserve(expectedRows);
      key.bytes.reserve(textBytes / rows.keys.size() + 64);
    }
  }

  void onField(const char* text, std::size_t length) {
    if (!error.empty()) return;
    if (limits.maxValueBytes != 0 && length > limits.maxValueBytes) {
      error = "line " + std::to_string(rowLine) + ": field " + std::to_string(field + 1) + " is " +
              std::to_string(length) + " bytes long, more than " +
              std::to_string(limits.maxValueBytes) +
              "; give --max-value-bytes N to allow more (0: no limit)";
      return;
    }
    // Line breaks inside a quoted field reach no row callback, so they are counted here and added
    // when the row ends.
    rowNewlines += static_cast<std::size_t>(std::count(text, text + length, '\n'));
    if (inHeader) {
      // A second scan for row lines must not append the names to the shared header again.
      if (rowLines == nullptr) table.header.emplace_back(text, length);
    } else if (field >= table.header.size()) {
      error = "line " + std::to_string(rowLine) + ": more fields than the header's " +
              std::to_string(table.header.size());
      return;
    } else if (const std::size_t key = table.keyOf[field]; key != SIZE_MAX) {
      KeyColumn& column = rows.keys[key];
      column.bytes.append(text, length);
      // Each end is a running total: the fields "ab", "" and "c" give the bytes "abc" and the ends
      // 2, 2, 3.
      column.ends.push_back(column.bytes.size());
    } else {
      rows.values[field].emplace_back(text, length);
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
    if (inHeader && rowLines != nullptr) {
      inHeader = false;  // a piece scanned again: the header is known
      startRows();
    } else if (inHeader) {
      inHeader = false;
      table.keyOf.assign(table.header.size(), SIZE_MAX);
      for (std::size_t key = 0; key < table.keyNames.size(); ++key)
        for (std::size_t k = 0; k < table.header.size(); ++k)
          if (table.keyOf[k] == SIZE_MAX && lowerCase(table.header[k]) == table.keyNames[key]) {
            // The first column matching a key takes it; a later one of the same name keeps
            // SIZE_MAX and is a value column.
            table.keyColumns[key] = k;
            table.keyOf[k] = key;
            break;
          }
      startRows();
    } else if (field < table.header.size()) {
      // Together with the check for surplus fields, this keeps all columns of a good piece equally
      // long.
      error = "line " + std::to_string(started) + ": " + std::to_string(field) + " field" +
              (field == 1 ? "" : "s") + " where the header names " +
              std::to_string(table.header.size());
      return;
    } else {
      ++rows.rows;
      if (rowLines != nullptr) rowLines->push_back(started);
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

// The end of the header's line: past the first line break outside quotes that follows text.
std::size_t headerEnd(std::string_view text) {
  bool quoted = false;
  bool any = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // A doubled quote inside a quoted field flips this twice, so the state comes out right.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' && any) return at + 1;
    any = any || (c != '\n' && c != '\r');
  }
  return text.size();
}

}  // namespace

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
  // Commas win a tie with either other separator, and tabs win one with semicolons: "a;b,c;d"
  // gives ';', "a;b,c" gives ','.
  if (tabs > commas && tabs >= semicolons) return '\t';
  if (semicolons > commas) return ';';
  return commas > 0 ? ',' : otherwise;
}

std::string lowerCase(std::string text) {
  // Taken as unsigned char, since std::tolower is undefined for negative values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The threads take the next number from a shared counter, so a slow job holds up no others. A job
// must catch its own exceptions, as one leaving a started thread ends the program.
void runOnThreads(std::size_t count, unsigned int threads,
                  const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next++; k < count; k = next++) job(k);
  };
  std::vector<std::thread> started;
  // The calling thread counts as one: 10 jobs on 4 threads start 3, and no jobs start none.
  const std::size_t others = std::min<std::size_t>(count, std::max(threads, 1u)) - (count > 0);
  try {
    for (std::size_t k = 0; k < others; ++k) started.emplace_back(work);
  } catch (const std::system_error&) {
    // The threads started, and this one, do the work.
  }
  work();
  for (std::thread& thread : started) thread.join();
}

TableScan::TableScan(const CsvText& input, const ReadLimits& limits, char otherwise,
                     const CsvPieces& sizes, Table& table)
    : input(input), limits(limits), sizes(sizes), table(table), data(input.data), size(input.size) {
  if (size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0) {
    data += 3;
    size -= 3;
  }
  table.delimiter = detectDelimiter(std::string_view(data, size), otherwise);
  const void* firstEnd = size == 0 ? nullptr : std::memchr(data, '\n', size);
  // A text without a line end counts as CRLF; the test against data keeps a leading '\n' from
  // reading before the text.
  table.crlf =
      firstEnd == nullptr || (firstEnd != data && static_cast<const char*>(firstEnd)[-1] == '\r');
}

bool TableScan::scan(std::size_t start, std::size_t end, bool inHeader, TableRows& rows,
                     std::string* error, std::vector<std::size_t>* rowLines) {
  const char* const text = data + start;
  const std::size_t length = end - start;
  // Pieces begin just past a '\n', which is never part of a longer UTF-8 sequence, so a cut splits
  // no character.
  const std::size_t bad = invalidTextOffset(std::string_view(text, length));
  if (bad != std::string_view::npos) {
    if (error != nullptr)
      *error = input.displayName + ": " + placeAt(data, start + bad) +
               ": a byte that is not UTF-8 text (or a control character)";
    return false;
  }
  csv_parser parser;
  // The strict options make stray quotes and an unclosed last field errors; CSV_REPALL_NL reports
  // blank lines too, which the line count relies on.
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL | CSV_APPEND_NULL) != 0) {
    if (error != nullptr) *error = input.displayName + ": out of memory";
    return false;
  }
  csv_set_delim(&parser, static_cast<unsigned char>(table.delimiter));
  csv_set_space_func(&parser, &noSpace);
  Scan scan{
      table,  rows,     limits,   static_cast<std::size_t>(std::count(text, text + length, '\n')),
      length, rowLines, 0,        1,
      1,      0,        inHeader, {}};
  if (!inHeader) scan.startRows();
  const std::size_t parsed = csv_parse(&parser, text, length, &fieldCallback, &rowCallback, &scan);
  bool ok = true;
  std::string fault;
  if (parsed < length && scan.error.empty()) {
    fault = placeAt(data, start + parsed) + ": " +
            (csv_error(&parser) == CSV_EPARSE ? "a quote inside a field that is not quoted, or "
                                                "text after the closing quote of one"
                                              : csv_strerror(csv_error(&parser)));
    ok = false;
  } else if (scan.error.empty() && csv_fini(&parser, &fieldCallback, &rowCallback, &scan) != 0) {
    fault = "line " + std::to_string(scan.rowLine) + ": the file ends inside a quoted field";
    ok = false;
  }
  csv_free(&parser);
  // Looked at after csv_fini, which delivers a last row that has no line end and may itself set
  // the error.
  if (ok && !scan.error.empty()) {
    fault = scan.error;
    ok = false;
  }
  if (ok && (scan.inHeader || table.header.empty())) {
    fault = "no header line; the first line names the columns";
    ok = false;
  }
  if (!ok) {
    if (error != nullptr) *error = input.displayName + ": " + fault;
    return false;
  }
  rows.start = start;
  rows.end = end;
  rows.lines = scan.line - 1;
  for (std::size_t k = 0; k < rows.values.size(); ++k)
    for (const std::string& value : rows.values[k]) rows.kinds[k].look(value, !value.empty());
  return true;
}

bool TableScan::scanWhole(std::string& error) {
  // An earlier try may have left a header and pieces behind, which would otherwise mix with this
  // scan's.
  table.header.clear();
  table.keyColumns.assign(table.keyNames.size(), SIZE_MAX);
  table.pieces.assign(1, TableRows());
  return scan(0, size, true, table.pieces.front(), &error);
}

void TableScan::begin(unsigned int threads) {
  if (size < sizes.wholeBelow) return;
  const std::size_t head = headerEnd(std::string_view(data, size));
  if (head >= size) return;
  table.pieces.assign(1, TableRows());
  if (!scan(0, head, true, table.pieces.front(), nullptr)) return;
  cut = true;
  // The quotes of each stretch, counted on the threads, tell whether a quoted field is open
  // where the next one starts; each piece then ends at the first line end outside quotes past a
  // stretch. In a table whose quotes are amiss a cut may fall inside a field: its piece fails.
  const std::size_t stretch = std::max<std::size_t>(sizes.pieceBytes, 1);
  // Rounded up: 230 bytes past the header in stretches of 100 make 3.
  const std::size_t stretches = (size - head + stretch - 1) / stretch;
  // Bytes rather than vector<bool>, whose packed bits threads could not write side by side.
  std::vector<unsigned char> odd(stretches);
  std::vector<std::size_t> ends(stretches);  // line ends, for rowsAtMost
  runOnThreads(stretches, threads, [&](std::size_t k) {
    const char* from = data + head + k * stretch;
    const char* to = data + std::min(size, head + (k + 1) * stretch);
    odd[k] = std::count(from, to, '"') % 2;
    ends[k] = static_cast<std::size_t>(std::count(from, to, '\n'));
  });
  lineEnds = static_cast<std::size_t>(std::count(data, data + head, '\n'));
  for (const std::size_t count : ends) lineEnds += count;
  bool quoted = false;  // where stretch k starts
  std::size_t start = head;
  for (std::size_t k = 1; k < stretches; ++k) {
    // Quote counts of 3, 2 and 1 leave a field open at the starts of stretches 1 and 2, and closed
    // after the third.
    quoted = quoted != (odd[k - 1] != 0);
    std::size_t at = head + k * stretch;
    // A long row carried the last piece beyond this stretch's start, so it gets no cut of its own.
    if (at < start) continue;
    for (bool open = quoted; at < size && (data[at] != '\n' || open); ++at)
      if (data[at] == '"') open = !open;
    if (at >= size) break;
    bounds.push_back({start, at + 1});
    start = at + 1;
  }
  // May be empty when the last cut fell at the text's end; it then scans as no rows.
  bounds.push_back({start, size});
  // Piece 0 is the header's, so bounds[k] belongs to pieces[k + 1]. Sized before the scans, so
  // that no piece moves while threads fill them.
  table.pieces.resize(bounds.size() + 1);
}

std::size_t TableScan::rowsAtMost() const {
  // One more for a last row without a line end; the header, blank lines and breaks inside quotes
  // make this a bound, not a count.
  if (cut) return lineEnds + 1;
  return static_cast<std::size_t>(std::count(data, data + size, '\n')) + 1;
}

void TableScan::scanPiece(std::size_t piece) {
  try {
    bounds[piece].clean =
        scan(bounds[piece].start, bounds[piece].end, false, table.pieces[piece + 1], nullptr);
  } catch (const std::bad_alloc&) {
    table.pieces[piece + 1] = TableRows();
  }
}

// Call it once every scanPiece has returned.
bool TableScan::finish(std::string& error) {
  if (!cut) return scanWhole(error);
  std::size_t lines = table.pieces.front().lines;
  for (std::size_t piece = 0; piece < bounds.size(); ++piece) {
    // A fault, or a cut inside a quoted field: the whole text says what is wrong.
    if (!bounds[piece].clean) return scanWhole(error);
    // Line ends before the piece: a header of 1 line and a first piece of 400 give 1 and then 401.
    table.pieces[piece + 1].firstLine = lines;
    lines += table.pieces[piece + 1].lines;
  }
  return true;
}

std::size_t TableScan::lineOf(const TableRows& piece, std::size_t row) {
  // The piece read well once, and reads so again.
  TableRows again;
  std::vector<std::size_t> rowLines;
  // Row lines are not kept by the first scan, so the piece is scanned once more into rows that are
  // thrown away.
  scan(piece.start, piece.end, piece.start == 0, again, nullptr, &rowLines);
  return piece.firstLine + rowLines.at(row);
}

}  // namespace grvhost
