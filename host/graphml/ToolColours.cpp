/*
 * Recolours the yEd and Gephi colour fields inside a string of GraphML markup. A text search first
 * rules out strings without a candidate name; pugixml then parses the others, and a depth-first
 * walk hands the elements to repaint, which edits the tree in place and reports a match. The
 * string is rewritten from the tree only after a match, so a false return leaves it untouched.
 */
#include "ToolColours.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include <pugixml.hpp>

#include "xml/XmlText.h"

namespace grvhost {

namespace {

// Cuts at the last colon, so y:Fill and Fill both give Fill; the view points into the caller's
// name.
std::string_view localName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon == nullptr ? std::string_view(name) : std::string_view(colon + 1);
}

// yEd writes upper-case #RRGGBB, with a fourth byte only when the colour is not opaque.
std::string yEdColour(const grv::Color& colour) {
  // Room for the longest form: a hash, eight hex digits and the closing null.
  char text[10];
  if (colour.getA() == 255)
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.getR(), colour.getG(), colour.getB());
  else
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", colour.getR(), colour.getG(),
                  colour.getB(), colour.getA());
  return text;
}

bool repaint(pugi::xml_node element, Domain domain, const grv::Color& colour) {
  const std::string_view name = localName(element.name());
  const char* yEdField = domain == Domain::Node ? "Fill" : "LineStyle";
  // A fill yEd draws without a colour (hasColor="false") is given the run's.
  const bool colourless = domain == Domain::Node && element.attribute("hasColor");
  if (name == yEdField && (element.attribute("color") || colourless)) {
    (element.attribute("color") ? element.attribute("color") : element.append_attribute("color"))
        .set_value(yEdColour(colour).c_str());
    if (colourless) element.attribute("hasColor").set_value("true");
    return true;
  }
  // Unlike the yEd names, this one needs its exact prefix: a plain color element is left alone.
  if (name == "color" && std::strncmp(element.name(), "viz:", 4) == 0) {
    element.attribute("r") ? element.attribute("r").set_value(colour.getR())
                           : element.append_attribute("r").set_value(colour.getR());
    element.attribute("g") ? element.attribute("g").set_value(colour.getG())
                           : element.append_attribute("g").set_value(colour.getG());
    element.attribute("b") ? element.attribute("b").set_value(colour.getB())
                           : element.append_attribute("b").set_value(colour.getB());
    // An opaque colour adds no alpha but still overwrites one already there. The value is a
    // fraction: 128 becomes 0.502.
    if (element.attribute("a") || colour.getA() != 255) {
      char alpha[16];
      std::snprintf(alpha, sizeof alpha, "%.3g", colour.getA() / 255.0);
      (element.attribute("a") ? element.attribute("a") : element.append_attribute("a"))
          .set_value(alpha);
    }
    return true;
  }
  return false;
}

}  // namespace

bool repaintToolMarkup(std::string& markup, Domain domain, const grv::Color& colour) {
  // Most markup holds neither tool's field: skip the parse then.
  const bool mayHold =
      markup.find(domain == Domain::Node ? "Fill" : "LineStyle") != std::string::npos ||
      markup.find("viz:color") != std::string::npos;
  if (!mayHold) return false;
  pugi::xml_document fragment;
  if (!fragment.load_buffer(markup.data(), markup.size(),
                            pugi::parse_default | pugi::parse_fragment))
    return false;
  bool changed = false;
  for (pugi::xml_node element = fragment.first_child(); element;) {
    // repaint stands left of the || so that it still runs after an earlier match; the other way
    // round, only the first field would change.
    if (element.type() == pugi::node_element) changed = repaint(element, domain, colour) || changed;
    // Depth first, without recursion.
    if (element.first_child()) {
      element = element.first_child();
      continue;
    }
    while (element && !element.next_sibling() && element != fragment) element = element.parent();
    if (!element || element == fragment) break;
    element = element.next_sibling();
  }
  if (!changed) return false;
  // load_buffer parsed its own copy, so the tree outlives the cleared string.
  markup.clear();
  StringWriter writer(markup);
  for (const pugi::xml_node& child : fragment.children()) child.print(writer, "", pugi::format_raw);
  return true;
}

}  // namespace grvhost
