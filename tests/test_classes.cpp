// Measures made into classes for colouring: numbers into ordered ranges, text and booleans into
// categories, and the labels that the legend shows for them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <grivane/DoubleProperty.h>

#include "TestFiles.h"
#include "measures/Binning.h"
#include "measures/Categories.h"
#include "document/ValueLabels.h"
#include "graphml/GraphMLReader.h"

namespace {

using grvhost::BinningMethod;
using grvhost::Bins;
using grvhost::Domain;

// Stands for a value that is absent. NaN compares unequal even to itself, so the tests look for it
// with std::isnan and never with ==.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Runs each row through makeBins and checks it twice: the labels against the table, then classOf
// against the lower bounds, so that the text shown and the class given to a value cannot drift
// apart.
TEST(Binning, ClassesOfTheTable) {
  // 77 values: 35 zeros, then 0.5 to 21 in steps of 0.5. Five equal shares would be about 15
  // values each, but the zeros stay together in the first class, and the 42 others are split over
  // the remaining four as 10, 11, 10 and 11.
  std::vector<double> skewed(35, 0.0);
  for (int i = 1; i <= 42; ++i) skewed.push_back(i * 0.5);
  const struct {
    std::string name;
    std::vector<double> values;
    // The number of classes asked for, which the data may not fill: three distinct values with a
    // count of 10 give three classes, and three sevens with a count of 3 give one.
    long count;
    BinningMethod method;
    // A range excludes its upper bound, which is the lower bound of the next class; the last range
    // is closed so that the highest value has a class. A last class of one value reads "[2, 2]".
    std::vector<std::string> labels;
  } cases[] = {
      {"ties stay together",
       {1, 1, 1, 1, 2, 3, 4, 5},
       2,
       BinningMethod::Quantile,
       {"[1, 2)", "[2, 5]"}},
      {"NaN is left out", {nan, 1, 2, nan}, 2, BinningMethod::Quantile, {"[1, 2)", "[2, 2]"}},
      {"one distinct value", {7, 7, 7}, 3, BinningMethod::Quantile, {"[7, 7]"}},
      {"more classes than values",
       {3, 1, 2},
       10,
       BinningMethod::Quantile,
       {"[1, 2)", "[2, 3)", "[3, 3]"}},
      {"a heavy tie, then the rest shared out",
       skewed,
       5,
       BinningMethod::Quantile,
       {"[0, 0.5)", "[0.5, 5.5)", "[5.5, 11)", "[11, 16)", "[16, 21]"}},
      {"equal widths",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       5,
       BinningMethod::Equal,
       {"[0, 2)", "[2, 4)", "[4, 6)", "[6, 8)", "[8, 10]"}},
      {"rounded to the digits that tell bounds apart",
       {0.01234, 0.03412, 0.05, 0.0999},
       2,
       BinningMethod::Quantile,
       {"[0.0123, 0.05)", "[0.05, 0.0999]"}},
      {"close bounds get more digits",
       {1.001, 1.002, 1.003},
       3,
       BinningMethod::Quantile,
       {"[1.001, 1.002)", "[1.002, 1.003)", "[1.003, 1.003]"}},
      {"logarithmic",
       {1, 10, 100, 1000},
       3,
       BinningMethod::Log,
       {"[1, 10)", "[10, 100)", "[100, 1000]"}},
  };
  for (const auto& test : cases) {
    // Adds the row's name to each failure below, since the assertions themselves do not say which
    // row they ran for.
    SCOPED_TRACE(test.name);
    Bins bins;
    std::string error;
    ASSERT_TRUE(grvhost::makeBins(test.values, test.count, test.method, bins, error)) << error;
    EXPECT_EQ(bins.labels, test.labels);
    // Must hold before the loop below, which uses class numbers as indexes into bins.lower.
    ASSERT_EQ(bins.lower.size(), test.labels.size());
    // Each value lies in the range of its class; NaN has none.
    for (const double value : test.values) {
      // A class number comes back as a double, which leaves NaN free to mean that the value has no
      // class.
      const double group = bins.classOf(value);
      if (std::isnan(value)) {
        EXPECT_TRUE(std::isnan(group));
        continue;
      }
      // Reached only for real numbers: the NaN case has to leave the loop body first, because
      // converting NaN to an integer is undefined.
      const std::size_t index = std::size_t(group);
      EXPECT_LE(bins.lower[index], value);
      // The last class has no following bound to compare with. With five equal widths over 0 to
      // 10, the value 10 lies in class 4, "[8, 10]".
      if (index + 1 < bins.lower.size()) {
        EXPECT_LT(value, bins.lower[index + 1]);
      }
    }
  }
}

// The squares 0 to 9801 are all distinct but crowd at the low end, so equal counts and equal
// widths differ clearly: four equal widths would put the 50 squares below 2450.25 into the first
// class, where quantiles put 25.
TEST(Binning, QuantileClassesHoldAboutEqualShares) {
  std::vector<double> values;
  for (int i = 0; i < 100; ++i) values.push_back(i * i);
  Bins bins;
  std::string error;
  ASSERT_TRUE(grvhost::makeBins(values, 4, BinningMethod::Quantile, bins, error));
  // One counter for each class made, so the comparison below also fails when the number of classes
  // is not four.
  std::vector<int> counts(bins.lower.size());
  for (const double value : values) ++counts[std::size_t(bins.classOf(value))];
  EXPECT_EQ(counts, (std::vector<int>{25, 25, 25, 25}));
}

// On refusal makeBins returns false and gives its reason as one line that names the command's
// option. Logarithmic classes need values above 0, and the message quotes the lowest value found,
// such as -1.5.
TEST(Binning, RefusesWithOneLine) {
  const struct {
    std::vector<double> values;
    long count;
    BinningMethod method;
    std::string error;
  } cases[] = {
      {{1, 2}, 0, BinningMethod::Quantile, "--bins 0: expected a number of classes of 1 or more"},
      {{0, 2},
       3,
       BinningMethod::Log,
       "--binning log: the values must be above 0, and the lowest is 0; use --binning quantile "
       "or equal"},
      {{-1.5, 2},
       3,
       BinningMethod::Log,
       "--binning log: the values must be above 0, and the lowest is -1.5; use --binning "
       "quantile or equal"},
  };
  for (const auto& test : cases) {
    Bins bins;
    std::string error;
    EXPECT_FALSE(grvhost::makeBins(test.values, test.count, test.method, bins, error));
    EXPECT_EQ(error, test.error);
  }
}

// A number is written with the fewest digits that still read back as the same double: 0.1 needs
// one, 1.0 / 3.0 needs sixteen, and 12.0 loses its decimal point. A label set for a value replaces
// the number in that domain alone; elsewhere the number is shown.
TEST(ValueLabels, ShortestExactNumbersAndMissing) {
  EXPECT_EQ(grvhost::shortestNumber(0.1), "0.1");
  EXPECT_EQ(grvhost::shortestNumber(1.0 / 3.0), "0.3333333333333333");
  EXPECT_EQ(grvhost::shortestNumber(12.0), "12");
  EXPECT_EQ(grvhost::shortestNumber(nan), "missing");
  grvhost::ValueLabels labels;
  labels.set(Domain::Node, 0.0, "Mr. Hi");
  EXPECT_EQ(labels.label(Domain::Node, 0.0), "Mr. Hi");
  EXPECT_EQ(labels.label(Domain::Edge, 0.0), "0") << "edges have labels of their own";
  EXPECT_EQ(labels.label(Domain::Node, nan), "missing");
}

// Text in byte order of its UTF-8 (upper case before lower, accents after), booleans false
// before true however GraphML spells them, and elements without a value in the missing group.
TEST(Categories, TextAndBooleansBecomeOrdinals) {
  TemporaryDirectory directory;
  const std::string path = directory.file("categories.graphml");
  // The keys c and t give nodes and edges an attribute of the same name. The three flags are
  // spelled "true", "0" and " 1 " with spaces around it; node d and the second edge carry no data,
  // so they test the missing group.
  writeFile(path,
            "<?xml version='1.0' encoding='utf-8'?>\n"
            "<graphml xmlns='http://graphml.graphdrawing.org/xmlns'>\n"
            "<key id='c' for='node' attr.name='club' attr.type='string'/>\n"
            "<key id='f' for='node' attr.name='flag' attr.type='boolean'/>\n"
            "<key id='t' for='edge' attr.name='club' attr.type='string'/>\n"
            "<graph edgedefault='undirected'>\n"
            "<node id='a'><data key='c'>\xc3\x89tienne</data><data key='f'>true</data></node>\n"
            "<node id='b'><data key='c'>officer</data><data key='f'>0</data></node>\n"
            "<node id='c'><data key='c'>Mr. Hi</data><data key='f'> 1 </data></node>\n"
            "<node id='d'/>\n"
            "<edge source='a' target='b'><data key='t'>Officer</data></edge>\n"
            "<edge source='b' target='c'/>\n"
            "</graph></graphml>\n");
  grvhost::GraphDocument document;
  std::string error;
  ASSERT_TRUE(grvhost::readGraphMLFile(path, document, error)) << error;
  ASSERT_TRUE(grvhost::hasCategories(document, "club"));
  EXPECT_FALSE(grvhost::hasCategories(document, "nothing"));

  // Turns one attribute into ordinals and appends "ordinal label" for each node and edge, in the
  // graph's order, so one comparison covers both the number and the text shown for it.
  const auto categories = [&](const std::string& name, std::vector<std::string>& nodes,
                              std::vector<std::string>& edges) {
    // The prefix keeps the numeric property apart from the attribute it is made from, which has
    // the plain name and holds text or booleans.
    auto* target = document.graph().getLocalProperty<grv::DoubleProperty>("ordinal " + name);
    grvhost::ValueLabels labels;
    grvhost::makeCategories(document, name, *target, labels);
    for (const grv::node n : document.graph().getNodeVector())
      nodes.push_back(grvhost::shortestNumber(target->getNodeValue(n)) + " " +
                      labels.label(Domain::Node, target->getNodeValue(n)));
    for (const grv::edge e : document.graph().getEdgeVector())
      edges.push_back(grvhost::shortestNumber(target->getEdgeValue(e)) + " " +
                      labels.label(Domain::Edge, target->getEdgeValue(e)));
  };
  std::vector<std::string> nodes, edges;
  categories("club", nodes, edges);
  // Nodes and edges share one numbering: "Mr. Hi" is 0, "Officer" 1, "officer" 2 and the accented
  // name 3. "Officer" occurs on an edge alone, yet it takes a number that the nodes then skip.
  EXPECT_EQ(nodes, (std::vector<std::string>{"3 \xc3\x89tienne", "2 officer", "0 Mr. Hi",
                                             "missing missing"}));
  EXPECT_EQ(edges, (std::vector<std::string>{"1 Officer", "missing missing"}));
  // The lambda appends, so the results for "club" have to go before "flag" is added.
  nodes.clear();
  edges.clear();
  categories("flag", nodes, edges);
  EXPECT_EQ(nodes, (std::vector<std::string>{"1 true", "0 false", "1 true", "missing missing"}));
  EXPECT_EQ(edges, (std::vector<std::string>{"missing missing", "missing missing"}));
}

}  // namespace
