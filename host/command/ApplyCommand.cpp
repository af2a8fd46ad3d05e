#include "ApplyCommand.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <typeinfo>

#include <CLI/CLI.hpp>

#include <grivane/ColorAlgorithm.h>
#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/ParameterText.h>
#include <grivane/Plugin.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>
#include <grivane/PluginProgress.h>
#include <grivane/PropertyTypes.h>
#include <grivane/RandomGenerator.h>

#include "command/FileFormat.h"
#include "command/Locations.h"
#include "document/Legend.h"
#include "document/Measures.h"
#include "files/AtomicOutputFile.h"
#include "graphml/GraphMLWriter.h"
#include "graphviz/DotWriter.h"
#include "graphviz/Renderer.h"

namespace grvhost {

namespace {

struct CommandFailure {
  std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw CommandFailure{message}; }

std::string joined(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

template <typename PROPERTY>
std::vector<std::string> propertyNames(const grv::Graph& graph) {
  std::vector<std::string> names;
  for (const std::string& name : graph.getProperties())
    if (dynamic_cast<PROPERTY*>(graph.findProperty(name)) != nullptr) names.push_back(name);
  return names;
}

const char* kindName(AttributeKind kind) {
  switch (kind) {
    case AttributeKind::Number:
      return "numbers";
    case AttributeKind::Colour:
      return "colours";
    case AttributeKind::Text:
      break;
  }
  return "text";
}

// Puts one --param NAME=VALUE into the data set, in the type the plug-in declared.
void applyParameter(const std::string& assignment, const grv::Plugin& plugin, grv::Graph& graph,
                    grv::DataSet& dataSet) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    fail("--param " + assignment + ": expected NAME=VALUE");
  const std::string name = assignment.substr(0, equals);
  const std::string value = assignment.substr(equals + 1);
  const grv::ParameterDescription* declared = nullptr;
  std::vector<std::string> allowed;
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters()) {
    allowed.push_back(parameter.getName());
    if (parameter.getName() == name && declared == nullptr) declared = &parameter;
  }
  if (declared == nullptr)
    fail("--param " + assignment + ": " + plugin.name() + " has no parameter \"" + name +
         "\"; its parameters: " + joined(allowed));
  const grv::ParameterTextResult result =
      grv::setParameterFromText(dataSet, name, declared->getTypeName(), value, &graph);
  if (!result.stored()) fail("--param " + assignment + ": " + result.message);
}

// Every measure parameter must name an existing numeric property: without one the plug-in would
// colour a measure of zeros made up for the occasion.
void requireMeasures(const grv::Plugin& plugin, const grv::Graph& graph,
                     const grv::DataSet& dataSet) {
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters()) {
    if (parameter.getTypeName() != typeid(grv::DoubleProperty).name()) continue;
    if (dataSet.exist(parameter.getName())) continue;
    fail("parameter \"" + parameter.getName() + "\": the graph has no numeric property \"" +
         parameter.getDefaultValue() + "\"; give --measure degree|indegree|outdegree or --param " +
         parameter.getName() + "=PROPERTY (numeric properties: " +
         joined(propertyNames<grv::DoubleProperty>(graph)) + ")");
  }
}

template <typename T>
T dataSetValue(const grv::DataSet& dataSet, const char* name, T fallback) {
  if (dataSet.exist(name)) dataSet.get(name, fallback);
  return fallback;
}

void computeMeasure(GraphDocument& document, const std::string& measure) {
  DegreeKind kind = DegreeKind::All;
  if (measure == "indegree")
    kind = DegreeKind::In;
  else if (measure == "outdegree")
    kind = DegreeKind::Out;
  else if (measure != "degree")
    fail("--measure " + measure + ": expected degree, indegree or outdegree");
  if (kind != DegreeKind::All && !document.directed)
    fail("--measure " + measure + ": the graph is undirected; use --measure degree");
  const std::string name = "viewMetric";
  const std::optional<AttributeKind> existing = document.attributeKind(name);
  if (existing && *existing != AttributeKind::Number)
    fail("--measure " + measure + ": the graph's attribute \"" + name + "\" holds " +
         kindName(*existing) + ", not numbers");
  auto* target = document.graph().getLocalProperty<grv::DoubleProperty>(name);
  if (target == nullptr)
    fail("--measure " + measure + ": the graph's property \"" + name + "\" is not numeric");
  computeDegree(document.graph(), kind, *target);
  document.markComputed(Domain::Node, name, AttributeKind::Number);
  document.markComputed(Domain::Edge, name, AttributeKind::Number);
}

// Marks what the run wrote into the result: every element of a coloured kind, and for the
// other kind the elements that had a value in the colour source it was copied from.
void recordResult(GraphDocument& document, const std::string& resultName,
                  const std::string& sourceName, Domain domain, bool coloured) {
  if (coloured) {
    document.markComputed(domain, resultName, AttributeKind::Colour);
    return;
  }
  if (document.findColumn(domain, resultName) == nullptr &&
      document.findColumn(domain, sourceName) == nullptr)
    return;
  document.column(domain, resultName, AttributeKind::Colour).kind = AttributeKind::Colour;
  document.copyPresence(domain, sourceName, resultName);
}

void writeOutput(const std::string& path, FileFormat format, const GraphDocument& document,
                 const ResultStyle& style, const std::vector<LegendRow>& legend,
                 const std::string& measureName, const PictureOptions& picture) {
  AtomicOutputFile file;
  std::string error;
  if (!file.open(path, error)) fail(error);
  bool written = false;
  switch (format) {
    case FileFormat::GraphML:
      written = writeGraphML(document, file.stream(), error);
      break;
    case FileFormat::Dot:
      written = writeDot(document, &style, file.stream(), error);
      break;
    case FileFormat::Svg:
      written =
          renderPicture(document, style, legend, measureName, "svg", picture, file.stream(), error);
      break;
    case FileFormat::Png:
      written =
          renderPicture(document, style, legend, measureName, "png", picture, file.stream(), error);
      break;
    case FileFormat::Unknown:
      break;
  }
  if (!written) fail(path + ": " + error);
  if (!file.commit(error)) fail(error);
}

void writeLegend(const std::string& destination, const std::vector<LegendRow>& legend) {
  std::string error;
  if (destination == "-") {
    if (!writeLegendCsv(legend, stdout, error)) fail("standard output: " + error);
    return;
  }
  AtomicOutputFile file;
  if (!file.open(destination, error)) fail(error);
  if (!writeLegendCsv(legend, file.stream(), error)) fail(destination + ": " + error);
  if (!file.commit(error)) fail(error);
}

void countSubgraphs(const std::vector<DotSubgraph>& subgraphs, std::size_t& all,
                    std::size_t& clusters) {
  for (const DotSubgraph& subgraph : subgraphs) {
    ++all;
    if (subgraph.name.compare(0, 7, "cluster") == 0) ++clusters;
    countSubgraphs(subgraph.subgraphs, all, clusters);
  }
}

// GraphML has no place for DOT's subgraphs: say so once, in one line, when they are dropped.
void warnOfDroppedSubgraphs(const std::string& input, const GraphDocument& document) {
  std::size_t all = 0;
  std::size_t clusters = 0;
  countSubgraphs(document.dot.subgraphs, all, clusters);
  if (all == 0) return;
  std::fprintf(stderr,
               "grivane: warning: %s: GraphML has no place for subgraphs: %zu subgraph%s (%zu "
               "of them cluster%s) and their attributes are left out; their nodes and edges "
               "are written\n",
               input.c_str(), all, all == 1 ? "" : "s", clusters, clusters == 1 ? "" : "s");
}

int apply(const ApplyOptions& request) {
  const FileFormat outputFormat =
      request.output.empty() ? FileFormat::GraphML : formatOfPath(request.output);
  if (outputFormat == FileFormat::Unknown)
    fail(request.output + ": unknown output format; expected .graphml, .dot, .gv, .svg or .png");
  const grv::Plugin* information = grv::PluginLister::pluginInformation(request.pluginName);
  if (information == nullptr)
    fail("no plug-in named \"" + request.pluginName +
         "\"; loaded plug-ins: " + joined(grv::PluginLister::availablePlugins()));

  const std::string input = request.input.empty() ? bundledExample() : request.input;
  GraphDocument document;
  std::string error;
  if (!readGraphFile(input, document, error, request.limits)) fail(error);
  for (const std::string& warning : document.warnings)
    std::fprintf(stderr, "grivane: warning: %s: %s\n", input.c_str(), warning.c_str());
  grv::Graph& graph = document.graph();

  if (outputFormat == FileFormat::GraphML && request.legend != "-")
    warnOfDroppedSubgraphs(input, document);
  if (request.seed) grv::RandomGenerator::pinSeed(*request.seed);
  if (!request.measure.empty()) computeMeasure(document, request.measure);

  const std::optional<AttributeKind> resultKind = document.attributeKind(request.resultName);
  if (resultKind && *resultKind != AttributeKind::Colour)
    fail("--result " + request.resultName + ": the graph's attribute \"" + request.resultName +
         "\" holds " + kindName(*resultKind) + ", not colours");
  grv::ColorProperty* result = graph.getProperty<grv::ColorProperty>(request.resultName);
  if (result == nullptr)
    fail("--result " + request.resultName + ": the graph's property \"" + request.resultName +
         "\" is not a colour property");

  grv::DataSet dataSet;
  grv::SimplePluginProgress progress;
  grv::AlgorithmContext context(&graph, &dataSet, &progress);
  const std::unique_ptr<grv::ColorAlgorithm> algorithm =
      grv::PluginLister::create<grv::ColorAlgorithm>(request.pluginName, &context);
  if (algorithm == nullptr)
    fail("\"" + request.pluginName + "\" is a plug-in of the category \"" +
         information->category() + "\"; apply runs colouring plug-ins only");

  algorithm->getParameters().buildDefaultDataSet(dataSet, &graph);
  for (const std::string& assignment : request.parameters)
    applyParameter(assignment, *algorithm, graph, dataSet);
  requireMeasures(*algorithm, graph, dataSet);

  algorithm->graph = &graph;
  algorithm->dataSet = &dataSet;
  algorithm->pluginProgress = &progress;
  algorithm->result = result;
  std::string refusal;
  if (!algorithm->check(refusal))
    fail(request.pluginName + " does not accept " + input +
         (refusal.empty() ? std::string() : ": " + refusal));
  if (!algorithm->run()) fail(request.pluginName + " failed on " + input);

  const bool onNodes = dataSetValue(dataSet, "nodes", true);
  const bool onEdges = dataSetValue(dataSet, "edges", false);
  grv::ColorProperty* source = dataSetValue<grv::ColorProperty*>(dataSet, "colors", nullptr);
  const std::string sourceName = source != nullptr ? source->getName() : std::string();
  recordResult(document, request.resultName, sourceName, Domain::Node, onNodes);
  recordResult(document, request.resultName, sourceName, Domain::Edge, onEdges);

  grv::DoubleProperty* metric = dataSetValue<grv::DoubleProperty*>(dataSet, "metric", nullptr);
  std::vector<LegendRow> legend;
  if (metric != nullptr) legend = buildLegend(graph, *metric, *result, onNodes, onEdges);
  const std::string measureName = metric != nullptr ? metric->getName() : std::string();
  const ResultStyle style{request.resultName, onNodes, onEdges};

  if (!request.output.empty()) {
    const PictureOptions picture{input, request.layout, request.allowLocalFiles};
    writeOutput(request.output, outputFormat, document, style, legend, measureName, picture);
  } else if (request.legend != "-") {
    // Standard output carries one thing: the legend when it goes there, else the graph.
    if (!writeGraphML(document, stdout, error)) fail("standard output: " + error);
  }
  if (!request.legend.empty()) writeLegend(request.legend, legend);
  return 0;
}

}  // namespace

int runApply(const ApplyOptions& request) {
  try {
    return apply(request);
  } catch (const CommandFailure& failure) {
    std::fprintf(stderr, "grivane: %s\n", failure.message.c_str());
    return 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "grivane: %s\n", failure.what());
    return 1;
  }
}

void addApplyCommand(CLI::App& parent, std::function<int()>& run) {
  CLI::App* apply = parent.add_subcommand("apply", "colour a graph file with a plug-in");
  auto options = std::make_shared<ApplyOptions>();
  auto seed = std::make_shared<unsigned int>(0);
  apply->add_option("NAME", options->pluginName, "plug-in name")->required();
  apply->add_option("INPUT", options->input,
                    "GraphML (.graphml) or DOT (.dot, .gv) file; the bundled example if omitted");
  apply->add_option("-o,--output", options->output,
                    "output file: .graphml, .dot, .gv, .svg or .png; GraphML on standard output "
                    "if omitted");
  apply->add_option("--param", options->parameters, "a parameter as NAME=VALUE")
      ->allow_extra_args(false);
  apply
      ->add_option("--measure", options->measure,
                   "compute this measure into \"viewMetric\" before the run")
      ->check(CLI::IsMember({"degree", "indegree", "outdegree"}));
  apply->add_option("--result", options->resultName, "name of the result colour property")
      ->capture_default_str();
  CLI::Option* seedOption =
      apply->add_option("--seed", *seed, "pin the random generator, for repeatable colours");
  apply->add_option("--legend", options->legend,
                    "write the legend as CSV to this file, or to standard output with -");
  apply
      ->add_option("--layout", options->layout,
                   "Graphviz layout engine for pictures; chosen by the graph's size if omitted")
      ->check(CLI::IsMember(layoutEngines()));
  apply->add_flag("--allow-local-files", options->allowLocalFiles,
                  "let pictures draw the files that image=, shapefile= and <IMG> name, from the "
                  "input file's directory only");
  apply
      ->add_option("--max-value-bytes", options->limits.maxValueBytes,
                   "refuse inputs with a value or name longer than this; 0: no limit")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  apply
      ->add_option("--max-depth", options->limits.maxDepth,
                   "refuse inputs nested deeper than this; 0: no limit")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  apply->callback([options, seed, seedOption, &run] {
    if (seedOption->count() > 0) options->seed = *seed;
    run = [options] { return runApply(*options); };
  });
}

}  // namespace grvhost
