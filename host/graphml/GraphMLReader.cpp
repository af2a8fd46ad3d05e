#include "GraphMLReader.h"

#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "document/Utf8Text.h"
#include "files/InputFile.h"
#include "files/MappedFile.h"
#include "files/Progress.h"
#include "graphml/GraphMLElementReader.h"
#include "graphml/GraphMLPieces.h"
#include "xml/LineSource.h"
#include "xml/XmlSource.h"
#include "xml/XmlText.h"

namespace grvhost {

namespace {

// `text` is the source's text, parsed in place.
void parseWhole(char* text, XmlSource& source, GraphMLElementReader& reader,
                GraphDocument& document) {
  const char* const data = source.data();
  const std::size_t size = source.size();
  pugi::xml_document xml;
  Progress::announceLarge("parsing " + source.name(), size);
  // Checked before the parse changes the text in place; said only if pugixml took it as UTF-8.
  const std::size_t invalid = invalidTextOffset(std::string_view(data, size));
  const unsigned char invalidByte = invalid < size ? static_cast<unsigned char>(data[invalid]) : 0;
  const unsigned int options = XmlSource::parseOptionsFor(std::string_view(data, size));
  // In place: the file's buffer holds the document's text, read once and never copied.
  const pugi::xml_parse_result parsed = xml.load_buffer_inplace(text, size, options);
  source.checkEncoding(parsed, invalid, invalidByte);
  source.checkParsed(parsed);
  if (options != XmlSource::parseOptions) dropLayoutSpace(xml);
  reader.readChildren(reader.readRoot(xml, document), document);
  reader.finish(document);
}

// `text` is parsed in place.
bool readWhole(char* text, std::size_t size, const std::string& displayName,
               const LineSource& lines, const ReadLimits& limits, GraphDocument& document,
               std::string& error) {
  GraphDocument read;
  try {
    XmlSource source(text, size, displayName, lines, limits);
    GraphMLElementReader reader(source);
    parseWhole(text, source, reader, read);
  } catch (const ReadFailure& failure) {
    error = failure.message;
    return false;
  }
  document = std::move(read);
  return true;
}

// Reads a large text in pieces; false when it is small or a cut does not hold. A failure in
// pieces is said as the whole parse finds it, so that no cut shows.
bool readInPieces(const char* data, std::size_t size, const std::string& displayName,
                  const LineSource& lines, const ReadLimits& limits, const PieceSizes& sizes,
                  GraphDocument& document,
                  const std::function<void(std::size_t, std::size_t)>& release) {
  GraphDocument read;
  try {
    XmlSource source(data, size, displayName, lines, limits);
    GraphMLElementReader reader(source);
    if (!GraphMLPieces(source, reader, sizes).read(read, release)) return false;
  } catch (const ReadFailure&) {
    return false;
  } catch (const BadCut&) {
    return false;
  }
  document = std::move(read);
  return true;
}

// A text pugixml takes as UTF-8 is refused at its first byte that is not, wherever that lies, so
// that one near the start of a large file is said before any of the rest is read. Only a byte
// well inside the head counts: the head may end within a character.
bool refusedByItsHead(const std::string& path, const LineSource& lines, const ReadLimits& limits,
                      std::string& error) {
  constexpr std::size_t headBytes = 64 << 10;
  std::string head;
  if (!readFileHead(path, headBytes, head, error)) {
    error.clear();
    return false;
  }
  const std::size_t invalid = invalidTextOffset(head);
  if (invalid == std::string_view::npos || invalid + 4 > head.size()) return false;
  const unsigned char invalidByte = static_cast<unsigned char>(head[invalid]);
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed =
      xml.load_buffer_inplace(head.data(), head.size(), XmlSource::parseOptions);
  if (parsed.encoding != pugi::encoding_utf8) return false;
  try {
    XmlSource(head.data(), head.size(), path, lines, limits)
        .checkEncoding(parsed, invalid, invalidByte);
  } catch (const ReadFailure& failure) {
    error = failure.message;
    return true;
  }
  return false;
}

LineSource inMemory(const char* data, std::size_t size) {
  LineSource lines;
  lines.original = data;
  lines.size = size;
  return lines;
}

}  // namespace

bool readGraphMLInPieces(const char* data, std::size_t size, const std::string& displayName,
                         GraphDocument& document, const PieceSizes& sizes,
                         const ReadLimits& limits) {
  return readInPieces(data, size, displayName, inMemory(data, size), limits, sizes, document,
                      [](std::size_t, std::size_t) {});
}

bool readGraphMLWhole(const char* data, std::size_t size, const std::string& displayName,
                      GraphDocument& document, std::string& error, const ReadLimits& limits) {
  std::string copy(data, size);
  return readWhole(copy.data(), copy.size(), displayName, inMemory(data, size), limits, document,
                   error);
}

bool readGraphMLBuffer(const char* data, std::size_t size, const std::string& displayName,
                       GraphDocument& document, std::string& error, const ReadLimits& limits) {
  try {
    if (readGraphMLInPieces(data, size, displayName, document, PieceSizes(), limits)) return true;
    return readGraphMLWhole(data, size, displayName, document, error, limits);
  } catch (const std::bad_alloc&) {
    error = displayName + ": not enough memory to read it";
    return false;
  }
}

bool readGraphMLFile(const std::string& path, GraphDocument& document, std::string& error,
                     const ReadLimits& limits) {
  try {
    LineSource lines;
    lines.path = path;
    if (refusedByItsHead(path, lines, limits, error)) return false;
    {
      MappedFile mapped(path);
      if (mapped.data != nullptr) {
        GraphDocument read;
        const bool done =
            readInPieces(mapped.data, mapped.size, path, lines, limits, PieceSizes(), read,
                         [&](std::size_t from, std::size_t to) { mapped.release(from, to); }) ||
            readWhole(mapped.data, mapped.size, path, lines, limits, read, error);
        // Whatever was read of a file that changed meanwhile is not the file.
        if (mapped.changed()) {
          error = path + ": changed while it was read";
          return false;
        }
        if (done) document = std::move(read);
        return done;
      }
    }
    std::string contents;
    if (!readWholeFile(path, contents, error)) return false;
    return readWhole(contents.data(), contents.size(), path, lines, limits, document, error);
  } catch (const std::bad_alloc&) {
    error = path + ": not enough memory to read it";
    return false;
  }
}

}  // namespace grvhost
