/*
 * Checks a requested measure against the graph, then computes it into a numeric property and
 * reports progress on the terminal. prepareNamedMeasure has to succeed before computeNamedMeasure
 * runs with the same request, because the second uses the measure's entry and the property without
 * testing them for null. Both resolve the weight option through weightAttribute, so they agree on
 * the attribute. The weights are read and checked before igraph is called, and the columns are
 * marked computed only after it succeeds.
 */
#include "measures/ComputedMeasure.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <grivane/DoubleProperty.h>

#include "files/Progress.h"
#include "measures/GraphMeasures.h"
#include "measures/MeasureTable.h"

namespace grvhost {

namespace {

// The edge attribute the measure weighs edges by, empty for none; false with a message when the
// one asked for is no numeric edge attribute.
bool weightAttribute(const GraphDocument& document, const MeasureRequest& request,
                     const MeasureEntry& entry, std::string& attribute, std::string& error) {
  attribute.clear();
  if (request.weight == "none") return true;
  const std::string name = request.weight.empty() ? std::string("weight") : request.weight;
  const AttributeColumn* column = document.findColumn(Domain::Edge, name);
  const bool numeric =
      column != nullptr && column->kind == AttributeKind::Number &&
      dynamic_cast<const grv::DoubleProperty*>(document.graph().findProperty(name)) != nullptr;
  // Without an explicit request "weight" is only a default: if it is not numeric, or the measure
  // takes no weights, the edges count equally and no error is raised. A name given by the user
  // must work or fail.
  if (request.weight.empty()) {
    if (numeric && entry.weighted) attribute = name;
    return true;
  }
  if (!entry.weighted) {
    error = "--weight " + request.weight + ": --measure " + entry.name + " takes no weights";
    return false;
  }
  if (!numeric) {
    error = "--weight " + request.weight + ": the graph's edges have no numeric attribute \"" +
            name + "\"";
    return false;
  }
  attribute = name;
  return true;
}

// The edges' weights, one where an edge has none, as NetworkX reads them.
bool edgeWeights(const GraphDocument& document, const std::string& attribute,
                 std::vector<double>& weights, std::string& error) {
  const grv::Graph& graph = document.graph();
  // The unchecked dereference and cast rely on weightAttribute having accepted this name first.
  const AttributeColumn& column = *document.findColumn(Domain::Edge, attribute);
  const auto& values = dynamic_cast<const grv::DoubleProperty&>(*graph.findProperty(attribute));
  weights.clear();
  weights.reserve(graph.numberOfEdges());
  // The weights follow the order of the edge vector, since MeasureGraph::build looks them up by an
  // edge's place in it, not by its id.
  for (const grv::edge e : graph.getEdgeVector()) {
    const bool present = e.id < column.present.size() && column.present[e.id];
    const double weight = present ? values.getEdgeValue(e) : 1.0;
    // Written as a negated test so that NaN is refused along with zero, negative and infinite
    // weights.
    if (!(std::isfinite(weight) && weight > 0)) {
      // An edge without an id of its own is named by the ids of its two nodes.
      const std::string& name = document.edgeId(e.id);
      error = "weight \"" + attribute + "\" of the edge " +
              (name.empty() ? document.nodeIds[graph.source(e).id] + " - " +
                                  document.nodeIds[graph.target(e).id]
                            : "\"" + name + "\"") +
              " is " + std::to_string(weight) + "; weights must be positive numbers";
      return false;
    }
    weights.push_back(weight);
  }
  return true;
}

std::string secondsText(double seconds) {
  char text[32];
  // 3.24 gives "3.2 s" and 75.6 gives "76 s".
  std::snprintf(text, sizeof text, seconds < 10 ? "%.1f s" : "%.0f s", seconds);
  return text;
}

}  // namespace

bool prepareNamedMeasure(GraphDocument& document, const MeasureRequest& request,
                         std::string& error) {
  const std::string option = "--measure " + request.measure + ": ";
  const MeasureEntry* entry = findMeasure(request.measure);
  if (entry == nullptr) {
    error = option + "expected one of " + measureNames();
    return false;
  }
  if (entry->needsDirected && !document.directed) {
    error = option + "the graph is undirected; use --measure degree";
    return false;
  }
  const std::string& name = request.property;
  // An attribute that does not exist yet is fine; one that holds something other than numbers must
  // not be overwritten.
  const std::optional<AttributeKind> existing = document.attributeKind(name);
  if (existing && *existing != AttributeKind::Number) {
    error = option + "the graph's attribute \"" + name + "\" holds " +
            attributeKindName(*existing) + ", not numbers";
    return false;
  }
  if (document.graph().getLocalProperty<grv::DoubleProperty>(name) == nullptr) {
    error = option + "the graph's property \"" + name + "\" is not numeric";
    return false;
  }
  // The resolved name is dropped here: the call serves to refuse a bad weight option early, and
  // computeNamedMeasure resolves it again.
  std::string attribute;
  return weightAttribute(document, request, *entry, attribute, error);
}

bool computeNamedMeasure(GraphDocument& document, const MeasureRequest& request, bool forEdges,
                         std::string& weightedBy, std::string& error) {
  const std::string option = "--measure " + request.measure + ": ";
  const MeasureEntry& entry = *findMeasure(request.measure);
  auto& target = *document.graph().getLocalProperty<grv::DoubleProperty>(request.property);
  MeasureSettings settings;
  settings.seed = request.seed;
  // The measure may give edges no values even when the caller wants them; this flag also decides
  // below whether the edge column is marked.
  settings.forEdges = forEdges && entry.givesEdges();
  settings.exact = request.exact;
  if (!weightAttribute(document, request, entry, weightedBy, error)) return false;
  // edgeWeights names the attribute and the edge but not the measure, so its message gets the
  // option in front.
  if (!weightedBy.empty() && !edgeWeights(document, weightedBy, settings.edgeWeights, error)) {
    error = option + error;
    return false;
  }
  const grv::Graph& graph = document.graph();
  const std::string label = "computing " + request.measure + " with igraph";
  // From one second upwards the estimate is announced. For a measure that searches from every
  // node, 600 s is announced as 60 s, or as 600 s when exact values were requested.
  const double estimate =
      entry.estimatedSeconds(double(graph.numberOfNodes()), double(graph.numberOfEdges()));
  // A measure that searches from every node is sampled beyond a minute to take about one.
  if (estimate >= 1)
    Progress::announce(
        label + ", about " +
        secondsText(entry.fromEveryNode && !request.exact ? std::min(estimate, 60.0) : estimate));
  // Where igraph says how far it is, the time left follows from the time taken so far.
  const std::size_t size = graph.numberOfNodes() + graph.numberOfEdges();
  Progress progress(label, size, estimate >= 1);
  const auto start = std::chrono::steady_clock::now();
  std::string reason;
  const bool computed = computeMeasure(
      graph, document.directed, request.measure, settings, target, reason,
      [](const std::string& warning) {
        std::fprintf(stderr, "grivane: warning: %s\n", warning.c_str());
      },
      [&](double percent) {
        // The time left assumes a steady pace: 30 s taken at 25 percent gives 30 * 75 / 25, about
        // 90 s left. At 0 percent the division has no meaning, and within the first second the
        // text stays empty.
        const double taken =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        progress.advance(std::size_t(percent / 100.0 * double(size)),
                         percent > 0 && taken > 1
                             ? "about " + secondsText(taken * (100 - percent) / percent) + " left"
                             : std::string());
      });
  if (!computed) {
    error = option + reason;
    return false;
  }
  // Reached only on success, so a failed computation leaves the columns unmarked.
  document.markComputed(Domain::Node, request.property, AttributeKind::Number);
  if (settings.forEdges)
    document.markComputed(Domain::Edge, request.property, AttributeKind::Number);
  return true;
}

}  // namespace grvhost
