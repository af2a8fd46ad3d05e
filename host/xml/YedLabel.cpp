/*
 * Finds a NodeLabel element at any depth of a markup fragment, whatever its prefix, and returns
 * its first text.
 */
#include "xml/YedLabel.h"

#include <pugixml.hpp>

namespace grvhost {

std::string yEdLabel(const std::string& markup) {
  // Spares the parse when no element can match.
  if (markup.find("NodeLabel") == std::string::npos) return std::string();
  pugi::xml_document fragment;
  if (!fragment.load_buffer(markup.data(), markup.size(),
                            pugi::parse_default | pugi::parse_fragment | pugi::parse_ws_pcdata))
    return std::string();
  const pugi::xpath_node found = fragment.select_node("//*[local-name()='NodeLabel']");
  return found ? found.node().child_value() : std::string();
}

}  // namespace grvhost
