// The one grammar of parameter text, shared by declared defaults and by values a user gives.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/ParameterDescriptionList.h>
#include <grivane/ParameterText.h>

namespace {

using Status = grv::ParameterTextStatus;

// One row of a table: a text and what reading it as T must give. The value is not looked at when
// the text is to be refused.
template <typename T>
struct Reading {
  const char* text;
  bool accepted;
  T value;
};

// T must be named at the call, since it cannot be deduced from nested braces. The null graph is
// enough because the types used here are plain values, not properties.
template <typename T>
void expectReadings(std::initializer_list<Reading<T>> readings) {
  for (const Reading<T>& reading : readings) {
    // A new data set for each row keeps an earlier accepted value from hiding what a refused text
    // does.
    grv::DataSet dataSet;
    const grv::ParameterTextResult result =
        grv::setParameterFromText(dataSet, "p", typeid(T).name(), reading.text, nullptr);
    SCOPED_TRACE(std::string(typeid(T).name()) + " \"" + reading.text + "\"");
    EXPECT_EQ(result.stored(), reading.accepted) << result.message;
    if (reading.accepted) {
      T stored{};
      // This check matters for rows expecting false: the variable already starts as false, so the
      // comparison alone would pass with nothing read.
      EXPECT_TRUE(dataSet.get("p", stored));
      EXPECT_EQ(stored, reading.value);
      EXPECT_TRUE(result.message.empty());
    } else {
      // Malformed separates bad text from a type that has no text form, which has its own status.
      EXPECT_EQ(result.status, Status::Malformed);
      EXPECT_FALSE(result.message.empty());
      EXPECT_FALSE(dataSet.exist("p")) << "a refused text must store nothing";
    }
  }
}

TEST(ParameterText, BooleansNumbersAndText) {
  expectReadings<bool>({{"true", true, true},
                        {"yes", true, true},
                        {"1", true, true},
                        {"false", true, false},
                        {"no", true, false},
                        {"0", true, false},
                        {"", false, false},
                        {"TRUE", false, false},
                        {"y", false, false},
                        {"2", false, false},
                        {" true", false, false}});
  // The last row is 2^31, one past the largest 32-bit int; it must be refused, not wrapped or
  // clamped.
  expectReadings<int>({{"42", true, 42},
                       {"-7", true, -7},
                       {"", false, 0},
                       {"4.5", false, 0},
                       {"12x", false, 0},
                       {"2147483648", false, 0}});
  // 4294967295 is 2^32 - 1, the largest value accepted. "-1" is refused, although C's strtoul
  // would wrap it to that same number.
  expectReadings<unsigned int>(
      {{"4294967295", true, 4294967295u}, {"-1", false, 0}, {"4294967296", false, 0}});
  // The first value does not fit in 32 bits, so this row needs a 64-bit long. An exponent is
  // refused for integers but accepted for doubles below.
  expectReadings<long>({{"-9000000000", true, -9000000000L}, {"1e3", false, 0}});
  expectReadings<double>({{"0.25", true, 0.25},
                          {"-1e3", true, -1000.0},
                          {"+2", true, 2.0},
                          {"", false, 0.0},
                          {"1,5", false, 0.0},
                          {"one", false, 0.0}});
  expectReadings<std::string>({{"", true, ""}, {"any text = kept", true, "any text = kept"}});
}

// Each property also serves as the wrong kind for the other's type, and the stored pointer must be
// the graph's own object, not a copy.
TEST(ParameterText, PropertiesAreLookedUpByKindOnTheGraph) {
  grv::Graph graph;
  auto* weight = graph.getProperty<grv::DoubleProperty>("weight");
  auto* colour = graph.getProperty<grv::ColorProperty>("viewColor");

  grv::DataSet dataSet;
  EXPECT_TRUE(grv::setParameterFromText(dataSet, "metric", typeid(grv::DoubleProperty).name(),
                                        "weight", &graph)
                  .stored());
  EXPECT_TRUE(grv::setParameterFromText(dataSet, "colors", typeid(grv::ColorProperty).name(),
                                        "viewColor", &graph)
                  .stored());
  grv::DoubleProperty* metric = nullptr;
  grv::ColorProperty* colors = nullptr;
  EXPECT_TRUE(dataSet.get("metric", metric));
  EXPECT_EQ(metric, weight);
  EXPECT_TRUE(dataSet.get("colors", colors));
  EXPECT_EQ(colors, colour);

  struct Refusal {
    const char* type;
    const char* text;
    const grv::Graph* graph;
    Status status;
    const char* message;
  };
  // A name held by another kind is reported like an absent one, and the message lists only
  // properties of the wanted kind: asking for a numeric "viewColor" offers just "weight". The last
  // row has a well-formed number, so it is the type float that is refused, under its readable
  // name.
  const Refusal refusals[] = {
      {typeid(grv::DoubleProperty).name(), "viewColor", &graph, Status::NoSuchProperty,
       "the graph has no numeric property \"viewColor\"; numeric properties: weight"},
      {typeid(grv::ColorProperty).name(), "missing", &graph, Status::NoSuchProperty,
       "the graph has no colour property \"missing\"; colour properties: viewColor"},
      {typeid(grv::DoubleProperty).name(), "weight", nullptr, Status::NoSuchProperty,
       "no graph to find the numeric property \"weight\" on"},
      {typeid(float).name(), "1.5", &graph, Status::UnsupportedType,
       "a parameter of type float cannot be given as text"},
  };
  for (const Refusal& refusal : refusals) {
    // The data set starts empty, so the final check proves that no refusal stores anything, under
    // "p" or another name.
    grv::DataSet untouched;
    const grv::ParameterTextResult result =
        grv::setParameterFromText(untouched, "p", refusal.type, refusal.text, refusal.graph);
    EXPECT_EQ(result.status, refusal.status) << refusal.message;
    EXPECT_EQ(result.message, refusal.message);
    EXPECT_TRUE(untouched.empty());
  }
}

// Declared defaults go through the same grammar: "yes" is a boolean default too.
TEST(ParameterText, DefaultsUseTheSameGrammar) {
  grv::ParameterDescriptionList list;
  list.add<bool>("nodes", "", "yes");
  // A negative default cannot be read as unsigned, so the entry is left out. It stands between two
  // good ones to show that the failure does not stop the rest: "ratio" is still stored.
  list.add<unsigned int>("count", "", "-3");
  list.add<double>("ratio", "", "0.5");
  grv::DataSet dataSet;
  // No graph is needed, as none of the three declarations is a property.
  list.buildDefaultDataSet(dataSet, nullptr);
  bool nodes = false;
  double ratio = 0.0;
  EXPECT_TRUE(dataSet.get("nodes", nodes));
  EXPECT_TRUE(nodes);
  EXPECT_FALSE(dataSet.exist("count"));
  EXPECT_TRUE(dataSet.get("ratio", ratio));
  EXPECT_EQ(ratio, 0.5);
}

}  // namespace
