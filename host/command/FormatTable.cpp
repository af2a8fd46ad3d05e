/*
 * Maps files to formats through one table whose entries hold function pointers for recognising,
 * reading and writing. The lookups by extension, name and content, and the lists shown in
 * messages, walk that table, so an entry added there reaches them too. readGraphFile settles the
 * format from the caller's choice, then the extension, then the first bytes, and sends gzip data
 * and standard input through memory. Writers share one signature, with adapters that take from the
 * WriteContext what each needs; the picture and page writers also decide which layout places the
 * nodes.
 */
#include "command/FormatTable.h"

#include <algorithm>
#include <cctype>

#include "csv/CsvReader.h"
#include "csv/CsvWriter.h"
#include "files/Gzip.h"
#include "files/InputFile.h"
#include "gexf/GexfReader.h"
#include "gexf/GexfWriter.h"
#include "gml/GmlReader.h"
#include "gml/GmlWriter.h"
#include "graphml/GraphMLReader.h"
#include "graphml/GraphMLWriter.h"
#include "graphviz/DotReader.h"
#include "graphviz/DotWriter.h"
#include "html/HtmlView.h"
#include "json/JsonReader.h"
#include "json/JsonWriter.h"
#include "layout/MultilevelLayout.h"
#include "pajek/PajekReader.h"
#include "pajek/PajekWriter.h"

namespace grvhost {

namespace {

// Enough of a file to see past an XML declaration, comments and a DOCTYPE to its root.
constexpr std::size_t headBytes = 4096;

std::string lowerCase(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF, which bytes above 127 become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// GraphML names its root element early: after the XML declaration, comments and a DOCTYPE.
bool looksLikeGraphML(std::string_view head) {
  // The angle bracket is part of the search, so the bare word "graphml" in some other text does
  // not match.
  return head.find("<graphml") != std::string_view::npos;
}

// DOT starts with "graph" or "digraph", perhaps "strict" first, after blanks and comments.
bool looksLikeDot(std::string_view head) {
  // Both lambdas move this one cursor: the first past blanks and comments, the second past a word
  // it accepts. A refused word leaves the cursor in place, which lets "digraph" be tried at the
  // spot where "graph" failed.
  std::size_t at = 0;
  const auto skipBlanksAndComments = [&] {
    while (at < head.size()) {
      if (std::isspace(static_cast<unsigned char>(head[at]))) {
        ++at;
      } else if (head.compare(at, 2, "//") == 0 || head[at] == '#') {
        // A line comment that runs to the end of the head makes find return npos; min turns that
        // into head.size(), which ends the loop.
        at = std::min(head.find('\n', at), head.size());
      } else if (head.compare(at, 2, "/*") == 0) {
        const std::size_t end = head.find("*/", at + 2);
        // A block comment cut off by the end of the head swallows the rest, so no keyword is found
        // after it.
        at = end == std::string_view::npos ? head.size() : end + 2;
      } else {
        return;
      }
    }
  };
  const auto keyword = [&](std::string_view word) {
    // The cursor never passes head.size(), so this unsigned subtraction cannot wrap around.
    if (head.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(head[at + k])) != word[k]) return false;
    const std::size_t end = at + word.size();
    // The word must end here: in "graphs" the five letters of "graph" match, but the "s" after
    // them makes the test fail.
    if (end < head.size() &&
        (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '_'))
      return false;
    at = end;
    return true;
  };
  // Steps over a UTF-8 byte order mark, which would otherwise stand in front of the first keyword.
  if (head.compare(0, 3, "\xef\xbb\xbf") == 0) at = 3;
  skipBlanksAndComments();
  if (keyword("strict")) skipBlanksAndComments();
  if (!keyword("graph") && !keyword("digraph")) return false;
  // "graph [" opens a GML graph, never a DOT one.
  skipBlanksAndComments();
  // A head that ends right after the keyword still counts as DOT, since no bracket speaks against
  // it.
  return at == head.size() || head[at] != '[';
}

// The first words of a GML file, after blanks and # comments: igraph and yEd write a Creator
// and a Version before the graph.
bool looksLikeGml(std::string_view head) {
  std::size_t at = head.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
  while (at < head.size()) {
    if (std::isspace(static_cast<unsigned char>(head[at])))
      ++at;
    else if (head[at] == '#')
      at = std::min(head.find('\n', at), head.size());
    else
      break;
  }
  // If no word starts here, end stays equal to at, word is empty and the tests below fail.
  std::size_t end = at;
  while (end < head.size() &&
         (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '_'))
    ++end;
  const std::string word = lowerCase(std::string(head.substr(at, end - at)));
  if (word == "creator" || word == "version") return true;
  while (end < head.size() && std::isspace(static_cast<unsigned char>(head[end]))) ++end;
  // DOT starts with "graph" too, so that word counts only with its bracket, and the bracket must
  // lie within the head.
  return word == "graph" && end < head.size() && head[end] == '[';
}

// Pajek opens with *Network or *Vertices, after % comments.
bool looksLikePajek(std::string_view head) {
  std::size_t at = head.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
  while (at < head.size()) {
    if (std::isspace(static_cast<unsigned char>(head[at])))
      ++at;
    else if (head[at] == '%')
      at = std::min(head.find('\n', at), head.size());
    else
      break;
  }
  // Nine bytes hold "*vertices" exactly. "*network" has eight, so its comparison leaves out the
  // ninth, which may be a blank, a line break or missing.
  const std::string word = lowerCase(std::string(head.substr(at, 9)));
  return word.compare(0, 8, "*network") == 0 || word == "*vertices";
}

// GEXF's root element, after the XML declaration and comments.
bool looksLikeGexf(std::string_view head) { return head.find("<gexf") != std::string_view::npos; }

bool readGexf(const std::string& path, GraphDocument& document, std::string& error,
              const ReadLimits& limits) {
  return readGexfFile(path, document, error, limits);
}

// Adapters like this one reduce a WriteContext to what one writer takes, so that the table can
// hold a single pointer type for every format.
bool writeGexfOutput(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writeGexf(context.document, stream, error);
}

bool readGraphML(const std::string& path, GraphDocument& document, std::string& error,
                 const ReadLimits& limits) {
  return readGraphMLFile(path, document, error, limits);
}

bool readDot(const std::string& path, GraphDocument& document, std::string& error,
             const ReadLimits& limits) {
  return readDotFile(path, document, error, limits);
}

bool readGml(const std::string& path, GraphDocument& document, std::string& error,
             const ReadLimits& limits) {
  return readGmlFile(path, document, error, limits);
}

bool readPajek(const std::string& path, GraphDocument& document, std::string& error,
               const ReadLimits& limits) {
  return readPajekFile(path, document, error, limits);
}

bool writeGmlOutput(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writeGml(context.document, stream, error);
}

bool writePajekOutput(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writePajek(context.document, stream, error);
}

bool writeGraphMLOutput(const WriteContext& context, std::FILE* stream, std::string& error) {
  // No other writer in the table is handed context.synced.
  return writeGraphML(context.document, stream, error, {0, context.synced});
}

bool writeDotOutput(const WriteContext& context, std::FILE* stream, std::string& error) {
  // DOT output takes the run's style along with the document, unlike the GEXF, GML and Pajek
  // writers, which get the document alone.
  return writeDot(context.document, &context.style, stream, error);
}

bool writeCsvOutput(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writeCsvEdges(context.document, stream, error);
}

bool writeCsvNodeTable(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writeCsvNodes(context.document, stream, error);
}

bool writeJsonOutput(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writeJson(context.document, stream, error);
}

bool writeCytoscapeOutput(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writeCytoscapeJson(context.document, stream, error);
}

// A JSON graph is an object; which form it is in its reader tells by the members.
bool looksLikeJson(std::string_view head) {
  // Only an opening brace counts after the byte order mark and blanks, so a top-level array is not
  // recognised.
  std::size_t at = head.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
  while (at < head.size() && std::isspace(static_cast<unsigned char>(head[at]))) ++at;
  return at < head.size() && head[at] == '{';
}

// A graph too large for Graphviz's layouts is drawn where igraph's multilevel layout puts it.
bool writePicture(const WriteContext& context, const char* format, std::FILE* stream,
                  std::string& error) {
  // Without given positions the caller's picture options go through unchanged, and no layout is
  // computed here.
  if (!takesGivenPositions(context.document, context.picture.engine))
    return renderPicture(context.document, context.style, context.legend, format, context.picture,
                         stream, error);
  // The options are copied because the context is const and positions has to be set. They point at
  // the local vector below, which is sound because renderPicture is called before this function
  // returns.
  PictureOptions options = context.picture;
  std::vector<NodePosition> positions;
  if (!layOutLarge(context.document.graph(), positions, error)) return false;
  options.positions = &positions;
  return renderPicture(context.document, context.style, context.legend, format, options, stream,
                       error);
}

bool writeSvg(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writePicture(context, "svg", stream, error);
}

bool writePng(const WriteContext& context, std::FILE* stream, std::string& error) {
  return writePicture(context, "png", stream, error);
}

std::string fileName(const std::string& path) {
  // "data/a.dot" has its slash at 4, so the name starts at 5: "a.dot". A path without a slash is
  // already a file name.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Graphs up to this many nodes get their view's positions from Graphviz, as pictures do; larger
// ones from igraph's multilevel layout, which takes seconds where Graphviz would take minutes,
// unless the user or the file names an engine.
constexpr unsigned int viewLayoutLimit = 2000;

// The node attribute that labels the page's nodes: a text column named "label" (DOT, GraphML) or
// "name" (igraph); empty when the file has neither, and the ids label them.
std::string labelColumnOf(const GraphDocument& document) {
  // "label" is tried before "name", so a file with both is labelled by "label". A column that is
  // not text, or that holds markup, is passed over and the next name is tried.
  for (const char* name : {"label", "name"}) {
    const AttributeColumn* column = document.findColumn(Domain::Node, name);
    if (column != nullptr && column->kind == AttributeKind::Text && !column->markup) return name;
  }
  return {};
}

bool writeView(const WriteContext& context, std::FILE* stream, std::string& error) {
  // The values are matched to HtmlViewContent by position, so a change in the order of its members
  // must be repeated here. The empty braces hold the places of members that start out empty; the
  // code below fills positions and, if there are any, the sizes.
  HtmlViewContent content{fileName(context.picture.inputPath),
                          context.metricName,
                          context.style.resultName,
                          context.legend,
                          {},
                          labelColumnOf(context.document),
                          context.dark,
                          {},
                          {}};
  // Sizes are optional: a null pointer or an empty column leaves both members empty.
  if (context.picture.sizes != nullptr && !context.picture.sizes->empty()) {
    content.sizeName = context.picture.sizes->name;
    content.sizes = context.picture.sizes->values;
  }
  // A graph of 2000 nodes still goes to layoutNodes; one of 2001 goes to layOutLarge unless
  // layoutIsNamed finds that an engine was chosen. Both write into content.positions, so the page
  // is built the same way afterwards.
  const bool laidOut =
      context.document.graph().numberOfNodes() <= viewLayoutLimit ||
              layoutIsNamed(context.document, context.picture.engine)
          ? layoutNodes(context.document, context.picture.engine, content.positions, error)
          : layOutLarge(context.document.graph(), content.positions, error);
  if (!laidOut) return false;
  return writeHtmlView(context.document, content, stream, error);
}

// ".a, .b or .c"
std::string listed(const std::vector<std::string>& extensions) {
  std::string text;
  // The separator depends on the place in the list. {"dot", "gv", "net"} gives ".dot, .gv or
  // .net", and two entries give ".dot or .gv". The first place is tested before the last, so a
  // single extension gets no " or " in front; an empty list gives empty text.
  for (std::size_t k = 0; k < extensions.size(); ++k)
    text += (k == 0 ? "" : k + 1 == extensions.size() ? " or " : ", ") + ("." + extensions[k]);
  return text;
}

// Gathers extensions but not aliases, which keeps "tsv" and "htm" out of the messages although
// formatOfPath accepts them. The parameter is a plain function pointer, so a lambda passed here
// must not capture anything.
std::vector<std::string> extensionsOf(bool (*wanted)(const FormatEntry&)) {
  std::vector<std::string> extensions;
  for (const FormatEntry& format : formatTable())
    if (wanted(format))
      extensions.insert(extensions.end(), format.extensions.begin(), format.extensions.end());
  return extensions;
}

}  // namespace

std::string FormatEntry::readmeRow() const {
  std::string shown;
  for (const std::string& extension : extensions)
    shown += (shown.empty() ? "`." : ", `.") + extension + "`";
  // The last case needs no test of its own, because each entry of the table has a writer.
  const char* use = read != nullptr && write != nullptr ? "read and written"
                    : read != nullptr                   ? "read"
                                                        : "written";
  return "| " + name + " | " + shown + " | " + use + " |";
}

const std::vector<FormatEntry>& formatTable() {
  // Built on the first call and never changed, so the pointers and references that the lookups
  // return stay valid. Order matters: graphmlFormat takes the first entry, and formatOfContent
  // stops at the first sniff that accepts. Entries are filled by position, and members left off at
  // the end keep their null defaults. The Cytoscape entry needs no sniff: the JSON entry before it
  // accepts any object, and both use the same reader.
  static const std::vector<FormatEntry> table{
      {"GraphML",
       {"graphml"},
       {},
       &looksLikeGraphML,
       &readGraphML,
       &readGraphMLBuffer,
       &writeGraphMLOutput,
       false},
      {"DOT", {"dot", "gv"}, {}, &looksLikeDot, &readDot, &readDotBuffer, &writeDotOutput, false},
      {"GEXF", {"gexf"}, {}, &looksLikeGexf, &readGexf, &readGexfBuffer, &writeGexfOutput, false},
      {"GML", {"gml"}, {}, &looksLikeGml, &readGml, &readGmlBuffer, &writeGmlOutput, false},
      {"Pajek",
       {"net"},
       {},
       &looksLikePajek,
       &readPajek,
       &readPajekBuffer,
       &writePajekOutput,
       false},
      {"CSV tables",
       {"csv"},
       {"tsv"},
       &looksLikeCsvEdgeTable,
       &readCsvFile,
       &readCsvBuffer,
       &writeCsvOutput,
       false,
       &readCsvFiles,
       &writeCsvNodeTable,
       &csvLosses},
      {"JSON (node-link)",
       {"json"},
       {},
       &looksLikeJson,
       &readJsonFile,
       &readJsonBuffer,
       &writeJsonOutput,
       false,
       nullptr,
       nullptr,
       &jsonLosses},
      {"JSON (Cytoscape)",
       {"cyjs"},
       {},
       nullptr,
       &readJsonFile,
       &readJsonBuffer,
       &writeCytoscapeOutput,
       false,
       nullptr,
       nullptr,
       &jsonLosses},
      {"SVG", {"svg"}, {}, nullptr, nullptr, nullptr, &writeSvg, true},
      {"PNG", {"png"}, {}, nullptr, nullptr, nullptr, &writePng, true},
      {"HTML", {"html"}, {"htm"}, nullptr, nullptr, nullptr, &writeView, true},
  };
  return table;
}

std::string nodeTablePath(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // Without an extension the suffix goes at the end: "out" becomes "out.nodes".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + ".nodes";
  // In "out/run.csv" the dot is at 7, so "out/run", ".nodes" and ".csv" join to
  // "out/run.nodes.csv".
  return path.substr(0, dot) + ".nodes" + path.substr(dot);
}

const FormatEntry* formatOfPath(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot that belongs to a directory name is no extension, so "runs.v2/graph" names no format.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  const std::string extension = lowerCase(path.substr(dot + 1));
  // Aliases count as well: "A.TSV" is lowered to "tsv" and finds the CSV entry. The entry returned
  // may be one that is only written, such as SVG, so a caller that wants to read must check its
  // read pointer.
  for (const FormatEntry& format : formatTable())
    for (const auto* names : {&format.extensions, &format.aliases})
      if (std::find(names->begin(), names->end(), extension) != names->end()) return &format;
  return nullptr;
}

const FormatEntry* formatOfContent(std::string_view head) {
  // The first sniff that accepts wins, so the order of the table settles a head that several would
  // take. Entries without a reader or a sniff are passed over.
  for (const FormatEntry& format : formatTable())
    if (format.read != nullptr && format.sniff != nullptr && format.sniff(head)) return &format;
  return nullptr;
}

// Relies on GraphML staying the first entry of the table.
const FormatEntry& graphmlFormat() { return formatTable().front(); }

std::string readExtensions() {
  return listed(extensionsOf([](const FormatEntry& format) { return format.read != nullptr; }));
}

std::string writtenExtensions() {
  return listed(extensionsOf([](const FormatEntry& format) { return format.write != nullptr; }));
}

std::string readFormatNames() {
  // The names are gathered before they are joined, because " or " can be placed only once it is
  // known which name is the last.
  std::vector<std::string> names;
  for (const FormatEntry& format : formatTable()) {
    if (format.read == nullptr) continue;
    std::string shown;
    for (const std::string& extension : format.extensions)
      shown += (shown.empty() ? "" : ", ") + ("." + extension);
    names.push_back(format.name + " (" + shown + ")");
  }
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k)
    text += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
  return text;
}

const FormatEntry* formatNamed(const std::string& name) {
  const std::string wanted = lowerCase(name);
  // The stored extension is compared as it is, so it must be in lower case in the table, and each
  // entry must have at least one. Only the first counts: "DOT" finds its entry, "gv" finds none.
  for (const FormatEntry& format : formatTable())
    if (lowerCase(format.name) == wanted || format.extensions.front() == wanted) return &format;
  return nullptr;
}

std::string formatNames(bool (*wanted)(const FormatEntry&)) {
  std::string text;
  // Shows just the first extension of each entry, which is a spelling that formatNamed accepts.
  for (const FormatEntry& format : formatTable())
    if (wanted(format)) text += (text.empty() ? "" : ", ") + format.extensions.front();
  return text;
}

namespace {

// Reads text held in memory (standard input, or a file decompressed): in the format given, the
// one `path` names or, failing that, the one its first bytes show.
bool readText(std::string& text, const std::string& path, const std::string& shown,
              GraphDocument& document, std::string& error, const ReadLimits& limits,
              const FormatEntry* format, bool& unknownFormat) {
  // The content decides here, not the name, so gzip data on standard input is unpacked too.
  if (isGzip(text)) {
    // The compressed bytes move to a string of their own, since text is to receive the unpacked
    // ones.
    std::string compressed = std::move(text);
    if (!gunzip(compressed, shown, text, error)) return false;
  }
  // "graph.gml.gz" is looked up as "graph.gml". Standard input arrives with an empty path and
  // skips this step.
  if (format == nullptr && !path.empty()) format = formatOfPath(withoutGzipSuffix(path));
  // A name that stands for a format without a buffer reader, such as "x.svg", does not settle the
  // matter; the content is asked instead.
  if (format == nullptr || format->readBuffer == nullptr)
    format = formatOfContent(std::string_view(text).substr(0, headBytes));
  // formatOfContent checks read but not readBuffer, so the pointer is tested again before it is
  // called.
  if (format == nullptr || format->readBuffer == nullptr) {
    unknownFormat = true;
    // Input without a path is told the format names with their extensions, a file the extensions
    // alone.
    error = shown + ": unknown input format; expected " +
            (path.empty() ? readFormatNames() : readExtensions());
    return false;
  }
  return format->readBuffer(text.data(), text.size(), shown, document, error, limits);
}

bool readStandardInput(GraphDocument& document, std::string& error, const ReadLimits& limits,
                       const FormatEntry* format, bool& unknownFormat) {
  const std::string shown = "standard input";
  std::string text;
  const std::string device = "/dev/stdin";
  if (!readWholeFile(device, text, error)) {
    // This counts on the message starting with the device path: its first 10 characters,
    // "/dev/stdin", are replaced by "standard input".
    error.replace(0, device.size(), shown);
    return false;
  }
  return readText(text, {}, shown, document, error, limits, format, unknownFormat);
}

}  // namespace

bool readGraphFile(const std::string& path, GraphDocument& document, std::string& error,
                   const ReadLimits& limits, bool& unknownFormat, const FormatEntry* given) {
  // Set on each call, so that a value left from an earlier one is not taken for this result.
  unknownFormat = false;
  // A format that is only written, such as PNG, is refused before the input is opened.
  if (given != nullptr && given->read == nullptr) {
    unknownFormat = true;
    error = "--from " + given->name + ": the format is written, not read";
    return false;
  }
  // This comes before the head is read, because "-" would otherwise be opened as a file of that
  // name.
  if (path == "-") return readStandardInput(document, error, limits, given, unknownFormat);
  std::string head;
  std::string headError;
  // A failure here is only noted. It matters if the content has to decide the format; otherwise
  // the chosen reader gets the path and opens the file itself.
  const bool headRead = readFileHead(path, headBytes, head, headError);
  // Compressed files, known by their name or their content, are read whole and decompressed.
  if (hasGzipSuffix(path) || isGzip(head)) {
    std::string text;
    // The head read above is not reused: the whole file is read again from its start, since gunzip
    // needs all of it.
    if (!readWholeFile(path, text, error)) return false;
    return readText(text, path, path, document, error, limits, given, unknownFormat);
  }
  // The caller's choice wins over the extension, so a file called "a.dot" can be read as GML.
  const FormatEntry* format = given != nullptr ? given : formatOfPath(path);
  // A file named for no format read is taken for the one its first bytes show.
  if (format == nullptr || format->read == nullptr) {
    if (!headRead) {
      error = headError;
      return false;
    }
    format = formatOfContent(head);
  }
  if (format == nullptr) {
    unknownFormat = true;
    error = path + ": unknown input format; expected " + readExtensions();
    return false;
  }
  // read is not null here: a given format was checked on entry, one found by extension was checked
  // above, and formatOfContent returns readable formats only.
  return format->read(path, document, error, limits);
}

}  // namespace grvhost
