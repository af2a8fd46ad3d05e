// The colouring run, driven through the loaded plug-in as a host drives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QColor>
#include <QMap>
#include <QVector>

#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Error.h>
#include <grivane/Graph.h>
#include <grivane/PropertyObserver.h>
#include <grivane/QtColor.h>
#include <grivane/RandomGenerator.h>

#include "PluginFixture.h"

namespace {

// Runs the loaded plug-in on small graphs and compares the colours left in the result property
// with colours worked out here. Equal measures form a group, and the groups, ranked from the
// smallest value, step through the hues from a start taken from one random draw per kind of
// element. Tests that need known colours pin the seed, call runOn, and compare with expectedColour
// or a fixed table. Others check the order of the stores, the number of draws, and which sources
// and flags a data set may name. The pinned seed and the error stream are global, so the fixture
// resets them after each test.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Marks an element whose measure is NaN in the tables of expected groups; real ranks start at 0.
constexpr int NAN_GROUP = -1;
const grv::Color nanGrey(160, 160, 160, 255);

// The colour of the group of rank `group` (0 for the smallest value) for a pass whose draw was
// `draw`: the start value plus one golden-ratio step per group.
grv::Color expectedColour(int draw, int group) {
  // Draws run from 0 to 32767, so the start lies between 0.0 and 1.0, both included.
  double r = draw / 32767.0;
  // Group 0 already takes one step. The steps are added one at a time because a single
  // multiplication can round differently, and the casts to int below could turn that into another
  // hue.
  for (int i = 0; i <= group; ++i) r += 0.618033988749895;
  // Draw 0, group 0: the fraction is 0.618, which gives hue int(221.87) = 221 and saturation
  // int(161.8) = 161. Group 1 reaches 1.236, so 0.236 is left, which gives hue 84 and saturation
  // 123.
  const double decimalPart = r - std::floor(r);
  return grv::QColorToColor(
      QColor::fromHsv(int(decimalPart * 359), int(decimalPart * 100 + 100), 255, 255));
}

// The first draws after seeding the generator with `seed`.
std::vector<int> drawsAfterSeed(unsigned int seed, int count) {
  // The seed stays pinned on return and the generator stands `count` draws further on, so a test
  // pins again before the run it wants to predict.
  grv::RandomGenerator::pinSeed(seed);
  grv::RandomGenerator::reseed();
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(grv::RandomGenerator::draw());
  return draws;
}

// Tries seeds from 1 upwards with no upper limit, so `wanted` has to be a value that some seed
// really gives as its first draw. It also leaves that seed pinned.
unsigned int seedWhoseFirstDrawIs(int wanted) {
  for (unsigned int seed = 1;; ++seed)
    if (drawsAfterSeed(seed, 1)[0] == wanted) return seed;
}

class Run : public LoadedPlugin {
 protected:
  // Tests hand over streams that are locals of their bodies, so the framework must not keep the
  // pointer. A seed left pinned would also defeat the test that expects seeding from the clock.
  void TearDown() override {
    grv::RandomGenerator::unpinSeed();
    grv::setErrorStream(nullptr);
  }

  // Runs the plug-in on `graph` with `dataSet` (may be null) into `result`.
  static bool runOn(grv::Graph& graph, grv::DataSet* dataSet, grv::ColorProperty* result) {
    // Context and algorithm are made anew for each run and destroyed on return, so what one run
    // shares with the next is just the graph, the data set, the result and the global generator.
    grv::AlgorithmContext context(&graph, dataSet);
    std::unique_ptr<grv::ColorAlgorithm> algorithm = createAlgorithm(&context);
    EXPECT_NE(algorithm, nullptr);
    // The fatal googletest checks work only in functions returning void, so the failure is
    // recorded above and the function leaves by hand before using the null pointer.
    if (algorithm == nullptr) return false;
    // The target is set on the object after creation and must be in place before run().
    algorithm->result = result;
    std::string message;
    EXPECT_TRUE(algorithm->check(message));
    return algorithm->run();
  }
};

TEST_F(Run, WorkedExampleForTheSmallestAndLargestDraw) {
  // (h, s) of the first five groups and their bytes: the high byte of each of Qt's 16-bit
  // channels, e.g. group 1 is (24158, 37261, 65535) = (94 * 256 + 94, 145 * 256 + 141, ...).
  const struct {
    int hue, saturation;
    grv::Color bytes;
  } groups[] = {{221, 161, {94, 145, 255}},
                {84, 123, {206, 255, 132}},
                {306, 185, {255, 70, 237}},
                {169, 147, {108, 255, 228}},
                {32, 109, {255, 204, 146}}};
  // The two draws start at 0.0 and 1.0. Only the fraction of the running value counts, so both
  // give the same colours and one table serves for both.
  for (const int draw : {0, 32767}) {
    SCOPED_TRACE(draw);
    grv::Graph graph;
    auto* metric = graph.getProperty<grv::DoubleProperty>("viewMetric");
    // Nodes 0 to 4 get 5, 4, 3, 2, 1, so group order is the reverse of node order and a run that
    // coloured by node id would fail.
    for (int i = 0; i < 5; ++i) metric->setNodeValue(graph.addNode(), 5.0 - i);
    auto* result = graph.getProperty<grv::ColorProperty>("result");
    grv::DataSet dataSet;
    grv::RandomGenerator::pinSeed(seedWhoseFirstDrawIs(draw));
    ASSERT_TRUE(runOn(graph, &dataSet, result));
    for (int group = 0; group < 5; ++group) {
      // Node 4 holds the smallest value, 1.0.
      EXPECT_EQ(result->getNodeValue(grv::node(4 - group)), groups[group].bytes) << group;
      // Ties the table's hue and saturation to its bytes without the plug-in, so a failure here
      // points at the conversion and not at the run.
      EXPECT_EQ(grv::QColorToColor(
                    QColor::fromHsv(groups[group].hue, groups[group].saturation, 255, 255)),
                groups[group].bytes)
          << group;
    }
  }
}

TEST_F(Run, ChannelsAreTheHighBytesOfQtsSixteenBitChannels) {
  // Colours the run makes where the high byte and the nearest byte of a channel differ. Each
  // row: the draw that gives the first group this (h, s), Qt's 16-bit channels, and their high
  // bytes worked out as channel / 256 rounded down.
  const struct {
    int draw, hue, saturation;
    unsigned int channels[3];
    grv::Color bytes;
  } cases[] = {
      // green 27371 = 106 * 256 + 235 (nearest byte 107)
      {1107, 234, 165, {23130, 27371, 65535}, {90, 106, 255}},
      // red 24047 = 93 * 256 + 239 (nearest 94)
      {1837, 242, 167, {24047, 22616, 65535}, {93, 88, 255}},
      // red 43797 = 171 * 256 + 21 (nearest 170)
      {4484, 271, 175, {43797, 20560, 65535}, {171, 80, 255}},
      // blue 59988 = 234 * 256 + 84 (nearest 233)
      {7770, 307, 185, {65535, 17990, 59988}, {255, 70, 234}},
      // blue 22500 = 87 * 256 + 228 (nearest 88)
      {11786, 351, 197, {65535, 14906, 22500}, {255, 58, 87}},
      // green 41741 = 163 * 256 + 13 (nearest 162)
      {12973, 5, 101, {65535, 41741, 39578}, {255, 163, 154}},
      // green 51503 = 201 * 256 + 47 (nearest 200)
      {30866, 201, 156, {25443, 51503, 65535}, {99, 201, 255}},
  };
  // The first row traced: 1107 / 32767 + 0.618034 = 0.651818, times 359 is 234.003, so hue 234,
  // and the saturation is 165. Its green channel 27371 divided by 256 is 106.9, cut to 106, while
  // the nearest byte, 27371 / 257 = 106.5, rounds to 107.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draw);
    const QColor qt = QColor::fromHsv(c.hue, c.saturation, 255, 255);
    const QRgba64 wide = qt.rgba64();
    // The 16-bit channels are checked first, so that a Qt giving other values is told apart from a
    // change in how they are cut to bytes.
    EXPECT_EQ(unsigned(wide.red()), c.channels[0]);
    EXPECT_EQ(unsigned(wide.green()), c.channels[1]);
    EXPECT_EQ(unsigned(wide.blue()), c.channels[2]);
    // The row is one where rounding would give another colour.
    EXPECT_NE(grv::Color(qt.red(), qt.green(), qt.blue()), c.bytes);
    EXPECT_EQ(grv::QColorToColor(qt), c.bytes);

    grv::Graph graph;
    // With a single node there is one group, of rank 0, whatever the measure; the draw alone
    // decides the colour.
    graph.getProperty<grv::DoubleProperty>("viewMetric")->setNodeValue(graph.addNode(), 1.0);
    auto* result = graph.getProperty<grv::ColorProperty>("result");
    grv::DataSet dataSet;
    grv::RandomGenerator::pinSeed(seedWhoseFirstDrawIs(c.draw));
    ASSERT_TRUE(runOn(graph, &dataSet, result));
    EXPECT_EQ(result->getNodeValue(grv::node(0)), c.bytes);
  }
  // Colours given in bytes come back unchanged.
  for (int byte = 0; byte < 256; ++byte) {
    // The channels follow different formulas, so swapped ones would show: 30 gives (30, 225, 15,
    // 245). Qt widens a byte b to b * 257, whose high byte is b again: 30 * 257 = 7710 = 30 * 256
    // + 30.
    const grv::Color colour(byte, 255 - byte, byte / 2, 255 - byte / 3);
    EXPECT_EQ(grv::QColorToColor(grv::colorToQColor(colour)), colour) << byte;
  }
}

TEST_F(Run, GroupsEqualValuesAndOrdersGroupsAscending) {
  // Entry i of `groups` is the rank expected for node i. For 3 1 2 1 the distinct values 1, 2, 3
  // have ranks 0, 1, 2, so the nodes get 2, 0, 1, 0. The two zeros compare equal and share a rank.
  // NaN uses up no rank: -inf, 1 and inf are 0, 1 and 2.
  const struct {
    const char* name;
    std::vector<double> measures;
    std::vector<int> groups;
  } cases[] = {
      {"3 1 2 1", {3.0, 1.0, 2.0, 1.0}, {2, 0, 1, 0}},
      {"signed zeros", {0.0, -0.0, 1.0}, {0, 0, 1}},
      {"all equal", {7.0, 7.0, 7.0}, {0, 0, 0}},
      {"NaN and infinities", {nan, 1.0, nan, inf, -inf}, {NAN_GROUP, 1, NAN_GROUP, 2, 0}},
      {"only NaN", {nan, nan}, {NAN_GROUP, NAN_GROUP}},
      {"no nodes", {}, {}},
  };
  const unsigned int seed = 12345;
  const int draw = drawsAfterSeed(seed, 1)[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grv::Graph graph;
    auto* metric = graph.getProperty<grv::DoubleProperty>("viewMetric");
    for (const double value : c.measures) metric->setNodeValue(graph.addNode(), value);
    auto* result = graph.getProperty<grv::ColorProperty>("result");
    grv::DataSet dataSet;
    // Pinned again for each case, so that each one begins with the draw computed above.
    grv::RandomGenerator::pinSeed(seed);
    ASSERT_TRUE(runOn(graph, &dataSet, result));
    // For the graph without nodes this loop does nothing, and the case asks only that the run
    // succeeds.
    for (unsigned int i = 0; i < c.groups.size(); ++i) {
      const grv::Color expected =
          c.groups[i] == NAN_GROUP ? nanGrey : expectedColour(draw, c.groups[i]);
      EXPECT_EQ(result->getNodeValue(grv::node(i)), expected) << "node " << i;
    }
  }
}

// Records the nodes and edges whose value is set, in order.
class SetRecorder : public grv::PropertyObserver {
 public:
  void afterSetNodeValue(grv::PropertyInterface*, const grv::node n) override {
    nodes.push_back(n.id);
  }
  void afterSetEdgeValue(grv::PropertyInterface*, const grv::edge e) override {
    edges.push_back(e.id);
  }
  std::vector<unsigned int> nodes;
  std::vector<unsigned int> edges;
};

// Records the nodes and edges whose value it is given, in order, and stores them as its base
// does.
class RecordingResult : public grv::ColorProperty {
 public:
  using ColorProperty::ColorProperty;
  // Sees just the stores that come through this virtual function; a run that wrote to the storage
  // some other way would leave the list short.
  void setNodeValue(const grv::node n, const grv::Color& v) override {
    calls.push_back(n.id);
    ColorProperty::setNodeValue(n, v);
  }
  void setEdgeValue(const grv::edge e, const grv::Color& v) override {
    edgeCalls.push_back(e.id);
    ColorProperty::setEdgeValue(e, v);
  }
  std::vector<unsigned int> calls;
  std::vector<unsigned int> edgeCalls;
};

TEST_F(Run, GroupsInTheOrderOfAnOrderedMapOfTheValues) {
  using limits = std::numeric_limits<double>;
  // Values that a careless comparison would merge or misplace: both zeros, subnormals, the
  // smallest normal number beside its predecessor, 1.0 beside the next double, the extremes, the
  // infinities, and NaN with either sign and of the signalling kind.
  const std::vector<double> specials = {0.0,
                                        -0.0,
                                        limits::denorm_min(),
                                        -limits::denorm_min(),
                                        3 * limits::denorm_min(),
                                        limits::min() - limits::denorm_min(),
                                        limits::min(),
                                        -limits::min(),
                                        1e-300,
                                        1.0,
                                        std::nextafter(1.0, 2.0),
                                        -1.0,
                                        limits::max(),
                                        limits::lowest(),
                                        inf,
                                        -inf,
                                        nan,
                                        -nan,
                                        limits::signaling_NaN()};
  // A fixed seed, so the shuffled orders are the same each time the test is run.
  std::mt19937 random(1);
  std::vector<double> few;
  // 30 copies of 19 values make 570 nodes in just 15 groups, as the two zeros count as one value
  // and the three NaNs form no group.
  for (int copy = 0; copy < 30; ++copy) few.insert(few.end(), specials.begin(), specials.end());
  std::shuffle(few.begin(), few.end(), random);
  // More than a thousand distinct values, the specials among them.
  std::vector<double> many = specials;
  // Values from -555 to about 554.6 in steps of 0.37. The tiny term keeps them off round numbers:
  // at i = 1500 the value is 2e-9, close to the zeros but in a group of its own.
  for (int i = 0; i < 3000; ++i) many.push_back((i - 1500) * 0.37 + (i % 7) * 1e-9);
  many.insert(many.end(), specials.begin(), specials.end());
  std::shuffle(many.begin(), many.end(), random);

  // Three targets for one run: a plain property, the same with an observer, and a subclass with
  // its own setters. The colours must agree for all three, while the order of the stores can be
  // seen for the last two alone.
  enum Result { PLAIN, OBSERVED, DERIVED };
  const unsigned int seed = 31;
  const int draw = drawsAfterSeed(seed, 1)[0];
  for (const auto* measures : {&few, &many})
    for (const Result kind : {PLAIN, OBSERVED, DERIVED}) {
      SCOPED_TRACE(std::to_string(measures->size()) + " values, result kind " +
                   std::to_string(kind));
      grv::Graph graph;
      auto* metric = graph.getProperty<grv::DoubleProperty>("viewMetric");
      // A default that no node has, so that both zeros are stored as they are.
      metric->setAllNodeValue(0.125);
      for (const double value : *measures) metric->setNodeValue(graph.addNode(), value);
      // Both zeros equal 0.0, so the sign bit has to pick out the negative one.
      const auto negativeZero = std::find_if(measures->begin(), measures->end(),
                                             [](double v) { return v == 0.0 && std::signbit(v); });
      // Checks the set-up and not the run: had the property dropped the sign, the measures would
      // hold just one kind of zero and the mixed case would go untested.
      ASSERT_TRUE(std::signbit(metric->getNodeValue(grv::node(negativeZero - measures->begin()))));
      // The grouping as an ordered map of the values makes it; NaN apart, last.
      QMap<double, QVector<unsigned int>> classes;
      std::vector<unsigned int> nanNodes;
      for (unsigned int i = 0; i < measures->size(); ++i) {
        const double value = (*measures)[i];
        // NaN compares false with everything, itself included, so as a key it would break the
        // order the map relies on.
        if (std::isnan(value))
          nanNodes.push_back(i);
        else
          classes[value].append(i);
      }
      // Everything starts as the NaN grey, so the loop below has to fill in just the nodes that
      // belong to a group.
      std::vector<grv::Color> expected(measures->size(), nanGrey);
      std::vector<unsigned int> expectedOrder;
      int rank = 0;
      for (const QVector<unsigned int>& group : classes) {
        for (const unsigned int i : group) {
          expected[i] = expectedColour(draw, rank);
          expectedOrder.push_back(i);
        }
        // Counts distinct values, not nodes: a group of 30 nodes moves the colour on by one step.
        ++rank;
      }
      // Nodes without a number come after the last group, in order of id.
      expectedOrder.insert(expectedOrder.end(), nanNodes.begin(), nanNodes.end());

      RecordingResult derived(&graph, "derived");
      grv::ColorProperty plain(&graph, "plain");
      SetRecorder recorder;
      if (kind == OBSERVED) plain.addObserver(&recorder);
      grv::ColorProperty* const target = kind == DERIVED ? &derived : &plain;
      grv::DataSet dataSet;
      grv::RandomGenerator::pinSeed(seed);
      ASSERT_TRUE(runOn(graph, &dataSet, target));
      // Fatal on purpose: one wrong rank shifts the colours of all later groups and would
      // otherwise report thousands of nodes.
      for (unsigned int i = 0; i < measures->size(); ++i)
        ASSERT_EQ(target->getNodeValue(grv::node(i)), expected[i]) << "node " << i;
      if (kind == OBSERVED) {
        EXPECT_EQ(recorder.nodes, expectedOrder);
      }
      // A derived kind has its own store called once per node, group after group.
      if (kind == DERIVED) {
        EXPECT_EQ(derived.calls, expectedOrder);
      }
    }
}

// The grey has saturation 0, while the colours of a run have a saturation of at least 100 and full
// value. So a NaN element can be told from a coloured one whatever the draw.
TEST_F(Run, NaNGreyIsNoGoldenRatioColour) {
  for (const int draw : {0, 1, 12345, 32767})
    for (int group = 0; group < 200; ++group) EXPECT_NE(expectedColour(draw, group), nanGrey);
}

// One graph of four nodes and three edges, with a measure, a colour source and a result that
// already holds colours, so that a test can tell copied, coloured and untouched values apart.
struct World {
  grv::Graph graph;
  grv::DoubleProperty* metric = nullptr;
  grv::ColorProperty* colours = nullptr;
  grv::ColorProperty* result = nullptr;
  // Held by pointer so that a test can drop it and run with no data set at all.
  std::unique_ptr<grv::DataSet> dataSet = std::make_unique<grv::DataSet>();
  // Ranks of the measures set in the constructor: nodes 3, 1, 2, 1 give 2, 0, 1, 0 and edges 10,
  // 20, 10 give 0, 1, 0.
  std::vector<int> nodeGroups{2, 0, 1, 0};
  std::vector<int> edgeGroups{0, 1, 0};

  // Other names leave the graph without viewMetric and viewColor, so a test can see what a run
  // does about missing defaults.
  explicit World(const std::string& metricName = "viewMetric",
                 const std::string& coloursName = "viewColor") {
    for (int i = 0; i < 4; ++i) graph.addNode();
    graph.addEdge(grv::node(0), grv::node(1));
    graph.addEdge(grv::node(1), grv::node(2));
    graph.addEdge(grv::node(2), grv::node(3));
    metric = graph.getProperty<grv::DoubleProperty>(metricName);
    const double nodeMeasures[] = {3.0, 1.0, 2.0, 1.0};
    for (int i = 0; i < 4; ++i) metric->setNodeValue(grv::node(i), nodeMeasures[i]);
    const double edgeMeasures[] = {10.0, 20.0, 10.0};
    for (int i = 0; i < 3; ++i) metric->setEdgeValue(grv::edge(i), edgeMeasures[i]);
    colours = graph.getProperty<grv::ColorProperty>(coloursName);
    // A common value first, then one exception: a copy has to carry over both the value shared by
    // all and the one set singly.
    colours->setAllNodeValue(grv::Color(10, 20, 30));
    colours->setNodeValue(grv::node(1), grv::Color(1, 2, 3));
    colours->setAllEdgeValue(grv::Color(40, 50, 60));
    colours->setEdgeValue(grv::edge(2), grv::Color(4, 5, 6));
    result = graph.getProperty<grv::ColorProperty>("result");
    // None of these colours can come from a run: the first two have saturation 255, beyond the
    // range the run uses, and the last has a value far below 255. They differ from the source
    // colours too, so each outcome can be recognised.
    result->setAllNodeValue(grv::Color(255, 0, 255));
    result->setAllEdgeValue(grv::Color(0, 255, 255));
    result->setEdgeValue(grv::edge(1), grv::Color(9, 9, 9));
  }
};

// What a run leaves in the result for one kind of element.
struct Outcome {
  // COLOURED means coloured by group, COPIED taken from the colour source, UNTOUCHED still holding
  // what was there before the run.
  enum Kind { COLOURED, COPIED, UNTOUCHED } kind;
  // Read for COLOURED alone. When both kinds are coloured, nodes take draw 0 and edges draw 1;
  // edges alone take draw 0.
  int draw = 0;  // which draw after the reseeding coloured them
};
const Outcome coloured0{Outcome::COLOURED, 0};
const Outcome coloured1{Outcome::COLOURED, 1};
const Outcome copied{Outcome::COPIED};
const Outcome untouched{Outcome::UNTOUCHED};

TEST_F(Run, DataSetsFlagsAndSources) {
  // The row with an empty data set shows the defaults: nodes are coloured, edges copied. Where the
  // colour source is the result itself, the edges are copied onto themselves and so count as
  // untouched. An entry of the wrong type falls back to the default with a complaint, but an entry
  // of the right type that holds a null property fails the run.
  const struct {
    const char* name;
    std::function<void(World&)> prepare;
    bool succeeds;
    Outcome nodes;
    Outcome edges;
    int drawsUsed;
    // Text the error output must contain; an empty string means that nothing at all may be
    // printed.
    const char* errorMentions;
  } cases[] = {
      {"no data set", [](World& w) { w.dataSet.reset(); }, false, untouched, untouched, 0, ""},
      {"empty data set", [](World&) {}, true, coloured0, copied, 1, ""},
      {"named measure and colours",
       [](World& w) {
         w.dataSet->set("metric", w.metric);
         w.dataSet->set("colors", w.colours);
       },
       true, coloured0, copied, 1, ""},
      {"neither kind",
       [](World& w) {
         w.dataSet->set("nodes", false);
         w.dataSet->set("edges", false);
       },
       true, copied, copied, 0, ""},
      {"both kinds", [](World& w) { w.dataSet->set("edges", true); }, true, coloured0, coloured1, 2,
       ""},
      {"edges only",
       [](World& w) {
         w.dataSet->set("nodes", false);
         w.dataSet->set("edges", true);
       },
       true, copied, coloured0, 1, ""},
      {"colour source is the result", [](World& w) { w.dataSet->set("colors", w.result); }, true,
       coloured0, untouched, 1, ""},
      {"two nodes entries, the first counts",
       [](World& w) {
         w.dataSet->set("nodes", false);
         // Adds a second entry under the key where set was used for the first. Were this one to
         // count, the nodes would be coloured and a draw taken.
         w.dataSet->appendData("nodes", new grv::TypedData<bool>(true));
       },
       true, copied, copied, 0, ""},
      {"flag of another type keeps its default", [](World& w) { w.dataSet->set("nodes", 0); }, true,
       coloured0, copied, 1, "\"nodes\""},
      {"measure of another type keeps its default",
       [](World& w) { w.dataSet->set("metric", w.colours); }, true, coloured0, copied, 1,
       "\"metric\""},
      {"measure entry holds no property",
       [](World& w) { w.dataSet->set("metric", static_cast<grv::DoubleProperty*>(nullptr)); },
       false, untouched, untouched, 0, ""},
      {"colour entry holds no property",
       [](World& w) { w.dataSet->set("colors", static_cast<grv::ColorProperty*>(nullptr)); }, false,
       untouched, untouched, 0, ""},
  };

  const unsigned int seed = 777;
  // No case uses more than two draws, so the third is needed just to recognise the position after
  // two.
  const std::vector<int> draws = drawsAfterSeed(seed, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    c.prepare(world);
    // Taken after prepare and before the run, to serve as the reference for UNTOUCHED.
    std::vector<grv::Color> nodesBefore, edgesBefore;
    for (int i = 0; i < 4; ++i) nodesBefore.push_back(world.result->getNodeValue(grv::node(i)));
    for (int i = 0; i < 3; ++i) edgesBefore.push_back(world.result->getEdgeValue(grv::edge(i)));

    std::ostringstream errors;
    grv::setErrorStream(&errors);
    grv::RandomGenerator::pinSeed(seed);
    EXPECT_EQ(runOn(world.graph, world.dataSet.get(), world.result), c.succeeds);
    // Reset before `errors` goes out of scope at the end of the round.
    grv::setErrorStream(nullptr);
    // The generator's next draw tells how many draws the run took.
    EXPECT_EQ(grv::RandomGenerator::draw(), draws[c.drawsUsed]);
    const std::string errorText = errors.str();
    if (*c.errorMentions == '\0') {
      EXPECT_EQ(errorText, "");
    } else {
      EXPECT_NE(errorText.find(c.errorMentions), std::string::npos) << errorText;
      // A single line break: the complaint is made once and not again for each kind of element or
      // each pass.
      EXPECT_EQ(std::count(errorText.begin(), errorText.end(), '\n'), 1) << errorText;
    }

    // Shared by nodes and edges: the caller passes the actual, source and earlier colour along
    // with the rank, and the outcome decides which of them counts.
    const auto expectOutcome = [&](const char* kind, const Outcome& outcome, int i,
                                   const grv::Color& actual, const grv::Color& source,
                                   const grv::Color& before, int group) {
      switch (outcome.kind) {
        case Outcome::COLOURED:
          EXPECT_EQ(actual, expectedColour(draws[outcome.draw], group)) << kind << i;
          break;
        case Outcome::COPIED:
          EXPECT_EQ(actual, source) << kind << i;
          break;
        case Outcome::UNTOUCHED:
          EXPECT_EQ(actual, before) << kind << i;
          break;
      }
    };
    for (int i = 0; i < 4; ++i)
      expectOutcome("node ", c.nodes, i, world.result->getNodeValue(grv::node(i)),
                    world.colours->getNodeValue(grv::node(i)), nodesBefore[i], world.nodeGroups[i]);
    for (int i = 0; i < 3; ++i)
      expectOutcome("edge ", c.edges, i, world.result->getEdgeValue(grv::edge(i)),
                    world.colours->getEdgeValue(grv::edge(i)), edgesBefore[i], world.edgeGroups[i]);
  }
}

TEST_F(Run, DefaultSourcesAreMadeWhenMissingAndRefusedWhenOfAnotherKind) {
  {
    SCOPED_TRACE("graph with neither default: made, even without a data set");
    World world("measure", "palette");
    world.dataSet.reset();
    // The run fails for want of a data set, yet both defaults exist afterwards: they are made
    // whether or not the run succeeds.
    EXPECT_FALSE(runOn(world.graph, nullptr, world.result));
    EXPECT_NE(dynamic_cast<grv::DoubleProperty*>(world.graph.findProperty("viewMetric")), nullptr);
    EXPECT_NE(dynamic_cast<grv::ColorProperty*>(world.graph.findProperty("viewColor")), nullptr);
  }
  {
    SCOPED_TRACE("named sources: the defaults are still made");
    World world("measure", "palette");
    world.dataSet->set("metric", world.metric);
    world.dataSet->set("colors", world.colours);
    EXPECT_TRUE(runOn(world.graph, world.dataSet.get(), world.result));
    // Both sources were named, so the run had no use for the defaults; a host will still find them
    // added to its graph.
    EXPECT_TRUE(world.graph.hasProperty("viewMetric"));
    EXPECT_TRUE(world.graph.hasProperty("viewColor"));
  }
  for (const bool measureIsWrong : {true, false}) {
    SCOPED_TRACE(measureIsWrong ? "viewMetric is a colour property"
                                : "viewColor is a double property");
    World world("measure", "palette");
    if (measureIsWrong)
      world.graph.getProperty<grv::ColorProperty>("viewMetric");
    else
      world.graph.getProperty<grv::DoubleProperty>("viewColor");
    // Kept to show that a refused run writes nothing, not even the copies.
    const grv::Color before = world.result->getNodeValue(grv::node(0));
    EXPECT_FALSE(runOn(world.graph, world.dataSet.get(), world.result));
    EXPECT_EQ(world.result->getNodeValue(grv::node(0)), before);
    // Naming a source in the data set replaces the refused default.
    if (measureIsWrong)
      world.dataSet->set("metric", world.metric);
    else
      world.dataSet->set("colors", world.colours);
    // The same world is run again and the property of the wrong kind is still in the graph, so the
    // named source is all that made the difference.
    EXPECT_TRUE(runOn(world.graph, world.dataSet.get(), world.result));
  }
}

// Whoever can tell the stores apart, an observer or a derived kind's own setNodeValue and
// setEdgeValue, sees them group after group; the framework's own property, unobserved, ends
// with the same colours.
TEST_F(Run, ObservedOrDerivedResultIsWrittenGroupByGroup) {
  // Nodes 3 1 2 1 NaN 2: group 1.0 (nodes 1, 3), then 2.0 (2, 5), then 3.0 (0), then NaN (4).
  const double nodeMeasures[] = {3.0, 1.0, 2.0, 1.0, nan, 2.0};
  // Edges 5 4 5 -1: group -1 (edge 3), then 4 (1), then 5 (0, 2).
  const double edgeMeasures[] = {5.0, 4.0, 5.0, -1.0};
  // Groups by ascending value, and within a group by ascending id: nodes 1 and 3 share 1.0 and
  // come in that order, and node 4, being NaN, comes last.
  const std::vector<unsigned int> nodeOrder{1, 3, 2, 5, 0, 4};
  const std::vector<unsigned int> edgeOrder{3, 1, 0, 2};
  enum Result { PLAIN, OBSERVED, DERIVED };
  std::vector<grv::Color> plainNodes, plainEdges;
  for (const Result kind : {PLAIN, OBSERVED, DERIVED}) {
    SCOPED_TRACE(kind);
    grv::Graph graph;
    auto* metric = graph.getProperty<grv::DoubleProperty>("viewMetric");
    for (const double value : nodeMeasures) metric->setNodeValue(graph.addNode(), value);
    // All edges join the same two nodes, which is enough because grouping looks at their measures
    // alone.
    for (const double value : edgeMeasures)
      metric->setEdgeValue(graph.addEdge(grv::node(0), grv::node(1)), value);
    RecordingResult derived(&graph, "derived");
    grv::ColorProperty plain(&graph, "plain");
    SetRecorder recorder;
    if (kind == OBSERVED) plain.addObserver(&recorder);
    grv::ColorProperty* const result = kind == DERIVED ? &derived : &plain;
    grv::DataSet dataSet;
    // Edges are not coloured unless asked for, and without this their stores would be copies, not
    // groups.
    dataSet.set("edges", true);
    // The same seed for each target, so that their colours can be compared directly.
    grv::RandomGenerator::pinSeed(5);
    ASSERT_TRUE(runOn(graph, &dataSet, result));
    if (kind == OBSERVED) {
      // Detached while both still exist: the recorder is declared after `plain` and so is
      // destroyed before it.
      plain.removeObserver(&recorder);
      EXPECT_EQ(recorder.nodes, nodeOrder);
      EXPECT_EQ(recorder.edges, edgeOrder);
    }
    if (kind == DERIVED) {
      EXPECT_EQ(derived.calls, nodeOrder);
      EXPECT_EQ(derived.edgeCalls, edgeOrder);
    }
    std::vector<grv::Color> nodeColours, edgeColours;
    for (unsigned int i = 0; i < 6; ++i) nodeColours.push_back(result->getNodeValue(grv::node(i)));
    for (unsigned int i = 0; i < 4; ++i) edgeColours.push_back(result->getEdgeValue(grv::edge(i)));
    // PLAIN must stay first in the loop, as its colours are the reference for the other two
    // rounds.
    if (kind == PLAIN) {
      plainNodes = nodeColours;
      plainEdges = edgeColours;
    }
    EXPECT_EQ(nodeColours, plainNodes);
    EXPECT_EQ(edgeColours, plainEdges);
  }
}

// With nodes and edges both coloured there are two passes, and each takes its draw although there
// is nothing to colour. The next draw is therefore the third, index 2. Skipping the draw for an
// empty pass would shift the colours of a later one.
TEST_F(Run, EmptyGraphStillDrawsOncePerPass) {
  grv::Graph graph;
  auto* result = graph.getProperty<grv::ColorProperty>("result");
  grv::DataSet dataSet;
  dataSet.set("edges", true);
  const std::vector<int> draws = drawsAfterSeed(99, 3);
  grv::RandomGenerator::pinSeed(99);
  EXPECT_TRUE(runOn(graph, &dataSet, result));
  EXPECT_EQ(grv::RandomGenerator::draw(), draws[2]);
}

// Depends on the fixture having released any seed pinned by an earlier test, and pins none itself.
TEST_F(Run, UnpinnedRunsReseedFromTheClockInSeconds) {
  // The start is drawn from the clock: recover it by reading the clock around the run, and try
  // again when the run straddled a second.
  for (int attempt = 0; attempt < 5; ++attempt) {
    World world;
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(runOn(world.graph, world.dataSet.get(), world.result));
    const std::time_t after = std::time(nullptr);
    // If the second changed during the run, it is unknown which of the two was the seed, so the
    // attempt is dropped without a failure.
    if (before != after) continue;
    // Repeats the seeding from the clock by hand. The draw must follow directly, since any other
    // use of the generator in between would shift it.
    std::srand(static_cast<unsigned int>(before));
    const int draw = grv::RandomGenerator::draw();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(world.result->getNodeValue(grv::node(i)),
                expectedColour(draw, world.nodeGroups[i]));

    // A second run within the same second gives the same colours.
    World again;
    const std::time_t secondBefore = std::time(nullptr);
    ASSERT_TRUE(runOn(again.graph, again.dataSet.get(), again.result));
    // Both readings must equal the first run's second. Otherwise the seeds may differ, and
    // different colours would prove nothing.
    if (secondBefore != before || std::time(nullptr) != before) continue;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(again.result->getNodeValue(grv::node(i)), world.result->getNodeValue(grv::node(i)));
    // One undisturbed attempt settles the test; the failure below is reached only when all five
    // were disturbed.
    return;
  }
  FAIL() << "the clock moved during every attempt";
}

}  // namespace
