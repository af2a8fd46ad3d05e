/*
 * Turns the name given to --size into one number per node, with the lowest and highest of them.
 * The name is looked up in a fixed order: node attribute, the run's own measure, then the measure
 * table; the first match decides. Each successful path ends in the same reader, which copies the
 * numbers out of a graph property, so the result outlives a temporary property. A name that
 * matches nothing ends in a failure whose message depends on where else the name was found.
 */
#include "command/SizeStage.h"

#include <cmath>

#include <grivane/DoubleProperty.h>

#include "command/CommandFailure.h"
#include "measures/ComputedMeasure.h"
#include "measures/MeasureTable.h"

namespace grvhost {

namespace {

// The property a measure that only sizes the nodes is computed into: named so that no file's
// attribute can be it, and dropped once read.
const char* const sizeProperty = " size";

std::string option(const SizeRequest& request) { return "--size " + request.size + ": "; }

// Each node's value of a numeric property, NaN where `column` (when given) says it has none.
NodeSizes valuesOf(const GraphDocument& document, const std::string& property,
                   const AttributeColumn* column, const std::string& name) {
  const grv::Graph& graph = document.graph();
  const auto* values = dynamic_cast<const grv::DoubleProperty*>(graph.findProperty(property));
  NodeSizes sizes;
  sizes.name = name;
  // Indexed by node id, so a node skipped below keeps NaN, and a missing property yields NaN
  // throughout.
  sizes.values.assign(document.nodeIds.size(), NAN);
  if (values == nullptr) return sizes;
  for (const grv::node n : graph.getNodeVector()) {
    // An id past the end of the presence flags counts as having no value.
    if (column != nullptr && (n.id >= column->present.size() || !column->present[n.id])) continue;
    const double value = values->getNodeValue(n);
    // Infinities are dropped along with NaN, so neither can stretch the range.
    if (!std::isfinite(value)) continue;
    sizes.values[n.id] = value;
    // The negated comparison is also true when the bound is NaN, so a NaN bound gives way to the
    // first finite value.
    if (!(value >= sizes.low)) sizes.low = value;
    if (!(value <= sizes.high)) sizes.high = value;
  }
  return sizes;
}

// Computes a measure that only sizes the nodes, and takes it out of the document again.
NodeSizes computedSizes(GraphDocument& document, const SizeRequest& request) {
  const MeasureRequest measure{request.size, sizeProperty, request.seed, request.weight,
                               request.exact};
  std::string error;
  std::string weightedBy;
  // Errors that open with the --measure option are reworded to name the option the user typed:
  // "--measure X: reason" becomes "--size X: reason".
  const auto sizeError = [&](const std::string& message) {
    const std::string prefix = "--measure " + request.size + ": ";
    return message.rfind(prefix, 0) == 0 ? option(request) + message.substr(prefix.size())
                                         : option(request) + message;
  };
  if (!prepareNamedMeasure(document, measure, error) ||
      !computeNamedMeasure(document, measure, false, weightedBy, error))
    fail(sizeError(error));
  // The values must be copied before the property is deleted below.
  NodeSizes sizes = valuesOf(document, sizeProperty, nullptr, request.size);
  document.dropColumn(Domain::Node, sizeProperty);
  document.dropColumn(Domain::Edge, sizeProperty);
  document.graph().delLocalProperty(sizeProperty);
  return sizes;
}

}  // namespace

NodeSizes sizeNodes(GraphDocument& document, const SizeRequest& request) {
  if (request.size.empty()) return {};
  if (const AttributeColumn* column = document.findColumn(Domain::Node, request.size)) {
    if (column->kind != AttributeKind::Number)
      fail(option(request) + "the node attribute \"" + request.size + "\" holds " +
           attributeKindName(column->kind) + ", not numbers");
    return valuesOf(document, request.size, column, request.size);
  }
  // An empty measure cannot match here, since an empty size has already returned.
  if (request.size == request.measure)
    return valuesOf(document, request.measureProperty, nullptr, request.size);
  if (findMeasure(request.size) != nullptr) return computedSizes(document, request);
  if (document.findColumn(Domain::Edge, request.size) != nullptr)
    fail(option(request) + "\"" + request.size +
         "\" is an attribute of the edges; --size sizes the nodes by a node attribute or a "
         "measure");
  std::string numeric;
  // The property holding the run's measure is left out of the attributes offered.
  for (const AttributeColumn& column : document.columns(Domain::Node))
    if (column.kind == AttributeKind::Number && column.name != request.measureProperty)
      numeric += (numeric.empty() ? "" : ", ") + column.name;
  fail(option(request) + "the nodes have no attribute \"" + request.size +
       "\" and no measure has that name; numeric node attributes: " +
       (numeric.empty() ? std::string("none") : numeric) + "; measures: " + measureNames());
}

}  // namespace grvhost
