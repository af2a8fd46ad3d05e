// Data sets a host may hand the plug-in by mistake: values of the wrong type, null values, missing
// and duplicated entries, and properties of another graph. None may crash the run, and no value
// may be read as a type it does not have: a refused entry behaves exactly like a missing one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Error.h>
#include <grivane/Graph.h>
#include <grivane/RandomGenerator.h>

#include "PluginFixture.h"

namespace {

// A graph of four nodes and three edges with the default measure and colour source, a second
// measure and colour source that differ from them, and a result that already holds colours.
struct Scene {
  // Declared before the data set, so it is destroyed after it: the entries may point to properties
  // of this graph.
  grv::Graph graph;
  grv::DoubleProperty* metric;
  grv::DoubleProperty* otherMetric;
  grv::ColorProperty* colours;
  grv::ColorProperty* otherColours;
  grv::ColorProperty* result;
  // Left empty here, which makes an untouched scene the reference for a run on defaults.
  grv::DataSet dataSet;

  Scene() {
    for (int i = 0; i < 4; ++i) graph.addNode();
    for (int i = 0; i < 3; ++i) graph.addEdge(grv::node(i), grv::node(i + 1));
    metric = graph.getProperty<grv::DoubleProperty>("viewMetric");
    otherMetric = graph.getProperty<grv::DoubleProperty>("otherMetric");
    // Nodes 1 and 3 share a measure, and so do edges 0 and 2, so the run meets ties as well as
    // distinct values.
    const double nodeMeasures[] = {3.0, 1.0, 2.0, 1.0};
    const double edgeMeasures[] = {10.0, 20.0, 10.0};
    for (unsigned int i = 0; i < 4; ++i) {
      metric->setNodeValue(grv::node(i), nodeMeasures[i]);
      // Gives -3, 0, 0 and 2: now nodes 1 and 2 tie instead of 1 and 3. Reading the wrong measure
      // thus changes which nodes belong together, not just the numbers.
      otherMetric->setNodeValue(grv::node(i), -nodeMeasures[i] + i);
    }
    for (unsigned int i = 0; i < 3; ++i) {
      metric->setEdgeValue(grv::edge(i), edgeMeasures[i]);
      // Gives 0, 1 and 2, all distinct, where the default measure has edges 0 and 2 equal.
      otherMetric->setEdgeValue(grv::edge(i), i);
    }
    colours = graph.getProperty<grv::ColorProperty>("viewColor");
    colours->setAllNodeValue(grv::Color(10, 20, 30));
    colours->setAllEdgeValue(grv::Color(40, 50, 60));
    // One edge differs from the rest, so a copy that took one edge's colour for all of them would
    // show.
    colours->setEdgeValue(grv::edge(2), grv::Color(4, 5, 6));
    otherColours = graph.getProperty<grv::ColorProperty>("otherColor");
    otherColours->setAllNodeValue(grv::Color(1, 1, 1));
    otherColours->setAllEdgeValue(grv::Color(2, 2, 2));
    result = graph.getProperty<grv::ColorProperty>("result");
    // These colours occur in neither colour source, so an element the run did not write can be
    // told from one it copied.
    result->setAllNodeValue(grv::Color(255, 0, 255));
    result->setAllEdgeValue(grv::Color(0, 255, 255));
  }
};

// Nodes come first and then edges, both by id, so a scene gives seven values with edge 0 at index
// 4. The counts come from the caller, not from the property's graph, which may be smaller.
std::vector<grv::Color> coloursOf(const grv::ColorProperty& property, unsigned int nodes,
                                  unsigned int edges) {
  std::vector<grv::Color> values;
  for (unsigned int i = 0; i < nodes; ++i) values.push_back(property.getNodeValue(grv::node(i)));
  for (unsigned int i = 0; i < edges; ++i) values.push_back(property.getEdgeValue(grv::edge(i)));
  return values;
}

// What a run leaves behind, in a form that two runs can be compared by. If the algorithm can't be
// created it keeps these defaults.
struct Outcome {
  bool returned = false;
  std::vector<grv::Color> colours;  // of the scene's four nodes and three edges
  std::string errors;
};

// Holds a value of T under T's type name but no value at all, as a host's own entry type might.
template <typename T>
class HollowData final : public grv::DataType {
 public:
  HollowData() : DataType(nullptr) {}
  // A clone is as hollow as its original, so copying the entry can't turn it into a sound one.
  DataType* clone() const override { return new HollowData<T>(); }
  // The name matches that of a real entry of T, so comparing type names is not enough to refuse
  // it; the missing value has to be noticed.
  std::string getTypeName() const override { return typeid(T).name(); }
};

class BadData : public LoadedPlugin {
 protected:
  // The seed and the error stream are global to the process, so they are reset here too, in case a
  // test ends before its own reset.
  void TearDown() override {
    grv::RandomGenerator::unpinSeed();
    grv::setErrorStream(nullptr);
  }

  // Runs the plug-in with a pinned seed, so that two runs on alike scenes can be compared.
  static Outcome run(Scene& scene, grv::DataSet* dataSet, grv::ColorProperty* result,
                     grv::Graph* graph) {
    grv::AlgorithmContext context(graph, dataSet);
    std::unique_ptr<grv::ColorAlgorithm> algorithm = createAlgorithm(&context);
    Outcome outcome;
    EXPECT_NE(algorithm, nullptr);
    // EXPECT_NE records the failure but goes on, and ASSERT_NE can't be used in a function that
    // returns a value, so the null case needs its own return.
    if (algorithm == nullptr) return outcome;
    algorithm->result = result;
    std::ostringstream errors;
    // The stream is a local variable: it must be taken out again, as is done after the run, before
    // this function returns.
    grv::setErrorStream(&errors);
    grv::RandomGenerator::pinSeed(4242);
    outcome.returned = algorithm->run();
    grv::setErrorStream(nullptr);
    outcome.errors = errors.str();
    // Read from the scene's own result even when `result` is null or another property, so a caller
    // can see that the scene's result was left alone.
    outcome.colours = coloursOf(*scene.result, 4, 3);
    return outcome;
  }
  static Outcome run(Scene& scene) {
    return run(scene, &scene.dataSet, scene.result, &scene.graph);
  }
};

using Fill = std::function<void(Scene&)>;

// The entry's type is the T deduced from the argument: a literal is stored as a C string pointer,
// and a std::string has to be spelled out by the caller.
template <typename T>
Fill put(const std::string& name, T value) {
  return [name, value](Scene& scene) { scene.dataSet.set(name, value); };
}

// Goes through appendData, so that a name can occur twice in the data set. The new entry is handed
// over to the data set and not deleted here.
template <typename T>
Fill append(const std::string& name, T value) {
  return
      [name, value](Scene& scene) { scene.dataSet.appendData(name, new grv::TypedData<T>(value)); };
}

template <typename T>
Fill hollowEntry(const std::string& name) {
  return [name](Scene& scene) { scene.dataSet.setData(name, new HollowData<T>()); };
}

// The order matters, as the cases built with it test which of two entries under one name counts.
// Both functions are copied into the result, so temporaries may be passed.
Fill both(Fill first, Fill second) {
  return [first, second](Scene& scene) {
    first(scene);
    second(scene);
  };
}

// One comparison: `fill` and `equivalent` are applied to separate fresh scenes, and the two runs
// must agree. The error lines are counted over the filling and the run together.
struct Case {
  std::string what;
  Fill fill;        // the data set under test
  Fill equivalent;  // a sound data set that must give the same outcome
  int errorLines;   // lines on the error stream, each naming `mentions`
  std::string mentions;
};

// Values of the wrong type for each parameter, each of which would change the outcome if it were
// read: flags that mean the opposite of the default, properties other than the default.
std::vector<Case> wrongTypeCases() {
  std::vector<Case> cases;
  // Leaves the data set empty, so a refused entry is compared with a missing one.
  const Fill nothing = [](Scene&) {};
  // Adds a case that expects the defaults and one error line with the parameter's name in quotes.
  // For "metric" and "an int" the case is called "metric given an int".
  auto refused = [&](const std::string& name, const std::string& what, Fill fill) {
    cases.push_back({name + " given " + what, fill, nothing, 1, "\"" + name + "\""});
  };
  for (const std::string name : {"metric", "colors"}) {
    const bool isMetric = name == "metric";
    refused(name, "an int", put(name, 1));
    refused(name, "a double", put(name, 2.5));
    refused(name, "a bool", put(name, true));
    // The text names a property that exists in the graph, so a reader that looked properties up by
    // name would find it and change the outcome.
    refused(name, "the other property's name",
            put(name, std::string(isMetric ? "otherMetric" : "otherColor")));
    refused(name, "a C string", put(name, "otherMetric"));
    refused(name, "a null pointer constant", put(name, nullptr));
    refused(name, "a graph", [name](Scene& s) { s.dataSet.set(name, &s.graph); });
    refused(name, "a property of the other kind", [name, isMetric](Scene& s) {
      if (isMetric)
        s.dataSet.set(name, s.otherColours);
      else
        s.dataSet.set(name, s.otherMetric);
    });
    // The object is the right one, but the pointer is stored under its base type. The entry's
    // declared type decides, not what it points to.
    refused(name, "the right property as its base class", [name, isMetric](Scene& s) {
      grv::PropertyInterface* base =
          isMetric ? static_cast<grv::PropertyInterface*>(s.otherMetric) : s.otherColours;
      s.dataSet.set(name, base);
    });
    // Adding const makes another type as well, so this entry is refused although the property
    // itself would do.
    refused(name, "a pointer to a constant property", [name, isMetric](Scene& s) {
      if (isMetric)
        s.dataSet.set(name, static_cast<const grv::DoubleProperty*>(s.otherMetric));
      else
        s.dataSet.set(name, static_cast<const grv::ColorProperty*>(s.otherColours));
    });
  }
  // "nodes" defaults to true and "edges" to false: every value below means the other.
  for (const std::string name : {"nodes", "edges"}) {
    // The opposite of the default: true for "edges" and false for "nodes". The int case therefore
    // stores 1 for "edges" and 0 for "nodes", and converting either would change the outcome.
    const bool meaning = name == "edges";
    refused(name, "an int", put(name, int(meaning)));
    refused(name, "an unsigned char", put(name, static_cast<unsigned char>(meaning)));
    refused(name, "a double", put(name, meaning ? 1.0 : 0.0));
    refused(name, "text", put(name, std::string(meaning ? "true" : "false")));
    refused(name, "a C string", put(name, meaning ? "true" : "false"));
    refused(name, "a null pointer constant", put(name, nullptr));
    refused(name, "a property", [name](Scene& s) { s.dataSet.set(name, s.metric); });
  }
  return cases;
}

std::vector<Case> nullAndDuplicateCases() {
  const Fill nothing = [](Scene&) {};
  std::vector<Case> cases;
  for (const std::string name : {"metric", "colors", "nodes", "edges"}) {
    // The data set refuses to hold no entry at all: nothing is stored, which it reports.
    cases.push_back({name + " set to no entry",
                     [name](Scene& s) { s.dataSet.setData(name, nullptr); }, nothing, 1,
                     "\"" + name + "\""});
    cases.push_back({name + " appended as no entry",
                     [name](Scene& s) { s.dataSet.appendData(name, nullptr); }, nothing, 1,
                     "\"" + name + "\""});
  }
  // The type name is right here, so the refusal has to come from the absent value.
  cases.push_back({"metric entry of the right type without a value",
                   hollowEntry<grv::DoubleProperty*>("metric"), nothing, 1, "\"metric\""});
  cases.push_back({"colors entry of the right type without a value",
                   hollowEntry<grv::ColorProperty*>("colors"), nothing, 1, "\"colors\""});
  cases.push_back({"nodes entry of the right type without a value", hollowEntry<bool>("nodes"),
                   nothing, 1, "\"nodes\""});

  // The first entry of a name counts, whether it is sound or not.
  const Fill otherMetric = [](Scene& s) { s.dataSet.set("metric", s.otherMetric); };
  const Fill otherColours = [](Scene& s) { s.dataSet.set("colors", s.otherColours); };
  // The first entry is used and the second is not even reported, hence no error line.
  cases.push_back({"sound metric, then one of the wrong type",
                   both(otherMetric, append("metric", 7)), otherMetric, 0, ""});
  // A later sound entry doesn't make up for a refused first one: the run falls back to the default
  // measure.
  cases.push_back({"metric of the wrong type, then a sound one",
                   both(put("metric", 7),
                        [](Scene& s) {
                          // Written out instead of using append(), because the pointer exists only
                          // once the scene does, and append() takes its value when the case is
                          // built.
                          s.dataSet.appendData(
                              "metric", new grv::TypedData<grv::DoubleProperty*>(s.otherMetric));
                        }),
                   nothing, 1, "\"metric\""});
  // A null source that comes first makes the run fail, as the next test shows; behind a sound
  // entry it has no effect.
  cases.push_back({"sound colors, then a null one",
                   both(otherColours, append("colors", static_cast<grv::ColorProperty*>(nullptr))),
                   otherColours, 0, ""});
  cases.push_back({"edges of the wrong type, then a sound one",
                   both(put("edges", 1), append("edges", true)), nothing, 1, "\"edges\""});
  // Both entries have the right type and they disagree, so this shows that order alone decides:
  // true wins and the later false is ignored.
  cases.push_back({"edges, then the same again", both(put("edges", true), append("edges", false)),
                   put("edges", true), 0, ""});
  return cases;
}

TEST_F(BadData, RefusedEntriesActLikeMissingOnesAndSoundFirstEntriesCount) {
  std::vector<Case> cases = wrongTypeCases();
  const std::vector<Case> more = nullAndDuplicateCases();
  cases.insert(cases.end(), more.begin(), more.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh scenes for each case, since a run writes into the result and the fill changes the data
    // set.
    Scene scene, reference;
    std::ostringstream fillErrors;
    // Filling can already report an error, as when a null entry is set, so the stream is captured
    // here as well as in run().
    grv::setErrorStream(&fillErrors);
    c.fill(scene);
    grv::setErrorStream(nullptr);
    c.equivalent(reference);
    const Outcome actual = run(scene);
    const Outcome expected = run(reference);

    // The reference has to succeed by itself; otherwise two runs failing alike would pass as
    // equal.
    EXPECT_TRUE(expected.returned);
    EXPECT_EQ(actual.returned, expected.returned);
    EXPECT_EQ(actual.colours, expected.colours);
    EXPECT_EQ(expected.errors, "");
    const std::string errors = fillErrors.str() + actual.errors;
    // Counts line ends, so an entry reported twice, once when stored and again when read, fails
    // the test.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.errorLines) << errors;
    EXPECT_NE(errors.find(c.mentions), std::string::npos) << errors;
  }
}

// A null pointer of the right type is not treated as a missing entry: the run fails instead of
// falling back to the default, and it writes no error line.
TEST_F(BadData, NullSourcesGraphOrResultFailTheRunAndChangeNothing) {
  const struct {
    const char* what;
    std::function<Outcome(Scene&)> runWith;
  } cases[] = {
      {"null measure",
       [](Scene& s) {
         // The cast gives the entry the parameter's own type. A bare nullptr has a type of its own
         // and is refused like other wrong types, after which the run succeeds on defaults.
         s.dataSet.set("metric", static_cast<grv::DoubleProperty*>(nullptr));
         return run(s);
       }},
      {"null colour source",
       [](Scene& s) {
         s.dataSet.set("colors", static_cast<grv::ColorProperty*>(nullptr));
         return run(s);
       }},
      {"no result", [](Scene& s) { return run(s, &s.dataSet, nullptr, &s.graph); }},
      {"no graph", [](Scene& s) { return run(s, &s.dataSet, s.result, nullptr); }},
      {"colour source of no graph",
       [](Scene& s) {
         grv::ColorProperty loose(nullptr, "loose");
         loose.setAllNodeValue(grv::Color(7, 7, 7));
         s.dataSet.set("colors", &loose);
         // With edges turned on as well, a run that went ahead would have both nodes and edges to
         // colour, so the comparison covers both.
         s.dataSet.set("edges", true);
         return run(s);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    // Taken before the run, so the check holds the scene against its own earlier state.
    const std::vector<grv::Color> before = coloursOf(*scene.result, 4, 3);
    const Outcome outcome = c.runWith(scene);
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(outcome.colours, before);
    EXPECT_EQ(outcome.errors, "");
  }
}

// A graph of `nodes` nodes in a chain whose properties hold values by id, for use as another
// graph's source.
struct OtherGraph {
  grv::Graph graph;
  // Makes one edge fewer than nodes: 12 nodes give 11 edges. Comparing i + 1 with `nodes` keeps
  // the loop empty for zero nodes, where nodes - 1 would wrap around.
  explicit OtherGraph(unsigned int nodes) {
    for (unsigned int i = 0; i < nodes; ++i) graph.addNode();
    for (unsigned int i = 0; i + 1 < nodes; ++i) graph.addEdge(grv::node(i), grv::node(i + 1));
  }
};

// Each foreign measure is rebuilt by id in the default measure of a second scene, and the two runs
// must give the same colours.
TEST_F(BadData, MeasureOfAnotherGraphIsReadByIdWithTheDefaultBeyondItsRange) {
  // Measures by id; ids the other graph lacks read the default, 0.
  const struct {
    const char* what;
    unsigned int otherNodes;  // 0: a property that belongs to no graph
    std::vector<double> nodeValues;
    std::vector<double> edgeValues;
  } cases[] = {
      {"smaller graph", 2, {5.0, 4.0}, {}},
      {"larger graph",
       12,
       {1, 9, 2, 8, 3, 7, 4, 6, 5, 0, -1, -2},
       {9, 1, 8, 2, 7, 3, 6, 5, 4, 0, -1}},
      {"no graph", 0, {2.0, 2.0, 1.0, 7.0, 3.0}, {1.0, 0.0, 1.0, 5.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OtherGraph other(c.otherNodes);
    grv::DoubleProperty foreign(c.otherNodes == 0 ? nullptr : &other.graph, "foreign");
    // In the case without a graph, values are still stored by id, here for nodes 0 to 4, although
    // no such nodes exist.
    for (unsigned int i = 0; i < c.nodeValues.size(); ++i)
      foreign.setNodeValue(grv::node(i), c.nodeValues[i]);
    for (unsigned int i = 0; i < c.edgeValues.size(); ++i)
      foreign.setEdgeValue(grv::edge(i), c.edgeValues[i]);

    Scene scene, reference;
    scene.dataSet.set("metric", &foreign);
    // Edges are off by default, so without this in both scenes the edge measures would go
    // untested.
    scene.dataSet.set("edges", true);
    reference.dataSet.set("edges", true);
    // Pads with the default: the smaller graph gives 5, 4, 0, 0. From the larger one the first
    // four values are taken, 1, 9, 2, 8, and the rest is ignored.
    for (unsigned int i = 0; i < 4; ++i)
      reference.metric->setNodeValue(grv::node(i), i < c.nodeValues.size() ? c.nodeValues[i] : 0.0);
    for (unsigned int i = 0; i < 3; ++i)
      reference.metric->setEdgeValue(grv::edge(i), i < c.edgeValues.size() ? c.edgeValues[i] : 0.0);

    const Outcome actual = run(scene);
    const Outcome expected = run(reference);
    EXPECT_TRUE(actual.returned);
    EXPECT_EQ(actual.colours, expected.colours);
    EXPECT_EQ(actual.errors, "");
  }
}

// Elements the other graph has, by id, take its colours; the others keep what the result held
// before, and the run still succeeds.
TEST_F(BadData, ColoursOfAnotherGraphAreCopiedForTheElementsItShares) {
  // The kept colours repeat what Scene puts into its result and must change with it.
  const grv::Color foreignNode(7, 7, 7), foreignEdge(8, 8, 8), keptNode(255, 0, 255),
      keptEdge(0, 255, 255);
  const struct {
    const char* what;
    unsigned int otherNodes;
    unsigned int sharedNodes;
    unsigned int sharedEdges;
  } cases[] = {
      {"smaller graph", 2, 2, 1},
      {"larger graph", 12, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OtherGraph other(c.otherNodes);
    grv::ColorProperty foreign(&other.graph, "foreign");
    foreign.setAllNodeValue(foreignNode);
    foreign.setAllEdgeValue(foreignEdge);

    Scene scene;
    scene.dataSet.set("colors", &foreign);
    // With nodes off here and edges off by default, nothing is coloured by measure, so the result
    // shows the plain copy.
    scene.dataSet.set("nodes", false);
    const Outcome outcome = run(scene);
    EXPECT_TRUE(outcome.returned);
    std::vector<grv::Color> expected;
    // With two nodes and one edge shared, nodes 0 and 1 and edge 0 become foreign, while nodes 2
    // and 3 and edges 1 and 2 stay as they were.
    for (unsigned int i = 0; i < 4; ++i)
      expected.push_back(i < c.sharedNodes ? foreignNode : keptNode);
    for (unsigned int i = 0; i < 3; ++i)
      expected.push_back(i < c.sharedEdges ? foreignEdge : keptEdge);
    EXPECT_EQ(outcome.colours, expected);
    EXPECT_EQ(outcome.errors, "");
  }
}

TEST_F(BadData, ResultOfAnotherGraphReceivesTheColoursById) {
  OtherGraph other(2);
  // Its graph has two nodes and one edge, fewer than the scene's four and three, so some colours
  // go to ids that graph lacks.
  grv::ColorProperty foreignResult(&other.graph, "foreignResult");
  Scene scene, reference;
  scene.dataSet.set("edges", true);
  reference.dataSet.set("edges", true);
  const Outcome actual = run(scene, &scene.dataSet, &foreignResult, &scene.graph);
  const Outcome expected = run(reference);
  EXPECT_TRUE(actual.returned);
  // Reads the foreign property directly, because the outcome's colours come from the scene's own
  // result, which this run was not given.
  EXPECT_EQ(coloursOf(foreignResult, 4, 3), expected.colours);
}

}  // namespace
