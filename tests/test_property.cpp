// The colour property's value operations with their notifications, the double property's reads
// and the graph's typed property lookup.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <grivane/Color.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Error.h>
#include <grivane/Graph.h>
#include <grivane/PropertyObserver.h>

namespace {

using grv::Color;
using grv::edge;
using grv::node;

const Color red(255, 0, 0);
const Color green(0, 255, 0);
const Color blue(0, 0, 255);
const Color grey(128, 128, 128);

// Every notification as one word and, for an element, its id.
class Recorder : public grv::PropertyObserver {
 public:
  void beforeSetNodeValue(grv::PropertyInterface*, const node n) override {
    record("before node", n.id);
  }
  void afterSetNodeValue(grv::PropertyInterface*, const node n) override {
    record("after node", n.id);
  }
  void beforeSetEdgeValue(grv::PropertyInterface*, const edge e) override {
    record("before edge", e.id);
  }
  void afterSetEdgeValue(grv::PropertyInterface*, const edge e) override {
    record("after edge", e.id);
  }
  void beforeSetAllNodeValue(grv::PropertyInterface*) override {
    events.push_back("before all nodes");
  }
  void afterSetAllNodeValue(grv::PropertyInterface*) override {
    events.push_back("after all nodes");
  }
  void beforeSetAllEdgeValue(grv::PropertyInterface*) override {
    events.push_back("before all edges");
  }
  void afterSetAllEdgeValue(grv::PropertyInterface*) override {
    events.push_back("after all edges");
  }

  std::vector<std::string> events;

 private:
  void record(const char* what, unsigned int id) {
    events.push_back(std::string(what) + " " + std::to_string(id));
  }
};

// Five nodes in a path of four edges.
class Path : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 5; ++i) nodes.push_back(graph.addNode());
    for (int i = 0; i < 4; ++i) edges.push_back(graph.addEdge(nodes[i], nodes[i + 1]));
  }
  grv::Graph graph;
  std::vector<node> nodes;
  std::vector<edge> edges;
};

// Stores every node value darkened, counts its own calls and those of clone_handler.
class Darkening : public grv::ColorProperty {
 public:
  using ColorProperty::ColorProperty;
  void setNodeValue(const node n, const Color& v) override {
    ++nodeSets;
    ColorProperty::setNodeValue(n, Color(v.getR() / 2, v.getG() / 2, v.getB() / 2, v.getA()));
  }
  AbstractProperty& operator=(AbstractProperty& prop) override {
    ++assignments;
    return AbstractProperty::operator=(prop);
  }
  int nodeSets = 0;
  int assignments = 0;
  int clones = 0;

 protected:
  void clone_handler(AbstractProperty&) override { ++clones; }
};

// An observer that, on its first notification, removes another observer and adds a new one.
class ListChanger : public grv::PropertyObserver {
 public:
  ListChanger(grv::PropertyInterface& property, grv::PropertyObserver* leaving,
              grv::PropertyObserver* joining)
      : property(property), leaving(leaving), joining(joining) {}
  void afterSetNodeValue(grv::PropertyInterface*, const node) override {
    if (done) return;
    done = true;
    property.removeObserver(leaving);
    property.addObserver(joining);
  }

 private:
  grv::PropertyInterface& property;
  grv::PropertyObserver* leaving;
  grv::PropertyObserver* joining;
  bool done = false;
};

// A notification goes to the observers listed when it started, whatever a callback changes;
// the next one to the list as changed. Both for a short list and for one longer than the few
// observers a notification keeps at hand.
TEST_F(Path, ObserversChangedFromACallbackTakeEffectAtTheNextNotification) {
  for (const std::size_t bystanders : {std::size_t(0), std::size_t(12)}) {
    SCOPED_TRACE(bystanders);
    grv::ColorProperty property(&graph, "colours");
    Recorder leaving;
    Recorder joining;
    ListChanger changer(property, &leaving, &joining);
    std::vector<Recorder> others(bystanders);
    property.addObserver(&changer);
    for (Recorder& other : others) property.addObserver(&other);
    property.addObserver(&leaving);

    property.setNodeValue(nodes[0], red);
    property.setNodeValue(nodes[1], red);

    EXPECT_EQ(leaving.events, (std::vector<std::string>{"before node 0", "after node 0"}));
    EXPECT_EQ(joining.events, (std::vector<std::string>{"before node 1", "after node 1"}));
    for (const Recorder& other : others) EXPECT_EQ(other.events.size(), 4u);
  }
}

TEST_F(Path, SameGraphAssignmentResetsDefaultsThenCopiesNonDefaultValues) {
  grv::ColorProperty source(&graph, "source");
  source.setAllNodeValue(grey);
  source.setNodeValue(nodes[3], red);
  source.setNodeValue(nodes[1], blue);
  source.setEdgeValue(edges[2], green);

  grv::ColorProperty target(&graph, "target");
  target.setNodeValue(nodes[0], green);
  target.setAllEdgeValue(blue);
  target.setEdgeValue(edges[0], red);
  Recorder recorder;
  target.addObserver(&recorder);
  target.copy(&source);

  EXPECT_EQ(
      recorder.events,
      (std::vector<std::string>{"before all nodes", "after all nodes", "before all edges",
                                "after all edges", "before node 1", "after node 1", "before node 3",
                                "after node 3", "before edge 2", "after edge 2"}));
  EXPECT_EQ(target.getNodeDefaultValue(), grey);
  EXPECT_EQ(target.getEdgeDefaultValue(), source.getEdgeDefaultValue());
  for (const node n : nodes) EXPECT_EQ(target.getNodeValue(n), source.getNodeValue(n));
  for (const edge e : edges) EXPECT_EQ(target.getEdgeValue(e), source.getEdgeValue(e));
}

TEST_F(Path, AssignmentFromAnAllDefaultSourceSendsOnlyTheResets) {
  grv::ColorProperty source(&graph, "source");
  grv::ColorProperty target(&graph, "target");
  target.setNodeValue(nodes[2], red);
  Recorder recorder;
  target.addObserver(&recorder);
  target = source;
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"before all nodes", "after all nodes",
                                                       "before all edges", "after all edges"}));
  EXPECT_EQ(target.getNodeValue(nodes[2]), source.getNodeDefaultValue());
}

TEST_F(Path, SelfAssignmentChangesNothingAndSendsNothing) {
  Darkening property(&graph, "self");
  property.setNodeValue(nodes[1], red);
  Recorder recorder;
  property.addObserver(&recorder);
  property.nodeSets = 0;
  property.copy(&property);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(property.nodeSets, 0);
  EXPECT_EQ(property.clones, 0);
  EXPECT_EQ(property.getNodeValue(nodes[1]), Color(127, 0, 0));
}

TEST_F(Path, AssignmentGoesThroughTheDerivedOperations) {
  grv::ColorProperty source(&graph, "source");
  source.setNodeValue(nodes[0], red);
  source.setNodeValue(nodes[4], grey);
  Darkening target(&graph, "target");
  target.copy(&source);
  EXPECT_EQ(target.assignments, 1);
  EXPECT_EQ(target.nodeSets, 2);
  EXPECT_EQ(target.clones, 1);
  EXPECT_EQ(target.getNodeValue(nodes[0]), Color(127, 0, 0));
  EXPECT_EQ(target.getNodeValue(nodes[4]), Color(64, 64, 64));
  EXPECT_EQ(target.getNodeValue(nodes[2]), source.getNodeDefaultValue());

  // Assigning through the colour property's own operator reaches the override too.
  grv::ColorProperty& asColors = target;
  asColors = source;
  EXPECT_EQ(target.assignments, 2);
  EXPECT_EQ(target.nodeSets, 4);
}

TEST_F(Path, AssignmentIntoAPropertyWithoutGraphTakesTheSourceGraph) {
  grv::ColorProperty source(&graph, "source");
  source.setAllNodeValue(grey);
  source.setNodeValue(nodes[2], red);
  grv::ColorProperty target(nullptr, "target");
  Recorder recorder;
  target.addObserver(&recorder);
  target = source;
  EXPECT_EQ(target.getGraph(), &graph);
  EXPECT_EQ(recorder.events.size(), 6u);
  EXPECT_EQ(target.getNodeValue(nodes[0]), grey);
  EXPECT_EQ(target.getNodeValue(nodes[2]), red);
}

TEST_F(Path, DifferentGraphAssignmentSetsSharedElementsInTargetOrder) {
  // The source lives on a subgraph holding nodes 3 and 1 (in that order) and the edge 1-2.
  grv::Graph* part = graph.addSubGraph("part");
  part->addNode(nodes[3]);
  part->addNode(nodes[1]);
  part->addEdge(edges[1]);
  grv::ColorProperty source(part, "source");
  source.setAllNodeValue(grey);
  source.setNodeValue(nodes[3], red);

  grv::ColorProperty target(&graph, "target");
  target.setAllNodeValue(blue);
  target.setNodeValue(nodes[0], green);
  target.setEdgeValue(edges[3], red);
  Recorder recorder;
  target.addObserver(&recorder);
  target = source;

  // Node 2 came in with edge 1-2; graph order is 0..4, so 1, 2, 3 are set and 0, 4 are not.
  EXPECT_EQ(
      recorder.events,
      (std::vector<std::string>{"before node 1", "after node 1", "before node 2", "after node 2",
                                "before node 3", "after node 3", "before edge 1", "after edge 1"}));
  EXPECT_EQ(target.getNodeDefaultValue(), blue);
  EXPECT_EQ(target.getNodeValue(nodes[0]), green);
  EXPECT_EQ(target.getNodeValue(nodes[1]), grey);
  EXPECT_EQ(target.getNodeValue(nodes[2]), grey);
  EXPECT_EQ(target.getNodeValue(nodes[3]), red);
  EXPECT_EQ(target.getNodeValue(nodes[4]), blue);
  EXPECT_EQ(target.getEdgeValue(edges[1]), source.getEdgeDefaultValue());
  EXPECT_EQ(target.getEdgeValue(edges[3]), red);
}

TEST_F(Path, SetOperationsNotifyAlsoWhenNothingChanges) {
  grv::ColorProperty property(&graph, "colors");
  property.setNodeValue(nodes[1], red);
  property.setEdgeValue(edges[0], blue);
  Recorder recorder;
  property.addObserver(&recorder);
  property.setNodeValue(nodes[1], red);
  property.setEdgeValue(edges[0], blue);
  property.setAllNodeValue(green);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"before node 1", "after node 1", "before edge 0",
                                      "after edge 0", "before all nodes", "after all nodes"}));
  for (const node n : nodes) EXPECT_EQ(property.getNodeValue(n), green);
  EXPECT_EQ(property.getEdgeValue(edges[0]), blue);
  EXPECT_EQ(property.getEdgeValue(edges[1]), property.getEdgeDefaultValue());
}

// After node 3 is set, it resets everything and sets node 1 itself, as an observer that keeps a
// rule of its own might.
class Meddler : public grv::PropertyObserver {
 public:
  void afterSetNodeValue(grv::PropertyInterface* property, const node n) override {
    if (n.id != 3 || done) return;
    done = true;
    auto* colours = static_cast<grv::ColorProperty*>(property);
    colours->setAllNodeValue(grey);
    colours->setNodeValue(node(1), blue);
  }
  bool done = false;
};

TEST_F(Path, BatchStoresMatchOneStorePerElement) {
  // Nodes out of order and one twice, edges in order; one value is the default.
  const std::vector<node> batchNodes{nodes[3], nodes[0], nodes[4], nodes[3]};
  const std::vector<Color> nodeColours{red, blue, green, grey};
  const std::vector<edge> batchEdges{edges[0], edges[1], edges[2]};
  const std::vector<Color> edgeColours{green, Color(), red};
  for (const int observers : {0, 1, 2}) {
    SCOPED_TRACE(observers);
    const bool observed = observers > 0;
    grv::ColorProperty one(&graph, "one"), batch(&graph, "batch");
    Recorder oneRecorder, batchRecorder;
    Meddler oneMeddler, batchMeddler;
    if (observed) {
      one.addObserver(&oneRecorder);
      batch.addObserver(&batchRecorder);
    }
    if (observers == 2) {
      one.addObserver(&oneMeddler);
      batch.addObserver(&batchMeddler);
    }
    for (std::size_t k = 0; k < batchNodes.size(); ++k)
      one.setNodeValue(batchNodes[k], nodeColours[k]);
    for (std::size_t k = 0; k < batchEdges.size(); ++k)
      one.setEdgeValue(batchEdges[k], edgeColours[k]);
    batch.setNodeValues(batchNodes, [&](std::size_t k) { return nodeColours[k]; });
    batch.setEdgeValues(batchEdges, [&](std::size_t k) { return edgeColours[k]; });

    EXPECT_EQ(batchRecorder.events, oneRecorder.events);
    EXPECT_EQ(batchRecorder.events.size(), observers == 0 ? 0u : observers == 1 ? 14u : 18u);
    for (const node n : nodes) EXPECT_EQ(batch.getNodeValue(n), one.getNodeValue(n)) << n.id;
    for (const edge e : edges) EXPECT_EQ(batch.getEdgeValue(e), one.getEdgeValue(e)) << e.id;
    EXPECT_EQ(batch.numberOfNonDefaultValuatedNodes(), one.numberOfNonDefaultValuatedNodes());
    EXPECT_EQ(batch.numberOfNonDefaultValuatedEdges(), 2u);
  }
}

// The property's non-default nodes in the order it lists them.
std::vector<unsigned int> listing(const grv::PropertyInterface& property) {
  std::unique_ptr<grv::Iterator<node>> listed(property.getNonDefaultValuatedNodes());
  std::vector<unsigned int> ids;
  while (listed->hasNext()) ids.push_back(listed->next().id);
  return ids;
}

// Lists the property's non-default nodes after every `every`th store, as an observer that
// copies the property as it goes would see them.
class Lister : public grv::PropertyObserver {
 public:
  explicit Lister(std::size_t every) : every(every) {}
  void afterSetNodeValue(grv::PropertyInterface* property, const node) override {
    if (++stores % every == 0) listings.push_back(listing(*property));
  }
  std::vector<std::vector<unsigned int>> listings;

 private:
  std::size_t every;
  std::size_t stores = 0;
};

TEST(BatchStores, ListingsBetweenStoresMatchOneStorePerElement) {
  // Shuffled nodes into a property without values: one store per node keeps them in a map from
  // the second store until they are dense enough, and a map lists them in its own order.
  grv::Graph graph;
  std::vector<node> shuffled;
  for (int i = 0; i < 400; ++i) shuffled.push_back(graph.addNode());
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  const auto colourOf = [](std::size_t k) { return Color(k % 200 + 1, 0, 0); };
  for (const std::size_t every : {1, 5, 150, 1000}) {
    SCOPED_TRACE(every);
    grv::ColorProperty one(&graph, "one"), batch(&graph, "batch");
    Lister oneLister(every), batchLister(every);
    one.addObserver(&oneLister);
    batch.addObserver(&batchLister);
    for (std::size_t k = 0; k < shuffled.size(); ++k) one.setNodeValue(shuffled[k], colourOf(k));
    batch.setNodeValues(shuffled, colourOf);
    EXPECT_EQ(batchLister.listings, oneLister.listings);
    EXPECT_EQ(listing(batch), listing(one));
  }
  // The map's order shows in the listing at the 150th store.
  grv::ColorProperty one(&graph, "one");
  Lister lister(150);
  one.addObserver(&lister);
  for (std::size_t k = 0; k < shuffled.size(); ++k) one.setNodeValue(shuffled[k], colourOf(k));
  ASSERT_FALSE(lister.listings.empty());
  EXPECT_FALSE(std::is_sorted(lister.listings[0].begin(), lister.listings[0].end()));
}

// Refused copies and assignments write one line and change nothing.
class Refused : public Path {
 protected:
  void SetUp() override {
    Path::SetUp();
    grv::setErrorStream(&captured);
    target.setNodeValue(nodes[1], red);
    target.addObserver(&recorder);
  }
  void TearDown() override { grv::setErrorStream(nullptr); }
  void expectOneLineAndNoChange() {
    const std::string text = captured.str();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(target.getNodeValue(nodes[1]), red);
    EXPECT_EQ(target.getNodeValue(nodes[0]), target.getNodeDefaultValue());
  }
  std::ostringstream captured;
  grv::ColorProperty target{&graph, "target"};
  Recorder recorder;
};

TEST_F(Refused, CopyFromNothing) {
  target.copy(nullptr);
  expectOneLineAndNoChange();
}

TEST_F(Refused, CopyFromADoubleProperty) {
  grv::DoubleProperty numbers(&graph, "numbers");
  numbers.setNodeValue(nodes[0], 2.0);
  target.copy(&numbers);
  expectOneLineAndNoChange();
}

TEST_F(Refused, AssignmentFromASourceWithoutGraph) {
  grv::ColorProperty loose(nullptr, "loose");
  loose.setNodeValue(nodes[0], green);
  target = loose;
  expectOneLineAndNoChange();
}

TEST_F(Path, DoublePropertyReadsItsValuesAndDefaults) {
  grv::DoubleProperty measure(&graph, "measure");
  EXPECT_EQ(measure.getNodeValue(nodes[4]), 0.0);
  measure.setNodeValue(nodes[1], 2.5);
  measure.setNodeValue(nodes[3], -1.0);
  measure.setEdgeValue(edges[2], 7.0);
  EXPECT_EQ(measure.getNodeValue(nodes[1]), 2.5);
  EXPECT_EQ(measure.getNodeValue(nodes[2]), 0.0);
  EXPECT_EQ(measure.getNodeValue(nodes[3]), -1.0);
  EXPECT_EQ(measure.getEdgeValue(edges[2]), 7.0);
  EXPECT_EQ(measure.getEdgeValue(edges[0]), 0.0);
  // Far apart, the values move to the map and read the same.
  const node far(1000000);
  measure.setNodeValue(far, 4.0);
  EXPECT_EQ(measure.getNodeValue(far), 4.0);
  EXPECT_EQ(measure.getNodeValue(nodes[1]), 2.5);
  EXPECT_EQ(measure.getNodeValue(node(500000)), 0.0);
}

// Edges made in one call are those of one addEdge per pair; a pair naming no node of the graph
// adds none of them; on a subgraph they are made in the root too.
TEST(GraphEdges, AddedTogetherAsOneByOne) {
  grv::Graph together;
  grv::Graph single;
  together.addNodes(4);
  single.addNodes(4);
  single.addEdge(node(3), node(3));
  together.addEdge(node(3), node(3));
  const std::vector<std::pair<node, node>> ends = {
      {node(0), node(1)}, {node(2), node(0)}, {node(1), node(1)}};
  together.addEdges(ends);
  for (const auto& [source, target] : ends) single.addEdge(source, target);
  ASSERT_EQ(together.getEdgeVector(), single.getEdgeVector());
  for (const edge e : single.getEdgeVector()) EXPECT_EQ(together.ends(e), single.ends(e));

  EXPECT_THROW(together.addEdges({{node(0), node(2)}, {node(0), node(4)}}), std::invalid_argument);
  EXPECT_EQ(together.numberOfEdges(), 4u);

  grv::Graph* sub = together.addSubGraph("sub");
  sub->addNode(node(2));
  sub->addNode(node(3));
  sub->addEdges({{node(2), node(3)}});
  EXPECT_EQ(sub->getEdgeVector(), std::vector<edge>{edge(4)});
  EXPECT_EQ(together.target(edge(4)), node(3));
  EXPECT_EQ(together.numberOfEdges(), 5u);
}

TEST(GetProperty, FindsMakesAndRefuses) {
  grv::Graph root;
  grv::Graph* sub = root.addSubGraph("sub");

  // Made when absent, attached to the graph that asked, found again afterwards.
  grv::DoubleProperty* metric = root.getProperty<grv::DoubleProperty>("viewMetric");
  ASSERT_NE(metric, nullptr);
  EXPECT_EQ(metric->getGraph(), &root);
  EXPECT_EQ(metric->getName(), "viewMetric");
  EXPECT_EQ(root.findProperty("viewMetric"), metric);
  EXPECT_EQ(root.getProperty<grv::DoubleProperty>("viewMetric"), metric);

  // Inherited: the subgraph finds the parent's property and makes none of its own.
  EXPECT_EQ(sub->getProperty<grv::DoubleProperty>("viewMetric"), metric);
  EXPECT_FALSE(sub->hasLocalProperty("viewMetric"));

  grv::ColorProperty* colors = sub->getProperty<grv::ColorProperty>("viewColor");
  ASSERT_NE(colors, nullptr);
  EXPECT_TRUE(sub->hasLocalProperty("viewColor"));
  EXPECT_FALSE(root.hasProperty("viewColor"));

  // Refused: a name held by another kind gives null and creates nothing, here or inherited.
  EXPECT_EQ(root.getProperty<grv::ColorProperty>("viewMetric"), nullptr);
  EXPECT_EQ(sub->getProperty<grv::ColorProperty>("viewMetric"), nullptr);
  EXPECT_EQ(sub->getProperty<grv::DoubleProperty>("viewColor"), nullptr);
  EXPECT_EQ(root.getLocalProperties(), std::vector<std::string>{"viewMetric"});
  EXPECT_EQ(sub->getLocalProperties(), std::vector<std::string>{"viewColor"});
  EXPECT_EQ(root.findProperty("viewMetric"), metric);
  EXPECT_EQ(sub->findProperty("viewColor"), colors);
}

}  // namespace
