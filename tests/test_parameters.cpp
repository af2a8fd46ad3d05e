// The plug-in's parameter declarations and the framework's parameter list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/ParameterDescriptionList.h>

#include "PluginFixture.h"

namespace {

using Parameters = LoadedPlugin;

// The algorithm is created from a null argument, so its declarations must be in place without a
// graph or data set.
TEST_F(Parameters, AFreshObjectDeclaresItsFourInputs) {
  std::unique_ptr<grv::ColorAlgorithm> algorithm = createAlgorithm(nullptr);
  ASSERT_NE(algorithm, nullptr);
  const std::vector<grv::ParameterDescription>& declared =
      algorithm->getParameters().getParameters();
  // The two property rows spell out the mangled type names, where the number is the length of the
  // class name that follows: 14 for DoubleProperty, 13 for ColorProperty. A data set entry is
  // matched by this text, so renaming a class or its namespace shows up here.
  const struct {
    const char* name;
    std::string type;
    const char* help;
    const char* defaultValue;
  } expected[] = {
      {"metric", "N3grv14DoublePropertyE", "Entry values to apply coloring on", "viewMetric"},
      {"colors", "N3grv13ColorPropertyE", "Graph original colors", "viewColor"},
      {"nodes", typeid(bool).name(), "Apply coloration on nodes", "true"},
      {"edges", typeid(bool).name(), "Apply coloration on edges", "false"},
  };
  // This has to stop the test on a mismatch, because the loop below indexes four entries without
  // checking again.
  ASSERT_EQ(declared.size(), 4u);
  EXPECT_EQ(expected[2].type, "b");

  // The same declarations made here go through the same documentation generator, so the stored
  // help must be exactly the generated HTML, not the plain text.
  grv::ParameterDescriptionList reference;
  reference.add<grv::DoubleProperty>("metric", expected[0].help, "viewMetric", true, grv::IN_PARAM);
  reference.add<grv::ColorProperty>("colors", expected[1].help, "viewColor", true, grv::IN_PARAM);
  reference.add<bool>("nodes", expected[2].help, "true", true, grv::IN_PARAM);
  reference.add<bool>("edges", expected[3].help, "false", true, grv::IN_PARAM);

  // One index walks the declared, expected and reference lists together, so the order of
  // declaration is checked as well as the content.
  for (unsigned int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    const grv::ParameterDescription& parameter = declared[i];
    EXPECT_EQ(parameter.getName(), expected[i].name);
    EXPECT_EQ(parameter.getTypeName(), expected[i].type);
    EXPECT_EQ(parameter.getDefaultValue(), expected[i].defaultValue);
    EXPECT_TRUE(parameter.isMandatory());
    EXPECT_EQ(parameter.getDirection(), grv::IN_PARAM);
    EXPECT_EQ(parameter.getHelp(), reference.getParameters()[i].getHelp());
    EXPECT_NE(parameter.getHelp(), expected[i].help);
    // A plain search works because none of the four help texts holds a character that the
    // generator escapes.
    EXPECT_NE(parameter.getHelp().find(expected[i].help), std::string::npos);
  }
  EXPECT_TRUE(algorithm->dependencies().empty());
  EXPECT_TRUE(algorithm->inputRequired());
}

// The second declaration differs from the first in type, help, default, mandatory flag and
// direction, so a partial overwrite would show in one of the checks. The first leaves its
// direction out, which also pins IN_PARAM as the default.
TEST(ParameterList, FirstDeclarationWinsAndNamesAreCaseSensitive) {
  grv::ParameterDescriptionList list;
  list.add<bool>("nodes", "first", "true", true);
  list.add<double>("nodes", "second", "1.5", false, grv::OUT_PARAM);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.getParameters()[0].getTypeName(), typeid(bool).name());
  EXPECT_EQ(list.getDefaultValue("nodes"), "true");
  EXPECT_TRUE(list.isMandatory("nodes"));
  EXPECT_EQ(list.getParameters()[0].getDirection(), grv::IN_PARAM);

  list.add<bool>("Nodes", "other", "false");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.getParameters()[1].getName(), "Nodes");
}

TEST(ParameterList, DocumentationEscapesEveryText) {
  grv::ParameterDescriptionList list;
  // The name, help, default and last text each carry characters special to HTML, so a field that
  // skips escaping is caught by its own search string.
  list.add<std::string>("a<b>", "x & \"y\" 'z'", "<none>", false, grv::INOUT_PARAM, "<i>any</i>");
  const std::string& help = list.getParameters()[0].getHelp();
  for (const char* escaped : {"a&lt;b&gt;", "x &amp; &quot;y&quot; &#39;z&#39;", "&lt;none&gt;",
                              "&lt;i&gt;any&lt;/i&gt;"})
    EXPECT_NE(help.find(escaped), std::string::npos) << escaped << " in " << help;
  // The search covers the whole generated help, so the generator's own markup may not contain
  // these strings either.
  for (const char* raw : {"<b>", "<none>", "<i>", "\"y\""})
    EXPECT_EQ(help.find(raw), std::string::npos) << raw << " in " << help;
}

TEST_F(Parameters, DefaultDataSetForAGraph) {
  std::unique_ptr<grv::ColorAlgorithm> algorithm = createAlgorithm(nullptr);
  ASSERT_NE(algorithm, nullptr);
  grv::Graph graph;
  // The lookup makes the property when it is absent, which is what lets the default name
  // "viewMetric" resolve below.
  auto* metric = graph.getProperty<grv::DoubleProperty>("viewMetric");
  // A property of the wrong kind under a default name is left out, not stored as the wrong type.
  graph.getProperty<grv::DoubleProperty>("viewColor");

  grv::DataSet dataSet;
  algorithm->getParameters().buildDefaultDataSet(dataSet, &graph);
  grv::DoubleProperty* foundMetric = nullptr;
  // Both start as the opposite of the declared default, so a read that leaves them untouched
  // fails.
  bool nodes = false, edges = true;
  EXPECT_TRUE(dataSet.get("metric", foundMetric));
  EXPECT_EQ(foundMetric, metric);
  EXPECT_FALSE(dataSet.exist("colors"));
  EXPECT_TRUE(dataSet.get("nodes", nodes));
  EXPECT_TRUE(nodes);
  EXPECT_TRUE(dataSet.get("edges", edges));
  EXPECT_FALSE(edges);

  // Entries already present are kept.
  grv::DataSet chosen;
  chosen.set("nodes", false);
  algorithm->getParameters().buildDefaultDataSet(chosen, &graph);
  // The variable still holds true from the first data set, so false can only come from the entry
  // set here.
  EXPECT_TRUE(chosen.get("nodes", nodes));
  EXPECT_FALSE(nodes);
}

}  // namespace
