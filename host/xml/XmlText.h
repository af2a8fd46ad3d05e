#ifndef GRIVANE_HOST_XMLTEXT_H
#define GRIVANE_HOST_XMLTEXT_H

#include <cstring>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace grvhost {

// Collects what pugixml writes into a string.
class StringWriter final : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& target) : target(target) {}
  void write(const void* data, size_t size) override {
    target.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& target;
};

// A name without its namespace prefix.
inline std::string_view localName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon == nullptr ? std::string_view(name) : std::string_view(colon + 1);
}

// Whether the node is an element of that local name.
inline bool isElement(const pugi::xml_node& node, std::string_view name) {
  return node.type() == pugi::node_element && localName(node.name()) == name;
}

// The content of an element as one string: its text, or, when it holds elements, its markup as
// written (returns true then), so that content we do not understand can be written back as read.
bool readXmlContent(const pugi::xml_node& element, std::string& content);
// The markup of one element as written, to be written back as it is.
std::string printedElement(const pugi::xml_node& element);

}  // namespace grvhost

#endif
