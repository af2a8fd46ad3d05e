#ifndef GRIVANE_HOST_CSVREADER_H
#define GRIVANE_HOST_CSVREADER_H

#include <cstddef>
#include <string>
#include <string_view>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

// One CSV table in memory; `displayName` stands for its file in messages.
struct CsvText {
  const char* data = nullptr;
  std::size_t size = 0;
  std::string displayName;
};

// How a large table is cut to be read on several threads at once: into pieces of at least
// `pieceBytes`, each ending at a line end, scanned on `threads` threads (0: the usable cores, at
// most eight). A table smaller than `wholeBelow` bytes is scanned whole.
struct CsvPieces {
  std::size_t wholeBelow = std::size_t(2) << 20;
  std::size_t pieceBytes = std::size_t(1) << 20;
  unsigned int threads = 0;
};

// Reads an edge table (a header naming `source` and `target`, in any letter case, and any other
// columns) and, when `nodes` has data, a node table (a header naming `id`), both RFC 4180 CSV
// with ',', ';' or tabs between fields, told by the header line. The nodes are the node table's
// in its order, then the ends of edges it does not list, in the order they first appear. A column
// is numbers when each of its values is one, colours when each is #rrggbb or #rrggbbaa, else
// text (true and false among it); an empty field is no value. On failure `error` names the file,
// the line (and the column where known) and what is wrong, and `document` is left as it was.
bool readCsvTables(const CsvText& edges, const CsvText& nodes, GraphDocument& document,
                   std::string& error, const ReadLimits& limits = ReadLimits(),
                   const CsvPieces& pieces = CsvPieces());

// The edge table in a file, and the node table in `nodesPath` unless it is empty; either may be
// "-", standard input, and either may be gzip data.
bool readCsvFiles(const std::string& edgesPath, const std::string& nodesPath,
                  GraphDocument& document, std::string& error,
                  const ReadLimits& limits = ReadLimits());
bool readCsvFile(const std::string& path, GraphDocument& document, std::string& error,
                 const ReadLimits& limits = ReadLimits());
bool readCsvBuffer(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error,
                   const ReadLimits& limits = ReadLimits());

// Whether `head`, the first bytes of a file, opens as an edge table: a header line naming
// `source` and `target` (in any letter case, quoted or not) between its separators.
bool looksLikeCsvEdgeTable(std::string_view head);

}  // namespace grvhost

#endif
