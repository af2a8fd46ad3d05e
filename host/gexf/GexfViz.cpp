/*
 * Turns one viz element of a node or an edge into column values of the document. readGexfViz
 * chooses by the element's name: a colour goes through readColour, a position gives a number
 * column for each axis present, size and thickness give one each, and the rest is stored as
 * markup. In each case placedColumn is asked for the column's index first, and the value is then
 * stored under the element's id. A colour that cannot be read goes to failAtGexfNode with the XML
 * node the message is about.
 */
#include "gexf/GexfViz.h"

#include <cstdlib>
#include <iterator>
#include <string>

#include <grivane/Color.h>

#include "document/NumberText.h"

namespace grvhost {

namespace {

// A channel of viz:color, 0 to 255 as GEXF writes it.
bool readChannel(const char* text, unsigned char& channel) {
  // Plain digits, as every tool writes them, without the library's general reading.
  unsigned int plain = 0;
  int digits = 0;
  // Stopping at four digits keeps plain far from overflow. A text such as "0255" uses up all four,
  // so it is left to strtol below, which reads it as 255.
  while (digits < 4 && text[digits] >= '0' && text[digits] <= '9')
    plain = plain * 10 + static_cast<unsigned int>(text[digits++] - '0');
  if (digits > 0 && digits < 4 && text[digits] == '\0') {
    if (plain > 255) return false;
    channel = static_cast<unsigned char>(plain);
    return true;
  }
  // Takes what the quick path does not: leading spaces, a sign or more digits. Empty text, which
  // pugixml also gives for a missing attribute, leaves end at text and is refused. So is anything
  // after the number: " 12" passes, "12 " does not.
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 255) return false;
  channel = static_cast<unsigned char>(value);
  return true;
}

void readColour(const XmlSource& source, GexfColumns& columns, const pugi::xml_node& viz,
                Domain domain, unsigned int id, GraphDocument& document) {
  // One pass over the attributes; the first of a name counts, as pugixml's lookup takes it.
  pugi::xml_attribute hex;
  pugi::xml_attribute alpha;
  pugi::xml_attribute channels[3];
  for (pugi::xml_attribute attribute = viz.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    const std::string_view name = attribute.name();
    pugi::xml_attribute* slot = name == "r"     ? &channels[0]
                                : name == "g"   ? &channels[1]
                                : name == "b"   ? &channels[2]
                                : name == "a"   ? &alpha
                                : name == "hex" ? &hex
                                                : nullptr;
    if (slot != nullptr && !*slot) *slot = attribute;
  }
  grv::Color colour(0, 0, 0, 255);
  // hex wins over r, g and b, which are then not even checked; only a is still read beside it.
  if (hex) {
    std::string text = hex.value();
    // A text without its # is given one, so "ff8000" is read as "#ff8000"; other lengths reach
    // fromHex unchanged.
    if (text.size() == 6 || text.size() == 8) text.insert(0, "#");
    if (!grv::Color::fromHex(text, colour))
      failAtGexfNode(source, viz,
                     "viz:color hex=\"" + std::string(hex.value()) + "\" is not #rrggbb");
  } else {
    const char* names[] = {"r", "g", "b"};
    unsigned char values[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
      if (!readChannel(channels[k].value(), values[k]))
        failAtGexfNode(source, viz,
                       std::string("viz:color ") + names[k] + "=\"" + channels[k].value() +
                           "\" is not a whole number from 0 to 255");
    colour = grv::Color(values[0], values[1], values[2], 255);
  }
  if (alpha) {
    double value = 0;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!readNumberText(alpha.value(), value) || !(value >= 0 && value <= 1))
      failAtGexfNode(
          source, viz,
          "viz:color a=\"" + std::string(alpha.value()) + "\" is not a number from 0 to 1");
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128. It replaces an alpha that came
    // with eight hex digits.
    colour[3] = static_cast<unsigned char>(value * 255 + 0.5);
  }
  const std::size_t index = columns.placedColumn(domain, GexfPlace::VizColor, "color", "color",
                                                 AttributeKind::Colour, document);
  columns.setValue(domain, index, id, colour.toHex(), viz, document);
  AttributeColumn& column = document.columns(domain)[index];
  // The alpha's own text is kept beside the colour, as the byte alone cannot give it back exactly.
  // The list grows only as far as the highest id coloured so far, and an empty entry means there
  // was no a attribute.
  if (column.gexf.alpha.size() <= id) column.gexf.alpha.resize(id + 1);
  column.gexf.alpha[id] = alpha ? alpha.value() : "";
}

}  // namespace

void readGexfViz(const XmlSource& source, GexfColumns& columns, const pugi::xml_node& viz,
                 std::string_view name, Domain domain, unsigned int id, GraphDocument& document) {
  if (name == "color") {
    readColour(source, columns, viz, domain, id, document);
    return;
  }
  if (name == "position") {
    const GexfPlace places[] = {GexfPlace::VizX, GexfPlace::VizY, GexfPlace::VizZ};
    const char* axes[] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
      const pugi::xml_attribute value = viz.attribute(axes[axis]);
      // An absent axis stores nothing, so a flat position leaves z without a value instead of at
      // 0.
      if (!value) continue;
      columns.setValue(domain,
                       columns.placedColumn(domain, places[axis], axes[axis], axes[axis],
                                            AttributeKind::Number, document),
                       id, value.value(), viz, document);
    }
    return;
  }
  // Only an element whose sole attribute is value becomes a number; a number column would lose a
  // second attribute, so such an element falls through to the markup below. Testing for value
  // first makes sure std::next has an attribute to step over.
  if ((name == "size" || name == "thickness") && viz.attribute("value") &&
      std::next(viz.attributes_begin()) == viz.attributes_end()) {
    const GexfPlace place = name == "size" ? GexfPlace::VizSize : GexfPlace::VizThickness;
    columns.setValue(domain,
                     columns.placedColumn(domain, place, name, std::string(name),
                                          AttributeKind::Number, document),
                     id, viz.attribute("value").value(), viz, document);
    return;
  }
  // A shape, or what another namespace adds: kept as it was written.
  const std::string full = viz.name();
  const std::size_t column =
      columns.placedColumn(domain, GexfPlace::Markup, full, full, AttributeKind::Text, document);
  columns.appendMarkup(domain, column, id, source.markupOf(viz), document);
}

}  // namespace grvhost
