#include "XmlText.h"

namespace grvhost {

bool readXmlContent(const pugi::xml_node& element, std::string& content) {
  content.clear();
  bool markup = false;
  for (const pugi::xml_node& child : element.children())
    if (child.type() == pugi::node_element) markup = true;
  if (!markup) {
    for (const pugi::xml_node& child : element.children())
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
        content += child.value();
    return false;
  }
  StringWriter writer(content);
  for (const pugi::xml_node& child : element.children()) child.print(writer, "", pugi::format_raw);
  return true;
}

std::string printedElement(const pugi::xml_node& element) {
  std::string markup;
  StringWriter writer(markup);
  element.print(writer, "", pugi::format_raw);
  return markup;
}

}  // namespace grvhost
