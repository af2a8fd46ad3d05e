/*
 * Decides whether a GraphML file can be coloured without loading it whole, and does so when it
 * can. applyStreamed first turns away what the request alone rules out, then scans the file,
 * builds a small graph of its distinct values and checks that graph before running the plug-in on
 * it. The colour each value received is then used to rewrite the file into the graph's output.
 * Nothing goes to that output before the rewrite, so every earlier obstacle can return false and
 * leave the run to the caller.
 */
#include "command/StreamStage.h"

#include <cstdio>
#include <typeinfo>

#include <sys/stat.h>
#include <unistd.h>

#include <grivane/Algorithm.h>
#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>
#include <grivane/PluginLister.h>

#include "command/CommandFailure.h"
#include "command/FormatTable.h"
#include "graphml/GraphMLReader.h"
#include "graphml/GraphMLStream.h"

namespace grvhost {

namespace {

// Why the run cannot stream before the file is looked at; empty when it can.
std::string refusalOf(const ApplyOptions& request, const std::string& input,
                      const WriteStage& outputs) {
  // The first reason that applies is the one reported: a request with both --measure and --size
  // hears only about --measure.
  if (!request.measure.empty()) return "--measure computes a measure of the whole graph";
  if (!request.size.empty()) return "--size sizes the nodes by the whole graph";
  if (request.bins) return "--bins makes classes by how many elements have each value";
  if (!request.nodes.empty()) return "a node table is read with its edge table";
  // Standard input is refused even when --from names GraphML, since the file is read twice and a
  // pipe can be read only once.
  const FormatEntry* read = request.from.empty() ? formatOfPath(input) : formatNamed(request.from);
  if (read != &graphmlFormat() || input == "-") return "only GraphML files are read in a stream";
  if (outputs.streamedGraph() == nullptr)
    return "only a GraphML file, without a legend, is written in a stream";
  // dynamic_cast gives null for a plug-in that is not an Algorithm and for a null pointer alike,
  // so both end in this refusal. The later steps look the same name up again and dereference it
  // unchecked, relying on this test having passed.
  const auto* algorithm =
      dynamic_cast<const grv::Algorithm*>(grv::PluginLister::pluginInformation(request.pluginName));
  if (algorithm == nullptr || !algorithm->valueWise())
    return request.pluginName +
           " does not declare that an element's colour depends only on its value and the "
           "distinct values";
  if (measureParameterOf(request.pluginName).empty())
    return request.pluginName + " takes no measure";
  return "";
}

// The value of the plug-in's parameter `name`: as --param gives it, else its default.
std::string parameterValue(const ApplyOptions& request, const grv::ParameterDescription& declared) {
  // The last assignment of a name wins: a=1 then a=2 gives "2". The text is split at its first
  // '=', so a=b=c gives "b=c".
  std::string value = declared.getDefaultValue();
  for (const std::string& assignment : request.parameters)
    if (assignment.substr(0, assignment.find('=')) == declared.getName())
      value = assignment.substr(assignment.find('=') + 1);
  return value;
}

// Why the value graph cannot stand for the file; empty when it can. The plug-in may read no
// property but its measure: any other that the file holds has values element by element.
std::string refusalOfValues(const ApplyOptions& request, const GraphDocument& values,
                            const std::string& measure) {
  for (const Domain domain : {Domain::Node, Domain::Edge}) {
    // With such a file refused here, a column of the result's name that colours() finds after the
    // run can only come from the run.
    if (values.findColumn(domain, request.resultName) != nullptr)
      return "it holds values of the result \"" + request.resultName + "\" already";
    // A kind without the attribute passes, so a measure that only the nodes hold is accepted.
    const AttributeColumn* column = values.findColumn(domain, measure);
    if (column != nullptr && column->kind != AttributeKind::Number)
      return "its attribute \"" + measure + "\" is not a number";
  }
  const std::string measureParameter = measureParameterOf(request.pluginName);
  const grv::Plugin* plugin = grv::PluginLister::pluginInformation(request.pluginName);
  for (const grv::ParameterDescription& parameter : plugin->getParameters().getParameters()) {
    // The value of a property parameter is the name of the property it reads, so it is that value,
    // not the parameter's own name, that is looked up among the columns. A column on either kind
    // is enough to refuse.
    const bool property = parameter.getTypeName() == typeid(grv::DoubleProperty).name() ||
                          parameter.getTypeName() == typeid(grv::ColorProperty).name();
    if (!property || parameter.getName() == measureParameter) continue;
    const std::string name = parameterValue(request, parameter);
    if (values.findColumn(Domain::Node, name) != nullptr ||
        values.findColumn(Domain::Edge, name) != nullptr)
      return "the plug-in's parameter \"" + parameter.getName() + "\" reads its attribute \"" +
             name + "\" element by element";
  }
  return "";
}

// Says why the run reads the file in memory, when --stream asked for a stream.
bool declined(const ApplyOptions& request, const std::string& input, const std::string& why) {
  // Silent when the file's size alone prompted the attempt. The result is false in either case, so
  // that a caller can report and leave in one return statement.
  if (request.stream && *request.stream)
    std::fprintf(stderr, "grivane: --stream: %s is read in memory: %s\n", input.c_str(),
                 why.c_str());
  return false;
}

// What the run on the value graph gave each value, and the kinds it coloured; false when it
// coloured some elements of a kind and not others.
bool colours(const GraphDocument& values, const GraphMLStream& stream,
             const std::string& resultName, const std::string& measure, StreamColours& found) {
  found.resultName = resultName;
  found.measure = measure;
  const grv::Graph& graph = values.graph();
  const auto* result = dynamic_cast<const grv::ColorProperty*>(graph.findProperty(resultName));
  for (const Domain domain : {Domain::Node, Domain::Edge}) {
    const int kind = domain == Domain::Node ? 0 : 1;
    // A kind the run left uncoloured is accepted only if the run also left no column of the result
    // for it; such a column means that some of its elements were coloured.
    found.coloured[kind] = values.computedColour(domain) == resultName;
    if (!found.coloured[kind]) {
      if (values.findColumn(domain, resultName) != nullptr) return false;
      continue;
    }
    // Relies on the value graph numbering its elements as the scan lists the texts: with three
    // distinct node values, nodes 0, 1 and 2 give the colours of texts 0, 1 and 2.
    const std::size_t count = stream.values(domain).texts.size();
    for (unsigned int id = 0; id < count; ++id)
      found.colours[kind].push_back(kind == 0 ? result->getNodeValue(grv::node(id))
                                              : result->getEdgeValue(grv::edge(id)));
  }
  return true;
}

}  // namespace

std::size_t streamedAbove() {
  // The whole document peaks near 1.75 times the bytes of a generated file; above this size it
  // would take half of the memory.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for what it cannot tell; the limit is then 4 GiB. The shift is done in size_t
  // because the result does not fit a 32-bit int.
  if (pages <= 0 || pageSize <= 0) return std::size_t(4) << 30;
  // Two sevenths, because 1.75 * 2/7 is one half. With 16 GiB of memory the limit is 4908534052
  // bytes, about 4.6 GiB, whose document would peak near 8 GiB. Dividing before doubling keeps the
  // intermediate value small.
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 7 * 2;
}

bool applyStreamed(const ApplyOptions& request, const std::string& input, const RunRequest& run,
                   WriteStage& outputs) {
  if (request.stream && !*request.stream) return false;
  // Only an unset option lets the size decide; an explicit --stream skips this test. A file
  // exactly at the limit stays in memory, as does anything but a regular file, whose size would
  // say nothing.
  if (!request.stream) {
    struct stat status {};
    if (stat(input.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) <= streamedAbove())
      return false;
  }
  const std::string refusal = refusalOf(request, input, outputs);
  if (!refusal.empty()) return declined(request, input, refusal);
  // The name of the attribute to scan for: the value of the plug-in's measure parameter, which
  // refusalOf has already shown to exist.
  const std::string measure = [&] {
    const grv::Plugin* plugin = grv::PluginLister::pluginInformation(request.pluginName);
    for (const grv::ParameterDescription& parameter : plugin->getParameters().getParameters())
      if (parameter.getName() == measureParameterOf(request.pluginName))
        return parameterValue(request, parameter);
    return std::string();
  }();

  GraphMLStream stream(input, request.limits);
  std::string reason;
  // The scan has to come first: the values it collects in `stream` are what valueGraph(),
  // colours() and rewrite() work from.
  if (!stream.scan(measure, reason)) return declined(request, input, reason);
  const std::string valueText = stream.valueGraph();
  GraphDocument values;
  std::string error;
  if (!readGraphMLBuffer(valueText.data(), valueText.size(), input, values, error, request.limits))
    return declined(request, input, "its graph of distinct values cannot be read: " + error);
  reason = refusalOfValues(request, values, measure);
  if (!reason.empty()) return declined(request, input, reason);
  for (const std::string& warning : values.warnings)
    std::fprintf(stderr, "grivane: warning: %s: %s\n", input.c_str(), warning.c_str());
  if (values.graph().numberOfNodes() == 0)
    std::fprintf(stderr, "grivane: warning: %s: the graph has no nodes\n", input.c_str());

  // Leaves its colours in `values`, which is why colours() can only be called after it.
  runPlugin(values, run);
  StreamColours found;
  if (!colours(values, stream, request.resultName, measure, found))
    return declined(request, input, "the plug-in coloured some elements of a kind and not others");
  bool fromInput = false;
  // From here on a failure is fatal instead of declined, since part of the graph may already be in
  // the output. An error in the input is shown as it stands; any other is prefixed with the
  // output's name.
  if (!stream.rewrite(values, found, outputs.streamedGraph(), outputs.graphSynced(), error,
                      fromInput))
    fail(fromInput ? error : (request.output + ": " + error));
  // The graph is written but not yet in place: WriteStage::commit is left to the caller.
  return true;
}

}  // namespace grvhost
