/*
 * Writes a parameter's documentation as an HTML fragment and gets plain text back from one. The
 * generator escapes the texts it is given and leaves out empty parts. The reader prefers
 * paragraphs, which in generated documentation hold the help text alone, without the table.
 */
#include <grivane/ParameterDocumentation.h>

#include <pugixml.hpp>

#include <grivane/ParameterDescriptionList.h>
#include <grivane/TypeName.h>

namespace grv {

namespace {

// One pass over the characters, so the ampersand of an entity just written is not escaped again.
std::string escapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string ParameterDescriptionList::generateParameterHTMLDocumentation(
    const std::string& name, const std::string& help, const std::string& type,
    const std::string& defaultValue, const std::string& valuesDescription,
    const ParameterDirection& direction) {
  std::string html = "<table><tr><th>name</th><td>" + escapeHtml(name) + "</td></tr>";
  html += "<tr><th>type</th><td>" + escapeHtml(demangleTypeName(type.c_str())) + "</td></tr>";
  if (!valuesDescription.empty())
    html += "<tr><th>values</th><td>" + escapeHtml(valuesDescription) + "</td></tr>";
  if (!defaultValue.empty())
    html += "<tr><th>default</th><td>" + escapeHtml(defaultValue) + "</td></tr>";
  html +=
      "<tr><th>direction</th><td>" + std::string(parameterDirectionName(direction)) + "</td></tr>";
  html += "</table>";
  // The help stands outside the table in the only paragraph, which is how
  // parameterDocumentationText finds it.
  if (!help.empty()) html += "<p>" + escapeHtml(help) + "</p>";
  return html;
}

std::string parameterDocumentationText(const std::string& html) {
  pugi::xml_document fragment;
  // The fragment option admits several top-level elements or bare text. What still does not parse
  // is returned as it came.
  if (!fragment.load_buffer(html.data(), html.size(), pugi::parse_default | pugi::parse_fragment))
    return html;
  std::string paragraphs;
  for (const pugi::xpath_node& paragraph : fragment.select_nodes("//p")) {
    if (!paragraphs.empty()) paragraphs += "\n";
    paragraphs += paragraph.node().text().get();
  }
  // Without paragraph text, as when the help was empty, all pieces of text are joined with spaces.
  // For a parameter called "metric" that begins "name metric type".
  if (!paragraphs.empty()) return paragraphs;
  std::string all;
  for (const pugi::xpath_node& piece : fragment.select_nodes("//text()")) {
    if (!all.empty()) all += " ";
    all += piece.node().value();
  }
  return all;
}

}  // namespace grv
