/*
 * Colours graph elements so that those of one kind sharing a measure value share a colour from a
 * named palette. run has check refuse unknown settings, gathers the rest into a Choice, copies the
 * source colours into the result, then makes one colourKind pass per requested kind. Each pass
 * ranks the distinct values, makes one colour per rank through mapColour or qualitativeColour, and
 * writes them in a second walk over the elements. Nodes and edges are ranked apart, so one value
 * may look different on a node and on an edge.
 */
#include "Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <QColor>
#include <QMap>

#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Error.h>
#include <grivane/Graph.h>
#include <grivane/PluginFactory.h>
#include <grivane/QtColor.h>

#include "PaletteTables.h"

namespace {

// The constructor declares the parameters under these names and check and run read them back by
// the same constants, so a renamed parameter stays in step on both sides.
const char* const metricParameter = "metric";
const char* const colorsParameter = "colors";
const char* const nodesParameter = "nodes";
const char* const edgesParameter = "edges";
const char* const paletteParameter = "palette";
const char* const darkParameter = "dark";
const char* const scaleParameter = "scale";
const char* const gradientParameter = "gradient";
const char* const defaultPalette = "okabe-ito";

constexpr double goldenRatio = 0.618033988749895;
// Non-text graphics need a contrast ratio of 3:1 against their background to be made out.
constexpr double readableContrast = 3.0;
// Missing values stand back: lighter than any readable colour on white, darker than any on black.
const QColor missingOnLight(200, 200, 200);
const QColor missingOnDark(58, 58, 58);

// Relative luminance of an sRGB colour, as contrast ratios are defined on it.
double luminance(const QColor& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so black gives 0 and white gives 1, the two backgrounds that
  // contrastOnBackground builds in.
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

// Takes the background as pure black or pure white and divides the lighter luminance by the
// darker, each raised by 0.05. The result runs from 1 to 21: white on black is 1.05 / 0.05 = 21.
// On black, 3:1 needs a luminance of 0.10; on white, at most 0.30.
double contrastOnBackground(const QColor& colour, bool dark) {
  const double own = luminance(colour) + 0.05;
  return dark ? own / 0.05 : 1.05 / own;
}

// The colour, lightened (on a dark background) or darkened (on white) in steps of HSL lightness
// until it stands out from the background; unchanged when it already does. Judged on the 8-bit
// channels that are written.
QColor readable(QColor colour, bool dark) {
  // Qt reports a hue of -1 for greys, which have none; 0 stands in, and with zero saturation the
  // hue makes no difference.
  const double hue = std::max(0.0, colour.hslHueF());
  const double saturation = colour.hslSaturationF();
  double lightness = colour.lightnessF();
  colour = QColor(colour.red(), colour.green(), colour.blue());
  // The second condition ends the loop at pure white or black. Hue, saturation and lightness come
  // from the original colour and only lightness moves, so 8-bit rounding does not build up from
  // step to step.
  while (contrastOnBackground(colour, dark) < readableContrast &&
         (dark ? lightness < 1.0 : lightness > 0.0)) {
    lightness = std::clamp(lightness + (dark ? 0.01 : -0.01), 0.0, 1.0);
    const QColor adjusted = QColor::fromHslF(hue, saturation, lightness);
    colour = QColor(adjusted.red(), adjusted.green(), adjusted.blue());
  }
  return colour;
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; higher bits are ignored.
// 0xFF8000 gives (255, 128, 0).
QColor fromWord(std::uint32_t word) {
  return QColor(int((word >> 16) & 0xff), int((word >> 8) & 0xff), int(word & 0xff));
}

// The match is exact, case included. The result points into the static table, so nobody frees it;
// nullptr means an unknown name.
const palette::NamedPalette* findPalette(const std::string& name) {
  for (std::size_t index = 0; index < palette::namedPaletteCount; ++index)
    if (name == palette::namedPalettes[index].name) return &palette::namedPalettes[index];
  return nullptr;
}

std::string paletteNames() {
  std::string names;
  for (std::size_t index = 0; index < palette::namedPaletteCount; ++index)
    names += std::string(index == 0 ? "" : ", ") + palette::namedPalettes[index].name;
  return names;
}

// The colour of the group of rank `rank` from a qualitative list: the list's own colours first
// (made readable on a dark background), then golden-ratio hues.
QColor qualitativeColour(const palette::NamedPalette& list, std::size_t rank, bool dark) {
  if (rank < list.size) {
    const QColor own = fromWord(list.colours[rank]);
    return dark ? readable(own, true) : own;
  }
  // Counting restarts at 0 after the list: with 8 colours, rank 8 gets hue 0, rank 9 hue 0.618 and
  // rank 10 hue 0.236, the fractional part of 1.236.
  const double steps = double(rank - list.size) * goldenRatio;
  return readable(QColor::fromHsvF(steps - std::floor(steps), 0.8, 1.0), dark);
}

// The colour map at `position` in [0, 1], interpolated between its two nearest samples.
QColor mapColour(const palette::NamedPalette& map, double position) {
  const double scaled = std::clamp(position, 0.0, 1.0) * double(map.size - 1);
  // Capping at size - 2 keeps low + 1 inside the table. With 5 samples, position 0.6 scales to 2.4
  // and mixes samples 2 and 3 at 0.4; position 1 scales to 4, so low is 3 and the fraction 1,
  // which gives the last sample itself. A map needs at least two samples, since size - 2 is
  // unsigned.
  const std::size_t low = std::min(std::size_t(scaled), map.size - 2);
  const double fraction = scaled - double(low);
  const QColor from = fromWord(map.colours[low]);
  const QColor to = fromWord(map.colours[low + 1]);
  const auto mix = [fraction](int a, int b) { return int(std::lround(a + (b - a) * fraction)); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                mix(from.blue(), to.blue()));
}

// The settings both passes share. The palette must be set before colourKind, which dereferences
// it; byValue matters only for colour maps, while dark also picks the missing colour for them.
struct Choice {
  const palette::NamedPalette* palette = nullptr;
  bool dark = false;
  bool byValue = false;
};

// Colours the elements of one kind: the distinct values in ascending order get the palette's
// colours in turn, or positions on its colour map; NaN gets the missing colour.
template <typename ELT, typename READ, typename WRITE>
void colourKind(const std::vector<ELT>& elements, const Choice& choice, READ readMeasure,
                WRITE writeColour) {
  QMap<double, std::size_t> rankOf;
  for (const ELT element : elements) {
    const double value = readMeasure(element);
    // NaN has no place in the map's ordering by `<`, so it stays out. The 0 is a placeholder until
    // all values are in and the ranks can be numbered.
    if (!std::isnan(value)) rankOf.insert(value, 0);
  }
  std::size_t rank = 0;
  for (auto group = rankOf.begin(); group != rankOf.end(); ++group) group.value() = rank++;

  // Values at the ends of the finite range: infinite ones take the map's ends.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (auto group = rankOf.constBegin(); group != rankOf.constEnd(); ++group)
    if (std::isfinite(group.key())) {
      low = std::min(low, group.key());
      high = std::max(high, group.key());
    }
  const auto position = [&](double value, std::size_t groupRank) {
    // Ranks spread evenly: four groups land at 0, 1/3, 2/3 and 1. A lone group takes the middle,
    // which also avoids dividing by zero.
    if (!choice.byValue) return rankOf.size() < 2 ? 0.5 : double(groupRank) / (rankOf.size() - 1);
    // Tested before the range: with no finite value, high stays below low and both infinities
    // would otherwise fall to 0.5.
    if (std::isinf(value)) return value < 0 ? 0.0 : 1.0;
    // Values 1, 2 and 5 land at 0, 0.25 and 1; a single finite value takes the middle.
    return high > low ? (value - low) / (high - low) : 0.5;
  };

  std::vector<grv::Color> colourOfRank(rankOf.size());
  for (auto group = rankOf.constBegin(); group != rankOf.constEnd(); ++group) {
    const QColor colour = choice.palette->continuous
                              ? mapColour(*choice.palette, position(group.key(), group.value()))
                              : qualitativeColour(*choice.palette, group.value(), choice.dark);
    colourOfRank[group.value()] = grv::QColorToColor(colour);
  }
  const grv::Color missing = grv::QColorToColor(choice.dark ? missingOnDark : missingOnLight);
  for (const ELT element : elements) {
    const double value = readMeasure(element);
    // The measure must read the same as in the first walk, because a value absent from the map
    // would silently get rank 0.
    writeColour(element, std::isnan(value) ? missing : colourOfRank[rankOf.value(value)]);
  }
}

template <typename T>
T parameterValue(const grv::DataSet* dataSet, const char* name, T value) {
  // A null data set or an absent entry leaves the caller's fallback in place, so check also works
  // without a data set.
  if (dataSet != nullptr && dataSet->exist(name)) dataSet->get(name, value);
  return value;
}

}  // namespace

// The default strings here are repeated as fallbacks in check and run; change them together, or an
// absent entry will behave differently from the declared default.
Palette::Palette(const grv::PluginContext* context) : grv::ColorAlgorithm(context) {
  addInParameter<grv::DoubleProperty>(metricParameter, "The measure whose groups are coloured",
                                      "viewMetric", true, "");
  addInParameter<grv::ColorProperty>(colorsParameter,
                                     "The colours that elements of a kind left uncoloured keep",
                                     "viewColor", true, "");
  addInParameter<bool>(nodesParameter, "Colour the nodes", "true", true, "");
  addInParameter<bool>(edgesParameter, "Colour the edges", "false", true, "");
  addInParameter<std::string>(
      paletteParameter,
      "The palette: a qualitative list gives one colour per group, smallest value first; a "
      "colour map spreads the groups from its low end to its high end",
      defaultPalette, false, paletteNames());
  addInParameter<bool>(
      darkParameter,
      "Colours for a dark background: the lists' colours and the missing colour are "
      "kept readable on black; colour maps stay as they are",
      "false", false, "");
  addInParameter<std::string>(
      scaleParameter,
      "What a colour map is spread over: the groups' ranks, or their values in proportion", "rank",
      false, "rank or value");
  parameters.add<bool>(
      gradientParameter,
      "Set by the run: true when the colours follow a colour map, so that a legend shows a "
      "gradient rather than one row per group",
      "false", false, grv::OUT_PARAM);
}

std::string Palette::name() const { return "Palette"; }
std::string Palette::group() const { return ""; }
std::string Palette::author() const { return "Grivane developers"; }
std::string Palette::date() const { return "12/22/2026"; }
std::string Palette::info() const {
  return "Colours groups of equal value from a named palette that people can tell apart, or "
         "along a colour map";
}
std::string Palette::release() const { return "1.0"; }
std::string Palette::grivaneRelease() const { return "5.1.0"; }

bool Palette::check(std::string& message) {
  const std::string name = parameterValue<std::string>(dataSet, paletteParameter, defaultPalette);
  if (findPalette(name) == nullptr) {
    message = "palette \"" + name + "\" is not known; palettes: " + paletteNames();
    return false;
  }
  const std::string scale = parameterValue<std::string>(dataSet, scaleParameter, "rank");
  if (scale != "rank" && scale != "value") {
    message = "scale \"" + scale + "\" is not known; expected rank or value";
    return false;
  }
  return true;
}

bool Palette::run() {
  if (graph == nullptr || result == nullptr || dataSet == nullptr) return false;
  std::string refusal;
  // Checked again here so that a direct run is also refused before the result changes; it also
  // ensures that findPalette below does not return nullptr.
  if (!check(refusal)) {
    grv::error() << "Palette: " << refusal << std::endl;
    return false;
  }
  auto* metric = parameterValue<grv::DoubleProperty*>(dataSet, metricParameter, nullptr);
  auto* colors = parameterValue<grv::ColorProperty*>(dataSet, colorsParameter, nullptr);
  // Without a measure there is nothing sound to write.
  if (metric == nullptr) return false;

  Choice choice;
  choice.palette =
      findPalette(parameterValue<std::string>(dataSet, paletteParameter, defaultPalette));
  choice.dark = parameterValue(dataSet, darkParameter, false);
  choice.byValue = parameterValue<std::string>(dataSet, scaleParameter, "rank") == "value";

  // Elements left uncoloured keep the source's colours, or the result's own without a source.
  if (colors != nullptr) result->copy(colors);
  grv::ColorProperty* const target = result;
  if (parameterValue(dataSet, nodesParameter, true))
    colourKind<grv::node>(
        graph->getNodeVector(), choice, [metric](grv::node n) { return metric->getNodeValue(n); },
        [target](grv::node n, const grv::Color& c) { target->setNodeValue(n, c); });
  if (parameterValue(dataSet, edgesParameter, false))
    colourKind<grv::edge>(
        graph->getEdgeVector(), choice, [metric](grv::edge e) { return metric->getEdgeValue(e); },
        [target](grv::edge e, const grv::Color& c) { target->setEdgeValue(e, c); });
  dataSet->set(gradientParameter, choice.palette->continuous);
  return true;
}

// Registers Palette when the framework loads the library.
GRIVANE_PLUGIN(Palette);
