#include "measures/ComputedMeasure.h"

#include <grivane/DoubleProperty.h>

#include "files/Progress.h"
#include "measures/GraphMeasures.h"
#include "measures/MeasureTable.h"

namespace grvhost {

bool computeNamedMeasure(GraphDocument& document, const MeasureRequest& request,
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
  const std::optional<AttributeKind> existing = document.attributeKind(name);
  if (existing && *existing != AttributeKind::Number) {
    error = option + "the graph's attribute \"" + name + "\" holds " +
            attributeKindName(*existing) + ", not numbers";
    return false;
  }
  auto* target = document.graph().getLocalProperty<grv::DoubleProperty>(name);
  if (target == nullptr) {
    error = option + "the graph's property \"" + name + "\" is not numeric";
    return false;
  }
  // Shortest-path measures take long on large graphs; igraph says how far they are.
  const std::size_t size = document.graph().numberOfNodes() + document.graph().numberOfEdges();
  Progress progress("computing " + request.measure + " with igraph", size);
  std::string reason;
  if (!computeMeasure(
          document.graph(), document.directed, request.measure, request.seed, *target, reason,
          [&](double percent) { progress.advance(std::size_t(percent / 100.0 * size)); })) {
    error = option + reason;
    return false;
  }
  document.markComputed(Domain::Node, name, AttributeKind::Number);
  if (entry->givesEdges()) document.markComputed(Domain::Edge, name, AttributeKind::Number);
  return true;
}

}  // namespace grvhost
