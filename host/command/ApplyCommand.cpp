#include "ApplyCommand.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <typeinfo>

#include <sys/stat.h>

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
#include "command/ResultRecorder.h"
#include "command/UsageError.h"
#include "document/Legend.h"
#include "document/Measures.h"
#include "files/OutputTransaction.h"
#include "graphml/GraphMLWriter.h"
#include "graphviz/DotWriter.h"
#include "graphviz/Renderer.h"

namespace grvhost {

namespace {

struct CommandFailure {
  std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw CommandFailure{message}; }
// A value on the command line that the plug-in cannot take: exit status 2, as for the parser's.
[[noreturn]] void usage(const std::string& message) { throw UsageError(message); }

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
  const grv::ParameterTextResult result =
      grv::setParameterFromText(dataSet, name, declared->getTypeName(), value, &graph);
  if (!result.stored()) {
    if (result.status != grv::ParameterTextStatus::NoSuchProperty)
      usage("--param " + assignment + ": " + result.message);
    fail("--param " + assignment + ": " + result.message);
  }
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

// The first input parameter the plug-in declared of type PROPERTY, and the property the data set
// gives it: how the command finds a plug-in's measure, whatever the plug-in calls it.
template <typename PROPERTY>
PROPERTY* inputOfType(const grv::Plugin& plugin, const grv::DataSet& dataSet) {
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters()) {
    if (parameter.getTypeName() != typeid(PROPERTY).name()) continue;
    if (parameter.getDirection() == grv::OUT_PARAM) continue;
    PROPERTY* property = nullptr;
    if (dataSet.exist(parameter.getName())) dataSet.get(parameter.getName(), property);
    return property;
  }
  return nullptr;
}

void computeMeasure(GraphDocument& document, const std::string& measure) {
  DegreeKind kind = DegreeKind::All;
  if (measure == "indegree")
    kind = DegreeKind::In;
  else if (measure == "outdegree")
    kind = DegreeKind::Out;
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

bool writeGraph(FileFormat format, const GraphDocument& document, const ResultStyle& style,
                const std::vector<LegendRow>& legend, const std::string& measureName,
                std::FILE* stream, std::string& error) {
  switch (format) {
    case FileFormat::GraphML:
      return writeGraphML(document, stream, error);
    case FileFormat::Dot:
      return writeDot(document, &style, stream, error);
    case FileFormat::Svg:
      return renderPicture(document, style, legend, measureName, "svg", stream, error);
    case FileFormat::Png:
      return renderPicture(document, style, legend, measureName, "png", stream, error);
    case FileFormat::Unknown:
      break;
  }
  error = "unknown output format";
  return false;
}

// The output's format by its extension; a device, a FIFO or a descriptor file named without one
// (/dev/stdout, a named pipe) gets GraphML, as standard output does.
FileFormat outputFormatOf(const std::string& path) {
  const FileFormat format = formatOfPath(path);
  struct stat status {};
  const std::size_t slash = path.find_last_of('/');
  const bool hasExtension =
      path.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos;
  const bool systemDescriptor = path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
  if (format == FileFormat::Unknown && !hasExtension && stat(path.c_str(), &status) == 0 &&
      (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || systemDescriptor))
    return FileFormat::GraphML;
  return format;
}

std::string shownName(const std::string& path) {
  return path == "-" ? std::string("standard output") : path;
}

int apply(const ApplyOptions& request) {
  const FileFormat outputFormat =
      request.output.empty() ? FileFormat::GraphML : outputFormatOf(request.output);
  const grv::Plugin* information = grv::PluginLister::pluginInformation(request.pluginName);
  if (information == nullptr)
    usage("no plug-in named \"" + request.pluginName +
          "\"; loaded plug-ins: " + joined(grv::PluginLister::availablePlugins()));

  // Every output is checked, and its temporary file made, before the input is read: a run that
  // could not be written costs nothing, and no output is replaced unless all can be.
  // Standard output carries one thing: the legend when it goes there, else the graph.
  OutputTransaction outputs;
  const bool graphToStandardOutput = request.output.empty();
  const std::string graphPath = graphToStandardOutput ? "-" : request.output;
  std::optional<std::size_t> graphOutput;
  if (!graphToStandardOutput || request.legend != "-") graphOutput = outputs.add(graphPath, "-o");
  std::optional<std::size_t> legendOutput;
  if (!request.legend.empty()) legendOutput = outputs.add(request.legend, "--legend");
  std::string error;
  if (!outputs.open(error)) fail(error);

  const std::string input = request.input.empty() ? bundledExample() : request.input;
  GraphDocument document;
  if (!readGraphFile(input, document, error)) fail(error);
  for (const std::string& warning : document.warnings)
    std::fprintf(stderr, "grivane: warning: %s: %s\n", input.c_str(), warning.c_str());
  grv::Graph& graph = document.graph();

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
    usage("\"" + request.pluginName + "\" is a plug-in of the category \"" +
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
  {
    const ResultRecorder recorder(*result);
    if (!algorithm->run()) fail(request.pluginName + " failed on " + input);
    recorder.record(document, request.resultName);
    const bool onNodes = recorder.wrote(Domain::Node);
    const bool onEdges = recorder.wrote(Domain::Edge);

    grv::DoubleProperty* metric = inputOfType<grv::DoubleProperty>(*algorithm, dataSet);
    std::vector<LegendRow> legend;
    if (metric != nullptr) legend = buildLegend(graph, *metric, *result, onNodes, onEdges);
    const std::string measureName = metric != nullptr ? metric->getName() : std::string();
    const ResultStyle style{request.resultName, onNodes, onEdges};

    if (graphOutput && !writeGraph(outputFormat, document, style, legend, measureName,
                                   outputs.stream(*graphOutput), error))
      fail(shownName(graphPath) + ": " + error);
    if (legendOutput && !writeLegendCsv(legend, outputs.stream(*legendOutput), error))
      fail(shownName(request.legend) + ": " + error);
  }
  if (!outputs.commit(error)) fail(error);
  return 0;
}

}  // namespace

int runApply(const ApplyOptions& request) {
  try {
    return apply(request);
  } catch (const CommandFailure& failure) {
    std::fprintf(stderr, "grivane: %s\n", failure.message.c_str());
    return 1;
  } catch (const UsageError& failure) {
    std::fprintf(stderr, "grivane: %s\n", failure.what());
    return 2;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "grivane: %s\n", failure.what());
    return 1;
  }
}

void addApplyCommand(CLI::App& parent, std::function<int()>& run) {
  CLI::App* apply = parent.add_subcommand("apply", "colour a graph file with a plug-in");
  auto options = std::make_shared<ApplyOptions>();
  // Taken as text and read here, so that a bad value gets the command's own message.
  auto seedText = std::make_shared<std::string>();
  apply->add_option("NAME", options->pluginName, "plug-in name")->required();
  apply->add_option("INPUT", options->input,
                    "GraphML (.graphml) or DOT (.dot, .gv) file; the bundled example if omitted");
  CLI::Option* outputOption = apply->add_option(
      "-o,--output", options->output,
      "output file: .graphml, .dot, .gv, .svg or .png; GraphML on standard output if omitted");
  apply->add_option("--param", options->parameters, "a parameter as NAME=VALUE")
      ->allow_extra_args(false);
  apply->add_option("--measure", options->measure,
                    "compute this measure into \"viewMetric\" before the run: degree, indegree "
                    "or outdegree");
  apply->add_option("--result", options->resultName, "name of the result colour property")
      ->capture_default_str();
  CLI::Option* seedOption = apply->add_option(
      "--seed", *seedText, "pin the random generator, for repeatable colours (0 to 4294967295)");
  apply->add_option("--legend", options->legend,
                    "write the legend as CSV to this file, or to standard output with -");
  apply->callback([apply, options, seedText, seedOption, outputOption, &run] {
    refuseEmptyValues(*apply);
    if (seedOption->count() > 0) options->seed = parseUnsigned("--seed", *seedText);
    const std::string& measure = options->measure;
    if (!measure.empty() && measure != "degree" && measure != "indegree" && measure != "outdegree")
      throw UsageError("--measure " + measure + ": expected degree, indegree or outdegree");
    if (outputOption->count() > 0 && outputFormatOf(options->output) == FileFormat::Unknown)
      throw UsageError("-o " + options->output +
                       ": unknown output format; expected .graphml, .dot, .gv, .svg or .png");
    for (const std::string& assignment : options->parameters)
      if (assignment.find('=') == std::string::npos || assignment.front() == '=')
        throw UsageError("--param " + assignment + ": expected NAME=VALUE");
    run = [options] { return runApply(*options); };
  });
}

}  // namespace grvhost
