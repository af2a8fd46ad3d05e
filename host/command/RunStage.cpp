#include "command/RunStage.h"

#include <cstdio>
#include <memory>
#include <typeinfo>

#include <grivane/ColorAlgorithm.h>
#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/ParameterText.h>
#include <grivane/Plugin.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>
#include <grivane/PluginProgress.h>
#include <grivane/RandomGenerator.h>

#include "command/CommandFailure.h"
#include "command/ResultRecorder.h"
#include "measures/Categories.h"
#include "measures/MeasureTable.h"

namespace grvhost {

namespace {

std::vector<std::string> columnNames(const GraphDocument& document, Domain domain,
                                     AttributeKind kind, const char* declaredType = nullptr) {
  std::vector<std::string> names;
  for (const AttributeColumn& column : document.columns(domain))
    if (column.kind == kind &&
        (declaredType == nullptr || column.graphml.declaredType == declaredType))
      names.push_back(column.name);
  return names;
}

// The attributes a measure may name, by what they hold and where, for a message.
std::string measureAttributes(const GraphDocument& document) {
  std::vector<std::string> edgesOnly;
  for (const std::string& name : columnNames(document, Domain::Edge, AttributeKind::Number))
    if (document.findColumn(Domain::Node, name) == nullptr) edgesOnly.push_back(name);
  std::vector<std::string> text;
  std::vector<std::string> booleans;
  for (const std::string& name : document.attributeNames(AttributeKind::Text)) {
    const AttributeColumn* column = document.findColumn(Domain::Node, name);
    if (column == nullptr) column = document.findColumn(Domain::Edge, name);
    (column->graphml.declaredType == "boolean" ? booleans : text).push_back(name);
  }
  return "numeric attributes of nodes: " +
         joined(columnNames(document, Domain::Node, AttributeKind::Number)) +
         "; numeric attributes of edges only: " + joined(edgesOnly) +
         "; text attributes: " + joined(text) + "; boolean attributes: " + joined(booleans);
}

// A new numeric property of the graph, for values the command makes and writes nowhere.
grv::DoubleProperty& workingProperty(grv::Graph& graph, const std::string& purpose) {
  std::string name = "grivane " + purpose;
  while (graph.hasProperty(name)) name += "'";
  return *graph.getLocalProperty<grv::DoubleProperty>(name);
}

// Puts one --param NAME=VALUE into the data set, in the type the plug-in declared. A measure
// parameter given a text or boolean attribute gets that attribute's categories as ordinals.
void applyParameter(const std::string& assignment, const grv::Plugin& plugin,
                    GraphDocument& document, grv::DataSet& dataSet, MeasureMeaning& meaning) {
  grv::Graph& graph = document.graph();
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    usage("--param " + assignment + ": expected NAME=VALUE");
  const std::string name = assignment.substr(0, equals);
  const std::string value = assignment.substr(equals + 1);
  const grv::ParameterDescription* declared = nullptr;
  std::vector<std::string> allowed;
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters()) {
    allowed.push_back(parameter.getName());
    if (parameter.getName() == name && declared == nullptr) declared = &parameter;
  }
  if (declared == nullptr)
    usage("--param " + assignment + ": " + plugin.name() + " has no parameter \"" + name +
          "\"; its parameters: " + joined(allowed));
  if (declared->getTypeName() == typeid(grv::DoubleProperty).name() &&
      dynamic_cast<grv::DoubleProperty*>(graph.findProperty(value)) == nullptr) {
    if (!hasCategories(document, value))
      fail("--param " + assignment + ": the graph has no numeric, text or boolean attribute \"" +
           value + "\"; " + measureAttributes(document));
    grv::DoubleProperty& ordinals = workingProperty(graph, "categories");
    meaning.labels = ValueLabels();
    makeCategories(document, value, ordinals, meaning.labels);
    meaning.categories = value;
    dataSet.set(name, &ordinals);
    return;
  }
  const grv::ParameterTextResult result =
      grv::setParameterFromText(dataSet, name, declared->getTypeName(), value, &graph);
  if (!result.stored()) {
    // A value of the wrong form is the command line's fault; a property the graph lacks, the
    // input's.
    if (result.status != grv::ParameterTextStatus::NoSuchProperty)
      usage("--param " + assignment + ": " + result.message);
    fail("--param " + assignment + ": " + result.message);
  }
}

// Every measure parameter must name an existing numeric property: without one the plug-in would
// colour a measure of zeros made up for the occasion.
void requireMeasures(const grv::Plugin& plugin, const GraphDocument& document,
                     const grv::DataSet& dataSet) {
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters()) {
    if (parameter.getTypeName() != typeid(grv::DoubleProperty).name()) continue;
    if (dataSet.exist(parameter.getName())) continue;
    fail("parameter \"" + parameter.getName() + "\": the graph has no numeric property \"" +
         parameter.getDefaultValue() + "\"; give --measure NAME (" + measureNames() +
         ") or --param " + parameter.getName() + "=ATTRIBUTE (" + measureAttributes(document) +
         ")");
  }
}

template <typename T>
T dataSetValue(const grv::DataSet& dataSet, const char* name, T fallback) {
  if (dataSet.exist(name)) dataSet.get(name, fallback);
  return fallback;
}

// The first input parameter of the plug-in whose declared type is T: the measure it colours by
// (a numeric property), or the colours it starts from (a colour property).
template <typename T>
const grv::ParameterDescription* inputOfType(const grv::Plugin& plugin) {
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters())
    if (parameter.getTypeName() == typeid(T).name() && parameter.isEditable()) return &parameter;
  return nullptr;
}

// Gives the plug-in's measure parameter the measure prepared for the run and returns it; null
// when the plug-in takes no measure.
grv::DoubleProperty* measureForRun(GraphDocument& document, const grv::Plugin& plugin,
                                   const RunRequest& request, bool onNodes, bool onEdges,
                                   grv::DataSet& dataSet, MeasureMeaning& meaning) {
  const grv::ParameterDescription* parameter = inputOfType<grv::DoubleProperty>(plugin);
  grv::DoubleProperty* measure =
      parameter != nullptr
          ? dataSetValue<grv::DoubleProperty*>(dataSet, parameter->getName().c_str(), nullptr)
          : nullptr;
  const bool computed = measure != nullptr && !request.computedMeasure.empty() &&
                        meaning.categories.empty() &&
                        measure->getName() == request.computedProperty;
  if (computed && onEdges && !findMeasure(request.computedMeasure)->givesEdges())
    fail("--measure " + request.computedMeasure +
         " gives the edges no value; colour the nodes alone, or choose " + measuresGivingEdges());
  const std::string weightedBy = request.computeMeasure ? request.computeMeasure(onEdges) : "";
  if (measure == nullptr) {
    if (request.bins)
      fail("--bins: " + request.pluginName + " takes no measure to make classes of");
    return nullptr;
  }
  const std::string attribute =
      !meaning.categories.empty() ? meaning.categories : measure->getName();
  meaning.title = !computed            ? attribute
                  : weightedBy.empty() ? request.computedMeasure
                                       : request.computedMeasure + " weighted by " + weightedBy;
  grv::DoubleProperty& prepared = workingProperty(document.graph(), "measure");
  std::vector<std::string> warnings;
  std::string error;
  const bool madeClasses = prepareMeasure(
      document, *measure,
      {computed ? std::string() : attribute, request.bins, request.binning, onNodes, onEdges},
      prepared, meaning, warnings, error);
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "grivane: warning: %s\n", warning.c_str());
  if (!madeClasses) fail(error);
  dataSet.set(parameter->getName(), &prepared);
  return &prepared;
}

// Whether the run says, through its output flag "gradient", that its colours follow a colour map.
bool madeGradient(const grv::Plugin& plugin, const grv::DataSet& dataSet) {
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters())
    if (parameter.getName() == "gradient" && parameter.getDirection() != grv::IN_PARAM &&
        parameter.getTypeName() == typeid(bool).name())
      return dataSetValue(dataSet, "gradient", false);
  return false;
}

// Whether the plug-in has a switch "dark" and the run turned it on.
bool madeForDark(const grv::Plugin& plugin, const grv::DataSet& dataSet) {
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters())
    if (parameter.getName() == "dark" && parameter.getTypeName() == typeid(bool).name())
      return dataSetValue(dataSet, "dark", false);
  return false;
}

// Calls into the plug-in: whatever it throws ends the run with one message naming the plug-in,
// its library and the input, and exit status 1.
[[noreturn]] void pluginFailed(const RunRequest& request, const std::string& reason) {
  fail(request.pluginName + " (" + grv::PluginLister::pluginLibrary(request.pluginName) +
       ") failed on " + request.inputName + ": " + reason);
}

template <typename CALL>
auto callPlugin(const RunRequest& request, CALL call) -> decltype(call()) {
  try {
    return call();
  } catch (const CommandFailure&) {
    throw;
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& thrown) {
    pluginFailed(request, thrown.what());
  } catch (...) {
    pluginFailed(request, "it threw something that is no std::exception");
  }
}

// --measure computes into the measure parameter: a --param naming that parameter as well would
// leave one of the two unused.
void refuseTwoMeasures(const grv::Plugin& plugin, const RunRequest& request) {
  const grv::ParameterDescription* measure = inputOfType<grv::DoubleProperty>(plugin);
  if (request.computedMeasure.empty() || measure == nullptr) return;
  for (const std::string& assignment : request.parameters)
    if (assignment.substr(0, assignment.find('=')) == measure->getName())
      usage("--measure " + request.computedMeasure + " and --param " + assignment +
            " both choose the measure to colour by; give one of them");
}

grv::ColorProperty& resultProperty(GraphDocument& document, const std::string& resultName) {
  const std::optional<AttributeKind> resultKind = document.attributeKind(resultName);
  if (resultKind && *resultKind != AttributeKind::Colour)
    fail("--result " + resultName + ": the graph's attribute \"" + resultName + "\" holds " +
         attributeKindName(*resultKind) + ", not colours");
  grv::ColorProperty* result = document.graph().getProperty<grv::ColorProperty>(resultName);
  if (result == nullptr)
    fail("--result " + resultName + ": the graph's property \"" + resultName +
         "\" is not a colour property");
  return *result;
}

}  // namespace

std::string measurePropertyOf(const std::string& pluginName) {
  const grv::Plugin* information = grv::PluginLister::pluginInformation(pluginName);
  const grv::ParameterDescription* parameter =
      information != nullptr ? inputOfType<grv::DoubleProperty>(*information) : nullptr;
  if (parameter == nullptr) usage("--measure: " + pluginName + " takes no measure");
  return parameter->getDefaultValue();
}

std::string measureParameterOf(const std::string& pluginName) {
  const grv::Plugin* information = grv::PluginLister::pluginInformation(pluginName);
  const grv::ParameterDescription* parameter =
      information != nullptr ? inputOfType<grv::DoubleProperty>(*information) : nullptr;
  return parameter != nullptr ? parameter->getName() : std::string();
}

RunResult runPlugin(GraphDocument& document, const RunRequest& request) {
  grv::Graph& graph = document.graph();
  grv::ColorProperty& result = resultProperty(document, request.resultName);
  if (request.seed) grv::RandomGenerator::pinSeed(*request.seed);

  grv::DataSet dataSet;
  grv::SimplePluginProgress progress;
  grv::AlgorithmContext context(&graph, &dataSet, &progress);
  const std::unique_ptr<grv::ColorAlgorithm> algorithm = callPlugin(request, [&] {
    return grv::PluginLister::create<grv::ColorAlgorithm>(request.pluginName, &context);
  });
  if (algorithm == nullptr)
    usage("\"" + request.pluginName + "\" is a plug-in of the category \"" +
          grv::PluginLister::pluginInformation(request.pluginName)->category() +
          "\"; apply runs colouring plug-ins only");

  algorithm->getParameters().buildDefaultDataSet(dataSet, &graph);
  refuseTwoMeasures(*algorithm, request);
  RunResult run;
  for (const std::string& assignment : request.parameters)
    applyParameter(assignment, *algorithm, document, dataSet, run.meaning);
  requireMeasures(*algorithm, document, dataSet);

  // The kinds the measure is prepared (and binned) for: those a plug-in's "nodes" and "edges"
  // switches ask for, the nodes alone for one without them. What is written afterwards is what
  // the run wrote, whatever it was asked.
  const bool forNodes = dataSetValue(dataSet, "nodes", true);
  const bool forEdges = dataSetValue(dataSet, "edges", false);
  const grv::DoubleProperty* metric =
      measureForRun(document, *algorithm, request, forNodes, forEdges, dataSet, run.meaning);

  algorithm->graph = &graph;
  algorithm->dataSet = &dataSet;
  algorithm->pluginProgress = &progress;
  algorithm->result = &result;
  std::string refusal;
  if (!callPlugin(request, [&] { return algorithm->check(refusal); }))
    fail(request.pluginName + " does not accept " + request.inputName +
         (refusal.empty() ? std::string() : ": " + refusal));
  const ResultRecorder recorder(result);
  if (!callPlugin(request, [&] { return algorithm->run(); }))
    fail(request.pluginName + " failed on " + request.inputName);
  recorder.record(document, request.resultName);
  run.onNodes = recorder.wrote(Domain::Node);
  run.onEdges = recorder.wrote(Domain::Edge);
  run.metricName = metric != nullptr ? metric->getName() : std::string();
  run.gradient = madeGradient(*algorithm, dataSet);
  run.dark = madeForDark(*algorithm, dataSet);
  return run;
}

}  // namespace grvhost
