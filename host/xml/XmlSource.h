#ifndef GRIVANE_HOST_XMLSOURCE_H
#define GRIVANE_HOST_XMLSOURCE_H

#include <cstddef>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"
#include "xml/LineSource.h"

namespace grvhost {

// What a reader throws on a text it refuses: the message, naming the file and the line.
struct ReadFailure {
  std::string message;
};

// A leniency towards what other tools write: said once, at its first place, with how often.
struct Leniency {
  std::size_t count = 0;
  std::ptrdiff_t firstOffset = 0;
  std::string first;
};

// An XML text as a reader parses it with pugixml, whole or a piece at a time: where a node of
// the document being read lies in the text, the messages that name its line, and the bounds on
// the size and depth of values.
class XmlSource {
 public:
  // Plain text is kept in its element (content() takes it from there); the DOCTYPE is kept.
  static constexpr unsigned int parseOptions =
      pugi::parse_default | pugi::parse_embed_pcdata | pugi::parse_doctype;
  // The options for `text`: one that says xml:space is parsed with its whitespace, which
  // dropLayoutSpace() then takes away where xml:space="preserve" does not hold.
  static unsigned int parseOptionsFor(std::string_view text, bool preservedAbove = false);

  // `displayName`, `lines` and `limits` must outlive the source.
  XmlSource(const char* data, std::size_t size, const std::string& displayName,
            const LineSource& lines, const ReadLimits& limits)
      : textStart(data), textSize(size), displayName(displayName), lines(lines), limits(limits) {}

  const char* data() const { return textStart; }
  std::size_t size() const { return textSize; }
  const std::string& name() const { return displayName; }
  const LineSource& lineSource() const { return lines; }
  const ReadLimits& readLimits() const { return limits; }

  [[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) const {
    failAt(absolute(node), what);
  }
  [[noreturn]] void failAt(std::size_t offset, const std::string& what) const;
  // The offset in the text of a node of the document being read.
  std::size_t absolute(const pugi::xml_node& node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0) return 0;
    const std::size_t at = static_cast<std::size_t>(offset);
    return at >= splitFrom ? at - splitFrom + splitTarget : at + base;
  }
  // The document being read is parsed from the text at `at`.
  void setBase(std::size_t at) { base = at; }
  std::size_t baseOffset() const { return base; }
  // The document being read is the text with a part cut out: its offsets from `at` on are the
  // text's from `target`.
  void splitAt(std::size_t at, std::size_t target) {
    splitFrom = at;
    splitTarget = target;
  }
  void unsplit() { splitFrom = std::string_view::npos; }

  void note(Leniency& leniency, std::size_t offset, std::string first) const;
  // The leniency, if there was any, as a warning of the document.
  void warn(GraphDocument& document, const Leniency& leniency, const std::string& what,
            const char* unit) const;

  // Refuses text taken as UTF-8 whose byte at `invalid` (found before the parse changed the
  // text; npos for none) is not.
  void checkEncoding(const pugi::xml_parse_result& parsed, std::size_t invalid,
                     unsigned char invalidByte) const;
  void checkParsed(const pugi::xml_parse_result& parsed) const;
  // The content of a value, within the bounds on its size and on the depth of its markup.
  bool content(const pugi::xml_node& element, std::string& text) const;
  std::string markupOf(const pugi::xml_node& element) const;
  void checkDepth(const pugi::xml_node& element, std::size_t depth) const;
  void checkSize(const pugi::xml_node& element, std::size_t bytes) const;

 private:
  const char* textStart;
  std::size_t textSize;
  const std::string& displayName;
  const LineSource& lines;
  const ReadLimits& limits;
  // Offsets of the document being read: those from splitFrom on are the text's from splitTarget.
  std::size_t base = 0;
  std::size_t splitFrom = std::string_view::npos;
  std::size_t splitTarget = 0;
};

}  // namespace grvhost

#endif
