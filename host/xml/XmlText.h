#ifndef GRIVANE_HOST_XMLTEXT_H
#define GRIVANE_HOST_XMLTEXT_H

#include <string>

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

// The content of an element as one string: its text, or, when it holds elements, its markup as
// written (returns true then), so that content we do not understand can be written back as read.
bool readXmlContent(const pugi::xml_node& element, std::string& content);
// The markup of one element as written, to be written back as it is.
std::string printedElement(const pugi::xml_node& element);

}  // namespace grvhost

#endif
