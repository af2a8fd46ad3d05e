#include "gexf/GexfReader.h"

#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "document/Utf8Text.h"
#include "files/InputFile.h"
#include "files/MappedFile.h"
#include "files/Progress.h"
#include "gexf/GexfElementReader.h"
#include "gexf/GexfPieces.h"
#include "xml/LineSource.h"
#include "xml/RandomAccessTable.h"
#include "xml/XmlSource.h"

namespace grvhost {

namespace {

// `text` is parsed in place; `lines` gives the lines of the text as it was before.
bool readText(char* text, std::size_t size, const std::string& displayName, const LineSource& lines,
              const ReadLimits& limits, GraphDocument& document, std::string& error) {
  GraphDocument read;
  try {
    const XmlSource source(text, size, displayName, lines, limits);
    Progress::announceLarge("parsing " + displayName, size);
    // Checked before the parse changes the text; said only if pugixml took it as UTF-8.
    const std::size_t invalid = invalidTextOffset(std::string_view(text, size));
    const unsigned char invalidByte =
        invalid < size ? static_cast<unsigned char>(text[invalid]) : 0;
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed =
        xml.load_buffer_inplace(text, size, XmlSource::parseOptions);
    source.checkEncoding(parsed, invalid, invalidByte);
    source.checkParsed(parsed);
    GexfElementReader(source).read(xml, read);
  } catch (const ReadFailure& failure) {
    error = failure.message;
    return false;
  }
  document = std::move(read);
  return true;
}

// The text to parse in place, on pages of its own: huge pages when it is large, made ready on
// threads, so that the parse and the reading, which go through the whole text and the tree
// beside it, miss the address translation cache less and no thread zeroes them a page at a time.
RandomAccessTable<char> textCopy(const char* data, std::size_t size) {
  RandomAccessTable<char> text(size);
  text.faultIn();
  if (size != 0) std::memcpy(text.begin(), data, size);
  return text;
}

// Reads a large text in pieces; false when it is small, a cut does not hold or the text is
// refused, which the whole parse then says as it finds it, so that no cut shows.
bool readInPieces(const char* data, std::size_t size, const std::string& displayName,
                  const LineSource& lines, const ReadLimits& limits, const GexfPieceSizes& sizes,
                  GraphDocument& document,
                  const std::function<void(std::size_t, std::size_t)>& release) {
  GraphDocument read;
  XmlSource source(data, size, displayName, lines, limits);
  GexfElementReader reader(source);
  if (!GexfPieces(source, reader, sizes).read(read, release)) return false;
  document = std::move(read);
  return true;
}

LineSource inMemory(const char* data, std::size_t size) {
  LineSource lines;
  lines.original = data;
  lines.size = size;
  return lines;
}

}  // namespace

bool readGexfInPieces(const char* data, std::size_t size, const std::string& displayName,
                      GraphDocument& document, const GexfPieceSizes& sizes,
                      const ReadLimits& limits) {
  return readInPieces(data, size, displayName, inMemory(data, size), limits, sizes, document,
                      [](std::size_t, std::size_t) {});
}

bool readGexfWhole(const char* data, std::size_t size, const std::string& displayName,
                   GraphDocument& document, std::string& error, const ReadLimits& limits) {
  RandomAccessTable<char> text = textCopy(data, size);
  return readText(text.begin(), size, displayName, inMemory(data, size), limits, document, error);
}

bool readGexfBuffer(const char* data, std::size_t size, const std::string& displayName,
                    GraphDocument& document, std::string& error, const ReadLimits& limits) {
  try {
    if (readGexfInPieces(data, size, displayName, document, GexfPieceSizes(), limits)) return true;
    return readGexfWhole(data, size, displayName, document, error, limits);
  } catch (const std::bad_alloc&) {
    error = displayName + ": not enough memory to read it";
    return false;
  }
}

bool readGexfFile(const std::string& path, GraphDocument& document, std::string& error,
                  const ReadLimits& limits) {
  try {
    LineSource lines;
    lines.path = path;
    RandomAccessTable<char> text;
    {
      MappedFile mapped(path);
      if (mapped.data != nullptr) {
        GraphDocument read;
        if (readInPieces(mapped.data, mapped.size, path, lines, limits, GexfPieceSizes(), read,
                         [&](std::size_t from, std::size_t to) { mapped.release(from, to); })) {
          // Whatever was read of a file that changed meanwhile is not the file.
          if (mapped.changed()) {
            error = path + ": changed while it was read";
            return false;
          }
          document = std::move(read);
          return true;
        }
        text = textCopy(mapped.data, mapped.size);
        // What was copied of a file that changed meanwhile is not the file.
        if (mapped.changed()) {
          error = path + ": changed while it was read";
          return false;
        }
      }
    }
    if (!text.empty())
      return readText(text.begin(), text.size(), path, lines, limits, document, error);
    // Not a regular file (a pipe, a device), or empty.
    std::string contents;
    if (!readWholeFile(path, contents, error)) return false;
    return readText(contents.data(), contents.size(), path, lines, limits, document, error);
  } catch (const std::bad_alloc&) {
    error = path + ": not enough memory to read it";
    return false;
  }
}

}  // namespace grvhost
