#include "ApplyCommand.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <tuple>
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
#include "document/Binning.h"
#include "document/Categories.h"
#include "document/GraphMeasures.h"
#include "document/Legend.h"
#include "document/ValueLabels.h"
#include "files/OutputTransaction.h"
#include "files/Progress.h"
#include "graphml/GraphMLWriter.h"
#include "graphviz/DotWriter.h"
#include "graphviz/Renderer.h"
#include "html/HtmlView.h"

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

// What the command made of the measure before the run: the name the legend is titled by, and
// the labels of the values it made (categories, classes).
struct MeasureMeaning {
  std::string title;
  std::string categories;  // the text or boolean attribute coloured, if one is
  ValueLabels labels;
};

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
           value + "\"; numeric properties: " + joined(propertyNames<grv::DoubleProperty>(graph)) +
           "; text attributes: " + joined(document.attributeNames(AttributeKind::Text)));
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
void requireMeasures(const grv::Plugin& plugin, const grv::Graph& graph,
                     const grv::DataSet& dataSet) {
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters()) {
    if (parameter.getTypeName() != typeid(grv::DoubleProperty).name()) continue;
    if (dataSet.exist(parameter.getName())) continue;
    fail("parameter \"" + parameter.getName() + "\": the graph has no numeric property \"" +
         parameter.getDefaultValue() + "\"; give --measure NAME (" + measureNames() +
         ") or --param " + parameter.getName() + "=PROPERTY (numeric properties: " +
         joined(propertyNames<grv::DoubleProperty>(graph)) + ")");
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

template <typename T>
T* propertyInput(const grv::Plugin& plugin, const grv::DataSet& dataSet) {
  const grv::ParameterDescription* parameter = inputOfType<T>(plugin);
  return parameter != nullptr ? dataSetValue<T*>(dataSet, parameter->getName().c_str(), nullptr)
                              : nullptr;
}

void computeNamedMeasure(GraphDocument& document, const std::string& measure,
                         std::optional<unsigned int> seed) {
  const MeasureDescription* description = findMeasure(measure);
  if (description == nullptr) usage("--measure " + measure + ": expected one of " + measureNames());
  if ((measure == "indegree" || measure == "outdegree") && !document.directed)
    fail("--measure " + measure + ": the graph is undirected; use --measure degree");
  const std::string name = "viewMetric";
  const std::optional<AttributeKind> existing = document.attributeKind(name);
  if (existing && *existing != AttributeKind::Number)
    fail("--measure " + measure + ": the graph's attribute \"" + name + "\" holds " +
         kindName(*existing) + ", not numbers");
  auto* target = document.graph().getLocalProperty<grv::DoubleProperty>(name);
  if (target == nullptr)
    fail("--measure " + measure + ": the graph's property \"" + name + "\" is not numeric");
  // Shortest-path measures take long on large graphs; igraph says how far they are.
  const std::size_t size = document.graph().numberOfNodes() + document.graph().numberOfEdges();
  Progress progress("computing " + measure + " with igraph", size);
  std::string error;
  if (!computeMeasure(
          document.graph(), document.directed, measure, seed, *target, error,
          [&](double percent) { progress.advance(std::size_t(percent / 100.0 * size)); }))
    fail("--measure " + measure + ": " + error);
  document.markComputed(Domain::Node, name, AttributeKind::Number);
  if (!description->edges.empty()) document.markComputed(Domain::Edge, name, AttributeKind::Number);
}

// Whether the measure has a value, its own or a default, on some element of `domain`.
bool hasValues(const GraphDocument& document, Domain domain, const std::string& name) {
  const AttributeColumn* column = document.findColumn(domain, name);
  if (column == nullptr) return false;
  return column->defaultText.has_value() ||
         std::find(column->present.begin(), column->present.end(), true) != column->present.end();
}

// The measure as the plug-in gets it: the values the file or the command gave, NaN (missing)
// where an element has none, and with --bins the class of each value. Warns when a coloured
// kind has no value at all while the other kind has.
void prepareMeasure(GraphDocument& document, const grv::DoubleProperty& measure,
                    const std::string& attribute, const ApplyOptions& request, bool onNodes,
                    bool onEdges, grv::DoubleProperty& prepared, MeasureMeaning& meaning) {
  grv::Graph& graph = document.graph();
  constexpr double missing = std::numeric_limits<double>::quiet_NaN();
  // Each kind in one batch: a computed measure (no attribute) has a value everywhere it means
  // one; a kind without a value of the attribute anywhere is all missing.
  const auto prepare = [&](Domain domain, const auto& elements, auto read, auto storeAll,
                           auto storeEach) {
    const AttributeColumn* column =
        attribute.empty() ? nullptr : document.findColumn(domain, attribute);
    if (!attribute.empty() && !hasValues(document, domain, attribute)) return storeAll(missing);
    const bool everywhere = column == nullptr || column->defaultText.has_value();
    storeEach(elements, [&](std::size_t k) {
      const auto element = elements[k];
      return everywhere || (element.id < column->present.size() && column->present[element.id])
                 ? read(element)
                 : missing;
    });
  };
  prepare(
      Domain::Node, graph.getNodeVector(), [&](grv::node n) { return measure.getNodeValue(n); },
      [&](double value) { prepared.setAllNodeValue(value); },
      [&](const auto& nodes, auto valueOf) { prepared.setNodeValues(nodes, valueOf); });
  prepare(
      Domain::Edge, graph.getEdgeVector(), [&](grv::edge e) { return measure.getEdgeValue(e); },
      [&](double value) { prepared.setAllEdgeValue(value); },
      [&](const auto& edges, auto valueOf) { prepared.setEdgeValues(edges, valueOf); });

  for (const auto& [domain, coloured, kind, other] :
       {std::tuple{Domain::Node, onNodes, "nodes", "edges"},
        std::tuple{Domain::Edge, onEdges, "edges", "nodes"}}) {
    const Domain otherDomain = domain == Domain::Node ? Domain::Edge : Domain::Node;
    if (coloured && !attribute.empty() && !hasValues(document, domain, attribute) &&
        hasValues(document, otherDomain, attribute))
      std::fprintf(stderr,
                   "grivane: warning: the measure \"%s\" has values on %s only: the %s are all "
                   "coloured as missing\n",
                   meaning.title.c_str(), other, kind);
  }

  if (!request.bins) return;
  if (!meaning.categories.empty())
    fail("--bins " + std::to_string(*request.bins) + ": \"" + meaning.categories +
         "\" holds text, whose values are classes already");
  const BinningMethod method = request.binning == "equal" ? BinningMethod::Equal
                               : request.binning == "log" ? BinningMethod::Log
                                                          : BinningMethod::Quantile;
  const auto binKind = [&](Domain domain, auto elements, auto read, auto write) {
    std::vector<double> values;
    for (const auto element : elements) values.push_back(read(element));
    Bins bins;
    std::string error;
    if (!makeBins(values, *request.bins, method, bins, error))
      fail(error + " (" + meaning.title + " on the " +
           (domain == Domain::Node ? "nodes" : "edges") + ")");
    for (const auto element : elements) write(element, bins.classOf(read(element)));
    for (std::size_t k = 0; k < bins.labels.size(); ++k)
      meaning.labels.set(domain, double(k), bins.labels[k]);
  };
  if (onNodes)
    binKind(
        Domain::Node, graph.getNodeVector(), [&](grv::node n) { return prepared.getNodeValue(n); },
        [&](grv::node n, double v) { prepared.setNodeValue(n, v); });
  if (onEdges)
    binKind(
        Domain::Edge, graph.getEdgeVector(), [&](grv::edge e) { return prepared.getEdgeValue(e); },
        [&](grv::edge e, double v) { prepared.setEdgeValue(e, v); });
}

// Gives the plug-in's measure parameter the measure prepared for the run (prepareMeasure) and
// returns it; null when the plug-in takes no measure.
grv::DoubleProperty* measureForRun(GraphDocument& document, const grv::Plugin& plugin,
                                   const ApplyOptions& request, bool onNodes, bool onEdges,
                                   grv::DataSet& dataSet, MeasureMeaning& meaning) {
  const grv::ParameterDescription* parameter = inputOfType<grv::DoubleProperty>(plugin);
  grv::DoubleProperty* measure = propertyInput<grv::DoubleProperty>(plugin, dataSet);
  if (measure == nullptr) {
    if (request.bins)
      fail("--bins: " + request.pluginName + " takes no measure to make classes of");
    return nullptr;
  }
  const bool computed =
      !request.measure.empty() && meaning.categories.empty() && measure->getName() == "viewMetric";
  const std::string attribute =
      !meaning.categories.empty() ? meaning.categories : measure->getName();
  meaning.title = computed ? request.measure : attribute;
  if (computed && onEdges && findMeasure(request.measure)->edges.empty())
    fail("--measure " + request.measure +
         " gives the edges no value; colour the nodes alone, or choose degree, component or "
         "betweenness");
  grv::DoubleProperty& prepared = workingProperty(document.graph(), "measure");
  prepareMeasure(document, *measure, computed ? std::string() : attribute, request, onNodes,
                 onEdges, prepared, meaning);
  dataSet.set(parameter->getName(), &prepared);
  return &prepared;
}

// Graphs up to this many nodes get their view's positions from Graphviz, as pictures do; larger
// ones are laid out in the page, where ForceAtlas2 runs in the background while the graph shows.
constexpr unsigned int viewLayoutLimit = 2000;

bool writeView(const GraphDocument& document, const std::string& title, const ResultStyle& style,
               const Legend& legend, const std::string& metricName, std::FILE* stream,
               std::string& error) {
  HtmlViewContent content{title, metricName, style.resultName, legend, {}};
  if (document.graph().numberOfNodes() <= viewLayoutLimit &&
      !layoutNodes(document, content.positions, error))
    return false;
  return writeHtmlView(document, content, stream, error);
}

std::string fileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeGraph(FileFormat format, const GraphDocument& document, const std::string& input,
                const ResultStyle& style, const Legend& legend, const std::string& metricName,
                const PictureOptions& picture, std::FILE* stream, bool synced, std::string& error) {
  switch (format) {
    case FileFormat::GraphML:
      return writeGraphML(document, stream, error, {0, synced});
    case FileFormat::Dot:
      return writeDot(document, &style, stream, error);
    case FileFormat::Svg:
      return renderPicture(document, style, legend, "svg", picture, stream, error);
    case FileFormat::Png:
      return renderPicture(document, style, legend, "png", picture, stream, error);
    case FileFormat::Html:
      return writeView(document, fileName(input), style, legend, metricName, stream, error);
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

// Whether the run says, through its output flag "gradient", that its colours follow a colour map.
bool madeGradient(const grv::Plugin& plugin, const grv::DataSet& dataSet) {
  for (const grv::ParameterDescription& parameter : plugin.getParameters().getParameters())
    if (parameter.getName() == "gradient" && parameter.getDirection() != grv::IN_PARAM &&
        parameter.getTypeName() == typeid(bool).name())
      return dataSetValue(dataSet, "gradient", false);
  return false;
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
      request.output.empty() ? FileFormat::GraphML : outputFormatOf(request.output);
  const grv::Plugin* information = grv::PluginLister::pluginInformation(request.pluginName);
  if (information == nullptr)
    usage("no plug-in named \"" + request.pluginName +
          "\"; loaded plug-ins: " + joined(grv::PluginLister::availablePlugins()));

  // Every output is checked, and its temporary file made, before the input is read: a run that
  // could not be written costs nothing, and no output is replaced unless all can be.
  // Standard output carries one thing: the legend when it goes there, else the graph.
  OutputTransaction outputs;
  const std::string graphPath = request.output.empty() ? "-" : request.output;
  std::optional<std::size_t> graphOutput;
  if (!request.output.empty() || request.legend != "-") graphOutput = outputs.add(graphPath, "-o");
  std::optional<std::size_t> legendOutput;
  if (!request.legend.empty()) legendOutput = outputs.add(request.legend, "--legend");
  std::string error;
  if (!outputs.open(error)) fail(error);

  // The outputs are synced and renamed into place on a thread of their own while the document
  // and the graph, no longer needed, are freed here: both take a tenth of a second on large graphs.
  std::future<bool> committed;
  std::string commitError;
  {
    const std::string input = request.input.empty() ? bundledExample() : request.input;
    GraphDocument document;
    if (!readGraphFile(input, document, error, request.limits)) fail(error);
    for (const std::string& warning : document.warnings)
      std::fprintf(stderr, "grivane: warning: %s: %s\n", input.c_str(), warning.c_str());
    grv::Graph& graph = document.graph();

    if (outputFormat == FileFormat::GraphML && request.legend != "-")
      warnOfDroppedSubgraphs(input, document);
    if (request.seed) grv::RandomGenerator::pinSeed(*request.seed);
    if (!request.measure.empty()) computeNamedMeasure(document, request.measure, request.seed);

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
    MeasureMeaning meaning;
    for (const std::string& assignment : request.parameters)
      applyParameter(assignment, *algorithm, document, dataSet, meaning);
    requireMeasures(*algorithm, graph, dataSet);

    // The kinds the measure is prepared (and binned) for: those a plug-in's "nodes" and "edges"
    // switches ask for, the nodes alone for one without them. What is written afterwards is what
    // the run wrote, whatever it was asked.
    const bool forNodes = dataSetValue(dataSet, "nodes", true);
    const bool forEdges = dataSetValue(dataSet, "edges", false);
    grv::DoubleProperty* metric =
        measureForRun(document, *algorithm, request, forNodes, forEdges, dataSet, meaning);

    algorithm->graph = &graph;
    algorithm->dataSet = &dataSet;
    algorithm->pluginProgress = &progress;
    algorithm->result = result;
    std::string refusal;
    if (!algorithm->check(refusal))
      fail(request.pluginName + " does not accept " + input +
           (refusal.empty() ? std::string() : ": " + refusal));
    const ResultRecorder recorder(*result);
    if (!algorithm->run()) fail(request.pluginName + " failed on " + input);
    recorder.record(document, request.resultName);
    const bool onNodes = recorder.wrote(Domain::Node);
    const bool onEdges = recorder.wrote(Domain::Edge);

    // The legend costs a pass over every element: built only when it is drawn or written.
    const bool legendUsed = !request.legend.empty() || outputFormat == FileFormat::Svg ||
                            outputFormat == FileFormat::Png || outputFormat == FileFormat::Html;
    const Legend legend = makeLegend(
        graph, legendUsed ? metric : nullptr, result,
        {meaning.title, onNodes, onEdges, madeGradient(*algorithm, dataSet)}, meaning.labels);
    const ResultStyle style{request.resultName, onNodes, onEdges};

    const PictureOptions picture{input, request.layout, request.allowLocalFiles};
    if (graphOutput &&
        !writeGraph(outputFormat, document, input, style, legend,
                    metric != nullptr ? metric->getName() : std::string(), picture,
                    outputs.stream(*graphOutput), outputs.synced(*graphOutput), error))
      fail(shownName(graphPath) + ": " + error);
    if (legendOutput && !writeLegendCsv(legend, outputs.stream(*legendOutput), error))
      fail(shownName(request.legend) + ": " + error);
    committed = std::async(std::launch::async | std::launch::deferred,
                           [&outputs, &commitError] { return outputs.commit(commitError); });
  }
  if (!committed.get()) fail(commitError);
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
      "output file: .graphml, .dot, .gv, .svg, .png or .html; GraphML on standard output if "
      "omitted");
  apply->add_option("--param", options->parameters, "a parameter as NAME=VALUE")
      ->allow_extra_args(false);
  apply->add_option("--measure", options->measure,
                    "compute this measure into \"viewMetric\" before the run: " + measureNames());
  auto bins = std::make_shared<long>(0);
  CLI::Option* binsOption =
      apply->add_option("--bins", *bins, "colour K ordered classes of the measure, not its values");
  apply->add_option("--binning", options->binning, "how --bins cuts the values")
      ->check(CLI::IsMember({"quantile", "equal", "log"}))
      ->capture_default_str();
  apply->add_option("--result", options->resultName, "name of the result colour property")
      ->capture_default_str();
  CLI::Option* seedOption =
      apply->add_option("--seed", *seedText,
                        "pin the random generators, for repeatable colours and communities (0 to "
                        "4294967295)");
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
                   "refuse an input holding a value of more bytes than this; 0: no limit")
      ->capture_default_str();
  apply
      ->add_option("--max-depth", options->limits.maxDepth,
                   "refuse an input nesting markup or graphs deeper than this; 0: no limit")
      ->capture_default_str();
  apply->callback([apply, options, seedText, seedOption, bins, binsOption, outputOption, &run] {
    refuseEmptyValues(*apply);
    if (seedOption->count() > 0) options->seed = parseUnsigned("--seed", *seedText);
    if (binsOption->count() > 0) options->bins = *bins;
    if (!options->measure.empty() && findMeasure(options->measure) == nullptr)
      throw UsageError("--measure " + options->measure + ": expected one of " + measureNames());
    if (outputOption->count() > 0 && outputFormatOf(options->output) == FileFormat::Unknown)
      throw UsageError(
          "-o " + options->output +
          ": unknown output format; expected .graphml, .dot, .gv, .svg, .png or .html");
    for (const std::string& assignment : options->parameters)
      if (assignment.find('=') == std::string::npos || assignment.front() == '=')
        throw UsageError("--param " + assignment + ": expected NAME=VALUE");
    run = [options] { return runApply(*options); };
  });
}

}  // namespace grvhost
