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

// Whether the text is XML's whitespace alone (and not empty).
bool isWhitespaceOnly(std::string_view text);
// Whether xml:space="preserve" holds for the element: on it, or on the nearest ancestor that
// says xml:space.
bool spacePreserved(const pugi::xml_node& element);
// Whitespace alone is text only where xml:space="preserve" holds; elsewhere it lays out the
// markup. A text that says xml:space is parsed with all its whitespace, and this takes away,
// under `root`, what is layout, so that the tree is the one a parse without whitespace gives
// but for the preserved text. `preservedAbove` is what holds above `root`, outside its tree.
void dropLayoutSpace(const pugi::xml_node& root, bool preservedAbove = false);

// The content of an element as one string: its text, or, when it holds elements, its markup as
// written (returns true then), so that content we do not understand can be written back as read.
bool readXmlContent(const pugi::xml_node& element, std::string& content);
// The markup of one element as written, to be written back as it is.
std::string printedElement(const pugi::xml_node& element);

}  // namespace grvhost

#endif
