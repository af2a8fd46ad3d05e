// The Palette plug-in, loaded through the framework's loader as a host loads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <grivane/ColorAlgorithm.h>
#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/Plugin.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>

#include "TestFiles.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const std::vector<std::string> okabeIto{"#e69f00ff", "#56b4e9ff", "#009e73ff", "#f0e442ff",
                                        "#0072b2ff", "#d55e00ff", "#cc79a7ff", "#000000ff"};

double luminance(const grv::Color& colour) {
  const auto linear = [](unsigned char channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.getR()) + 0.7152 * linear(colour.getG()) +
         0.0722 * linear(colour.getB());
}
double contrastOnWhite(const grv::Color& c) { return 1.05 / (luminance(c) + 0.05); }
double contrastOnBlack(const grv::Color& c) { return (luminance(c) + 0.05) / 0.05; }

// The standard output of a command, and whether it exited 0.
bool commandOutput(const std::string& command, std::string& output) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  return pclose(pipe) == 0;
}

class PaletteRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string message;
    ASSERT_TRUE(grv::PluginLister::loadPluginLibrary(PALETTE_MODULE_PATH, message)) << message;
  }
  static void TearDownTestSuite() { grv::PluginLister::unloadAllLibraries(); }

  // A graph of one node per value, a path through them, and its measure and colour properties.
  void build(const std::vector<double>& values) {
    graph = std::make_unique<grv::Graph>();
    measure = graph->getLocalProperty<grv::DoubleProperty>("viewMetric");
    source = graph->getLocalProperty<grv::ColorProperty>("viewColor");
    result = graph->getLocalProperty<grv::ColorProperty>("result");
    source->setAllNodeValue(grv::Color(1, 2, 3, 255));
    source->setAllEdgeValue(grv::Color(4, 5, 6, 255));
    for (const double value : values) {
      const grv::node n = graph->addNode();
      measure->setNodeValue(n, value);
      if (n.id > 0) measure->setEdgeValue(graph->addEdge(grv::node(n.id - 1), n), value);
    }
    dataSet = grv::DataSet();
    dataSet.set("metric", measure);
    dataSet.set("colors", source);
  }

  // Runs Palette; `refusal` receives check's message.
  bool run(std::string* refusal = nullptr) {
    grv::AlgorithmContext context(graph.get(), &dataSet);
    std::unique_ptr<grv::Plugin> plugin(grv::PluginLister::getPluginObject("Palette", &context));
    auto* algorithm = dynamic_cast<grv::ColorAlgorithm*>(plugin.get());
    EXPECT_NE(algorithm, nullptr);
    if (algorithm == nullptr) return false;
    plugin->getParameters().buildDefaultDataSet(dataSet, graph.get());
    algorithm->result = result;
    std::string message;
    if (!algorithm->check(message)) {
      if (refusal != nullptr) *refusal = message;
      return false;
    }
    return algorithm->run();
  }

  std::vector<std::string> nodeColours() const {
    std::vector<std::string> colours;
    for (const grv::node n : graph->getNodeVector())
      colours.push_back(result->getNodeValue(n).toHex());
    return colours;
  }

  std::unique_ptr<grv::Graph> graph;
  grv::DoubleProperty* measure = nullptr;
  grv::ColorProperty* source = nullptr;
  grv::ColorProperty* result = nullptr;
  grv::DataSet dataSet;
};

// Its quantile classes depend on how many elements have each value: it must not declare its
// colours value-wise, which would let a host colour a large file from its distinct values alone.
TEST_F(PaletteRun, DoesNotDeclareItsColoursValueWise) {
  const auto* palette =
      dynamic_cast<const grv::Algorithm*>(grv::PluginLister::pluginInformation("Palette"));
  ASSERT_NE(palette, nullptr);
  EXPECT_FALSE(palette->valueWise());
}

TEST_F(PaletteRun, GroupsTakeThePaletteInAscendingValueOrder) {
  // Values out of order, repeated, with a NaN: equal values share a colour, the smallest gets
  // the first; NaN stands apart in grey; the edges keep their source colours.
  build({3.5, -1.0, 3.5, nan, 10.0, -0.0, 0.0});
  ASSERT_TRUE(run());
  EXPECT_EQ(nodeColours(),
            (std::vector<std::string>{okabeIto[2], okabeIto[0], okabeIto[2], "#c8c8c8ff",
                                      okabeIto[3], okabeIto[1], okabeIto[1]}));
  for (const grv::edge e : graph->getEdgeVector())
    EXPECT_EQ(result->getEdgeValue(e), grv::Color(4, 5, 6, 255));
  bool gradient = true;
  ASSERT_TRUE(dataSet.get("gradient", gradient));
  EXPECT_FALSE(gradient);
}

TEST_F(PaletteRun, NamedListsAndWhatComesAfterThem) {
  std::vector<double> values;
  for (int i = 0; i < 300; ++i) values.push_back(i);
  const struct {
    std::string palette;
    std::size_t size;
    std::string first;
    std::string last;
  } cases[] = {
      {"okabe-ito", 8, "#e69f00ff", "#000000ff"},
      {"tab10", 10, "#1f77b4ff", "#17becfff"},
      {"tab20", 20, "#1f77b4ff", "#9edae5ff"},
      {"glasbey", 256, "#d60000ff", "#"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.palette);
    build(values);
    dataSet.set("palette", test.palette);
    ASSERT_TRUE(run());
    const std::vector<std::string> colours = nodeColours();
    EXPECT_EQ(colours.front(), test.first);
    EXPECT_EQ(colours[test.size - 1].substr(0, test.last.size()), test.last);
    // Past the list: hues that stay readable on white, and no colour given twice.
    for (std::size_t i = test.size; i < colours.size(); ++i)
      EXPECT_GE(contrastOnWhite(result->getNodeValue(grv::node(i))), 3.0) << colours[i];
    EXPECT_EQ(std::set<std::string>(colours.begin(), colours.end()).size(), colours.size());
  }
}

TEST_F(PaletteRun, DarkBackgroundKeepsEveryColourReadableOnBlack) {
  std::vector<double> values;
  for (int i = 0; i < 40; ++i) values.push_back(i);
  values.push_back(nan);
  build(values);
  dataSet.set("dark", true);
  ASSERT_TRUE(run());
  for (unsigned int i = 0; i < 40; ++i)
    EXPECT_GE(contrastOnBlack(result->getNodeValue(grv::node(i))), 3.0) << i;
  EXPECT_EQ(result->getNodeValue(grv::node(0)).toHex(), okabeIto[0]) << "readable as it is";
  EXPECT_NE(result->getNodeValue(grv::node(7)).toHex(), okabeIto[7]) << "black is lightened";
  EXPECT_LT(contrastOnBlack(result->getNodeValue(grv::node(40))), 3.0) << "missing stays back";
}

TEST_F(PaletteRun, ColourMapsSpreadRanksOrValues) {
  // Five values crowded at the low end: by rank the middle one sits in the map's middle, by
  // value near its low end. The expected colours interpolate the maps' 256 samples as matplotlib
  // lists them. Infinite values take the ends, NaN the missing colour.
  const struct {
    std::string palette;
    std::string scale;
    std::vector<std::string> expected;
  } cases[] = {
      {"viridis", "rank", {"#440154ff", "#3b528bff", "#21918dff", "#5dc863ff", "#fde725ff"}},
      {"viridis", "value", {"#440154ff", "#440255ff", "#440356ff", "#450457ff", "#fde725ff"}},
      {"cividis", "rank", {"#00224eff", "#434e6cff", "#7d7c78ff", "#bbad6dff", "#fee838ff"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.palette + " " + test.scale);
    build({0.0, 1.0, 2.0, 3.0, 400.0});
    dataSet.set("palette", test.palette);
    dataSet.set("scale", test.scale);
    ASSERT_TRUE(run());
    EXPECT_EQ(nodeColours(), test.expected);
    bool gradient = false;
    ASSERT_TRUE(dataSet.get("gradient", gradient));
    EXPECT_TRUE(gradient);
  }
  build({-inf, 1.0, 2.0, inf, nan});
  dataSet.set("palette", std::string("viridis"));
  dataSet.set("scale", std::string("value"));
  ASSERT_TRUE(run());
  EXPECT_EQ(nodeColours(), (std::vector<std::string>{"#440154ff", "#440154ff", "#fde725ff",
                                                     "#fde725ff", "#c8c8c8ff"}));
}

TEST_F(PaletteRun, ChoosesKindsAndRefusesUnknownNames) {
  build({1.0, 2.0, 3.0});
  dataSet.set("nodes", false);
  dataSet.set("edges", true);
  ASSERT_TRUE(run());
  EXPECT_EQ(result->getNodeValue(grv::node(0)), grv::Color(1, 2, 3, 255));
  EXPECT_EQ(result->getEdgeValue(grv::edge(0)).toHex(), okabeIto[0]);
  EXPECT_EQ(result->getEdgeValue(grv::edge(1)).toHex(), okabeIto[1]);

  const struct {
    std::string name;
    std::string value;
    std::string message;
  } refusals[] = {
      {"palette", "rainbow",
       "palette \"rainbow\" is not known; palettes: okabe-ito, tab10, "
       "tab20, glasbey, viridis, cividis"},
      {"scale", "log", "scale \"log\" is not known; expected rank or value"},
  };
  for (const auto& test : refusals) {
    build({1.0});
    dataSet.set(test.name, test.value);
    std::string refusal;
    EXPECT_FALSE(run(&refusal));
    EXPECT_EQ(refusal, test.message);
  }
}

// People with deuteranopia must still tell the default palette's colours apart, on white and on a
// dark background, for every number of groups the palette covers.
TEST_F(PaletteRun, DefaultColoursStayApartUnderDeuteranopia) {
  for (const bool dark : {false, true})
    for (int groups = 2; groups <= 8; ++groups) {
      SCOPED_TRACE(std::string(dark ? "dark, " : "white, ") + std::to_string(groups) + " groups");
      std::vector<double> values;
      for (int i = 0; i < groups; ++i) values.push_back(i);
      build(values);
      dataSet.set("dark", dark);
      ASSERT_TRUE(run());
      std::string command = std::string(GRIVANE_PYTHON3) + " " + PALETTE_DISTANCE_SCRIPT;
      for (const std::string& colour : nodeColours()) command += " '" + colour.substr(0, 7) + "'";
      std::string output;
      ASSERT_TRUE(commandOutput(command, output)) << command;
      EXPECT_GE(std::stod(output), 10.0) << command;
    }
}

// The committed table is what the script makes from the installed palette data.
TEST(PaletteTables, MatchTheirGenerator) {
  std::string generated;
  ASSERT_TRUE(commandOutput(
      std::string(GRIVANE_PYTHON3) + " " + PALETTE_SOURCE_DIR + "/make_palette_tables.py",
      generated));
  EXPECT_EQ(generated, readFile(std::string(PALETTE_SOURCE_DIR) + "/PaletteTables.cpp"));
}

}  // namespace
