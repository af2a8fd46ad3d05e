#ifndef GRIVANE_HOST_FORMATTABLE_H
#define GRIVANE_HOST_FORMATTABLE_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "document/GraphDocument.h"
#include "document/Legend.h"
#include "document/ReadLimits.h"
#include "graphviz/CgraphConversion.h"
#include "graphviz/Renderer.h"

namespace grvhost {

// What a writer gets: the document and what the run made of it.
struct WriteContext {
  const GraphDocument& document;
  // The result colour property and the kinds the run coloured.
  const ResultStyle& style;
  const Legend& legend;
  // The numeric property the run coloured by; empty when none.
  std::string metricName;
  // The input's name and how pictures are drawn.
  PictureOptions picture;
  // Whether the output is a regular file synced once complete.
  bool synced = false;
  // The run chose its colours for a dark background.
  bool dark = false;
};

using FormatSniff = bool (*)(std::string_view head);
using FormatReader = bool (*)(const std::string& path, GraphDocument& document, std::string& error,
                              const ReadLimits& limits);
// Reads from memory; `displayName` stands for the input in messages.
using FormatBufferReader = bool (*)(const char* data, std::size_t size,
                                    const std::string& displayName, GraphDocument& document,
                                    std::string& error, const ReadLimits& limits);
using FormatWriter = bool (*)(const WriteContext& context, std::FILE* stream, std::string& error);
// What the format cannot hold of a document, as a clause ("2 graph attributes"); empty: nothing.
using FormatLosses = std::string (*)(const GraphDocument& document);
// Reads a file with the node table beside it that --nodes names.
using FormatTablesReader = bool (*)(const std::string& path, const std::string& nodesPath,
                                    GraphDocument& document, std::string& error,
                                    const ReadLimits& limits);

// One file format the command reads or writes.
struct FormatEntry {
  std::string name;
  // The extensions the help and the messages list, without the dot.
  std::vector<std::string> extensions;
  // Further extensions taken for the format without being listed.
  std::vector<std::string> aliases;
  // Whether the first bytes of a file are in this format; null when they cannot tell.
  FormatSniff sniff = nullptr;
  FormatReader read = nullptr;  // null: not read
  FormatBufferReader readBuffer = nullptr;
  FormatWriter write = nullptr;  // null: not written
  bool drawsLegend = false;      // the output shows the legend
  // A format of two tables: the reader given the node table, and the writer of the node table
  // beside the output (nodeTablePath); null for a format of one file.
  FormatTablesReader readWithNodes = nullptr;
  FormatWriter writeNodes = nullptr;
  // What a document loses written in this format, said in one warning; null: nothing.
  FormatLosses losses = nullptr;

  // The format's row of the README's table of formats.
  std::string readmeRow() const;
};

// Every format, in the order the help lists them.
const std::vector<FormatEntry>& formatTable();

// Where the node table is written beside the output `path`: out.csv beside out.nodes.csv.
std::string nodeTablePath(const std::string& path);

// The format a file name stands for by its extension (in any letter case); null when none.
const FormatEntry* formatOfPath(const std::string& path);
// The readable format whose sniff recognises `head`, the first bytes of a file; null when none.
const FormatEntry* formatOfContent(std::string_view head);
// The format the bundled example and standard output are written in.
const FormatEntry& graphmlFormat();

// The extensions of the formats read (or written), as ".a, .b or .c".
std::string readExtensions();
std::string writtenExtensions();
// The formats read, as "GraphML (.graphml) or DOT (.dot, .gv)".
std::string readFormatNames();

// The format of that name or first extension (in any letter case), as --from and --to name it;
// null when none.
const FormatEntry* formatNamed(const std::string& name);
// The first extensions of the formats read (or written), as --from and --to take them:
// "graphml, dot".
std::string formatNames(bool (*wanted)(const FormatEntry&));

// Reads a graph file in the format `given` or, when null, the one its extension names or,
// failing that, its first bytes show; "-" is standard input, read whole and known by its first
// bytes. A file compressed with gzip (named .gz, or known by its first bytes) is decompressed
// first, and its format is the one its name without .gz says. False with a message naming the
// file; `unknownFormat` tells a file of no format known.
bool readGraphFile(const std::string& path, GraphDocument& document, std::string& error,
                   const ReadLimits& limits, bool& unknownFormat,
                   const FormatEntry* given = nullptr);

}  // namespace grvhost

#endif
