#include "gexf/GexfReader.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "document/Utf8Text.h"
#include "files/InputFile.h"
#include "files/MappedFile.h"
#include "files/Progress.h"
#include "gexf/GexfElementReader.h"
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

}  // namespace

bool readGexfBuffer(const char* data, std::size_t size, const std::string& displayName,
                    GraphDocument& document, std::string& error, const ReadLimits& limits) {
  try {
    RandomAccessTable<char> text = textCopy(data, size);
    LineSource lines;
    lines.original = data;
    lines.size = size;
    return readText(text.begin(), size, displayName, lines, limits, document, error);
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
