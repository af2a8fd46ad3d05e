#include "gexf/GexfReader.h"

#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "document/Utf8Text.h"
#include "files/InputFile.h"
#include "files/Progress.h"
#include "gexf/GexfElementReader.h"
#include "xml/LineSource.h"
#include "xml/XmlSource.h"

namespace grvhost {

namespace {

// `text` is parsed in place; `lines` gives the lines of the text as it was before.
bool readText(std::string& text, const std::string& displayName, const LineSource& lines,
              const ReadLimits& limits, GraphDocument& document, std::string& error) {
  GraphDocument read;
  try {
    const XmlSource source(text.data(), text.size(), displayName, lines, limits);
    Progress::announceLarge("parsing " + displayName, text.size());
    // Checked before the parse changes the text; said only if pugixml took it as UTF-8.
    const std::size_t invalid = invalidTextOffset(text);
    const unsigned char invalidByte =
        invalid < text.size() ? static_cast<unsigned char>(text[invalid]) : 0;
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed =
        xml.load_buffer_inplace(text.data(), text.size(), XmlSource::parseOptions);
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

}  // namespace

bool readGexfBuffer(const char* data, std::size_t size, const std::string& displayName,
                    GraphDocument& document, std::string& error, const ReadLimits& limits) {
  std::string copy(data, size);
  LineSource lines;
  lines.original = data;
  lines.size = size;
  return readText(copy, displayName, lines, limits, document, error);
}

bool readGexfFile(const std::string& path, GraphDocument& document, std::string& error,
                  const ReadLimits& limits) {
  std::string contents;
  if (!readWholeFile(path, contents, error)) return false;
  LineSource lines;
  lines.path = path;
  return readText(contents, path, lines, limits, document, error);
}

}  // namespace grvhost
