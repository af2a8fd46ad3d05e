/*
 * Judges what pugixml made of a text, hands out the values in it and words the messages about it.
 * Refusals are thrown as ReadFailure with the line of an offset, while what is merely tolerated is
 * gathered in a Leniency through note() and becomes one warning in warn(). content() and
 * markupOf() check depth before they print markup and size before they return, and a limit of 0
 * switches its check off.
 */
#include "XmlSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "xml/XmlText.h"

namespace grvhost {

void XmlSource::failAt(std::size_t offset, const std::string& what) const {
  throw ReadFailure{displayName + ":" + std::to_string(lines.lineOf(offset)) + ": " + what};
}

void XmlSource::note(Leniency& leniency, std::size_t offset, std::string first) const {
  // Later calls only raise the count, so the offset and the sample stay those of the first call.
  if (leniency.count++ == 0) {
    leniency.firstOffset = static_cast<std::ptrdiff_t>(offset);
    leniency.first = std::move(first);
  }
}

void XmlSource::warn(GraphDocument& document, const Leniency& leniency, const std::string& what,
                     const char* unit) const {
  if (leniency.count == 0) return;
  // The offset is resolved to a line only here. With a count of 3 and the unit "value" the bracket
  // starts "(3 values, first"; with 1 the s is left out.
  document.warnings.push_back(
      "line " + std::to_string(lines.lineOf(static_cast<std::size_t>(leniency.firstOffset))) +
      ": " + what + " (" + std::to_string(leniency.count) + " " + unit +
      (leniency.count == 1 ? "" : "s") + ", first " + leniency.first + ")");
}

void XmlSource::checkSize(const pugi::xml_node& element, std::size_t bytes) const {
  if (limits.maxValueBytes != 0 && bytes > limits.maxValueBytes)
    fail(element, "a value of " + std::to_string(bytes) + " bytes, more than the limit of " +
                      std::to_string(limits.maxValueBytes) + " (--max-value-bytes)");
}

// Walks the element's subtree without recursion, so that no depth of markup can exhaust the
// stack, and refuses it past the bound.
void XmlSource::checkDepth(const pugi::xml_node& element, std::size_t depth) const {
  if (limits.maxDepth == 0) return;
  pugi::xml_node at = element.first_child();
  std::size_t level = depth + 1;
  while (at && at != element) {
    // content() passes 1 for the value itself, so its children are level 2: with a limit of 3,
    // grandchildren pass and an element below them fails at 4. Nodes other than elements are not
    // refused at any level.
    if (at.type() == pugi::node_element && level > limits.maxDepth)
      fail(at, "markup nested " + std::to_string(level) + " levels deep, more than the limit of " +
                   std::to_string(limits.maxDepth) + " (--max-depth)");
    if (at.first_child()) {
      at = at.first_child();
      ++level;
      continue;
    }
    // Climbs to the nearest node with a sibling left, one level off per step; stopping at
    // `element` keeps the walk out of its siblings.
    while (at != element && !at.next_sibling()) {
      at = at.parent();
      --level;
    }
    if (at != element) at = at.next_sibling();
  }
}

unsigned int XmlSource::parseOptionsFor(std::string_view text, bool preservedAbove) {
  constexpr std::string_view mark = "xml:space";
  // A hit anywhere counts, even inside a comment or a value.
  return preservedAbove || memmem(text.data(), text.size(), mark.data(), mark.size()) != nullptr
             ? parseOptions | pugi::parse_ws_pcdata
             : parseOptions;
}

bool XmlSource::content(const pugi::xml_node& element, std::string& text) const {
  // Plain text is kept in the element itself (pugixml's embedded character data).
  if (!element.first_child()) {
    const std::string_view value(element.value());
    checkSize(element, value.size());
    text.assign(value);
    return false;
  }
  // The length is known only once the content is built, so size is checked last here, while the
  // plain text above is measured before it is copied.
  checkDepth(element, 1);
  const bool markup = readXmlContent(element, text);
  checkSize(element, text.size());
  return markup;
}

std::string XmlSource::markupOf(const pugi::xml_node& element) const {
  checkDepth(element, 1);
  std::string markup = printedElement(element);
  checkSize(element, markup.size());
  return markup;
}

// pugixml converts the encodings a file declares; UTF-8 it takes as it is, so that is checked.
void XmlSource::checkEncoding(const pugi::xml_parse_result& parsed, std::size_t invalid,
                              unsigned char invalidByte) const {
  // Text in another encoding was converted by the parse, so once that succeeded its original bytes
  // need not be UTF-8.
  if (parsed.encoding != pugi::encoding_utf8 && parsed.status == pugi::status_ok) return;
  if (invalid == std::string_view::npos) return;
  char shown[8];
  std::snprintf(shown, sizeof shown, "0x%02x", invalidByte);
  throw ReadFailure{displayName + ":" + std::to_string(lines.lineOf(invalid)) + ": byte " +
                    std::to_string(invalid + 1) + " (" + shown +
                    ") is not UTF-8 text or is a character XML does not allow"};
}

void XmlSource::checkParsed(const pugi::xml_parse_result& parsed) const {
  if (parsed) return;
  // Clamped so that an offset past the end is reported at the end of the text.
  const auto [line, column] =
      lines.position(std::min(static_cast<std::size_t>(parsed.offset), textSize));
  throw ReadFailure{displayName + ":" + std::to_string(line) + ":" + std::to_string(column) +
                    ": malformed XML: " + parsed.description()};
}

}  // namespace grvhost
