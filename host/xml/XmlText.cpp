/*
 * Decides which whitespace in a pugixml tree counts as text, and turns elements back into strings.
 * dropLayoutSpace() edits the tree in place, so it has to run before values are read if layout is
 * to be gone from them; readXmlContent() and printedElement() leave the tree unchanged.
 */
#include "XmlText.h"

#include <vector>

namespace grvhost {

namespace {

bool preserves(const pugi::xml_node& element, bool above) {
  const pugi::xml_attribute space = element.attribute("xml:space");
  return space ? std::strcmp(space.value(), "preserve") == 0 : above;
}

// An element's own text, held in it by pugixml's embedded character data.
void dropLayoutValue(const pugi::xml_node& element, bool preserved) {
  // That isWhitespaceOnly() is false for empty text matters here: text().set() would add a text
  // child to an element that has no text.
  if (!preserved && element.type() == pugi::node_element && isWhitespaceOnly(element.value()))
    element.text().set("");
}

}  // namespace

bool isWhitespaceOnly(std::string_view text) {
  return !text.empty() && text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool spacePreserved(const pugi::xml_node& element) {
  // The nearest xml:space decides even when it turns preservation off, as "default" does.
  for (pugi::xml_node at = element; at; at = at.parent())
    if (const pugi::xml_attribute space = at.attribute("xml:space"))
      return std::strcmp(space.value(), "preserve") == 0;
  return false;
}

void dropLayoutSpace(const pugi::xml_node& root, bool preservedAbove) {
  // In document order without recursion, since markup may be nested as deep as --max-depth 0
  // allows; `preserved` holds what holds in each open element, from `root` down.
  std::vector<bool> preserved{preserves(root, preservedAbove)};
  dropLayoutValue(root, preserved.back());
  pugi::xml_node at = root.first_child();
  while (at) {
    // Both are taken before `at` can be removed, since a removed node no longer leads to them.
    pugi::xml_node parent = at.parent();
    pugi::xml_node next = at.next_sibling();
    if (at.type() == pugi::node_element) {
      preserved.push_back(preserves(at, preserved.back()));
      dropLayoutValue(at, preserved.back());
      if (const pugi::xml_node child = at.first_child()) {
        at = child;
        continue;
      }
      preserved.pop_back();
    } else if (at.type() == pugi::node_pcdata && !preserved.back() &&
               isWhitespaceOnly(at.value())) {
      parent.remove_child(at);
    }
    // At the top of the loop preserved.back() belongs to the parent of `at`. If root r holds a,
    // and a holds b, the stack after b is [r, a], and climbing out of a pops it to [r].
    while (!next && parent != root) {
      next = parent.next_sibling();
      parent = parent.parent();
      preserved.pop_back();
    }
    at = next;
  }
}

bool readXmlContent(const pugi::xml_node& element, std::string& content) {
  content.clear();
  bool markup = false;
  for (const pugi::xml_node& child : element.children())
    if (child.type() == pugi::node_element) markup = true;
  if (!markup) {
    // Values come unescaped here, whereas the printing below escapes text again.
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
