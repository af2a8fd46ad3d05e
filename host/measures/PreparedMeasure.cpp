/*
 * Turns a raw measure into the values to be coloured. The values are copied first, with NaN where
 * the attribute gives an element none, then a warning is made if a coloured kind has nothing to
 * show, and at last, if bins are asked for, the values of the coloured kinds are replaced by class
 * numbers. Binning reads the copy and not the raw measure, so the copying has to come first.
 */
#include "measures/PreparedMeasure.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace grvhost {

namespace {

// Whether the measure has a value, its own or a default, on some element of `domain`.
bool hasValues(const GraphDocument& document, Domain domain, const std::string& name) {
  // A default counts as a value even when no element has one of its own.
  const AttributeColumn* column = document.findColumn(domain, name);
  if (column == nullptr) return false;
  return column->defaultText.has_value() ||
         std::find(column->present.begin(), column->present.end(), true) != column->present.end();
}

// Each kind in one batch: a computed measure (no attribute) has a value everywhere it means one;
// a kind without a value of the attribute anywhere is all missing.
void copyValues(const GraphDocument& document, const grv::DoubleProperty& measure,
                const std::string& attribute, grv::DoubleProperty& prepared) {
  const grv::Graph& graph = document.graph();
  constexpr double missing = std::numeric_limits<double>::quiet_NaN();
  // Holds the rules once for nodes and edges; the callables passed in do the reading and storing
  // for the kind at hand.
  const auto prepare = [&](Domain domain, const auto& elements, auto read, auto storeAll,
                           auto storeEach) {
    const AttributeColumn* column =
        attribute.empty() ? nullptr : document.findColumn(domain, attribute);
    if (!attribute.empty() && !hasValues(document, domain, attribute)) return storeAll(missing);
    // A null column means a computed measure here: an attribute without a column in this domain
    // was already stored as all missing above.
    const bool everywhere = column == nullptr || column->defaultText.has_value();
    // `k` is the place in the vector of elements, while `present` goes by the element's id, so the
    // two must not be mixed. An id past the end of `present` counts as missing.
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
}

void warnOfOtherKind(const GraphDocument& document, const MeasurePreparation& preparation,
                     const MeasureMeaning& meaning, std::vector<std::string>& warnings) {
  const std::string& attribute = preparation.attribute;
  if (attribute.empty()) return;
  // Nodes and edges are checked alike. Nothing is said when neither kind has a value, only when
  // the other kind has some.
  for (const auto& [domain, coloured, kind, other] :
       {std::tuple{Domain::Node, preparation.onNodes, "nodes", "edges"},
        std::tuple{Domain::Edge, preparation.onEdges, "edges", "nodes"}}) {
    const Domain otherDomain = domain == Domain::Node ? Domain::Edge : Domain::Node;
    if (coloured && !hasValues(document, domain, attribute) &&
        hasValues(document, otherDomain, attribute))
      warnings.push_back("the measure \"" + meaning.title + "\" has values on " + other +
                         " only: the " + kind + " are all coloured as missing");
  }
}

// Replaces each value of one kind by its class, and labels the classes.
template <typename ELEMENTS, typename READ, typename WRITE>
bool binKind(Domain domain, const ELEMENTS& elements, READ read, WRITE write,
             const MeasurePreparation& preparation, MeasureMeaning& meaning, std::string& error) {
  // The classes need all values of the kind at once, the NaN of missing elements among them, so
  // nothing is written until they are made. A failure leaves this kind's values as they were.
  std::vector<double> values;
  for (const auto element : elements) values.push_back(read(element));
  Bins bins;
  if (!makeBins(values, *preparation.bins, preparation.binning, bins, error)) {
    error += " (" + meaning.title + " on the " + (domain == Domain::Node ? "nodes" : "edges") + ")";
    return false;
  }
  // Each element is read just before its own write, so the class is found from the value and not
  // from a class number.
  for (const auto element : elements) write(element, bins.classOf(read(element)));
  // Class k is stored as the number k, and its label is filed under the same number. Nodes and
  // edges get bins of their own, so the same class number can have different labels on the two.
  for (std::size_t k = 0; k < bins.labels.size(); ++k)
    meaning.labels.set(domain, double(k), bins.labels[k]);
  return true;
}

}  // namespace

bool prepareMeasure(const GraphDocument& document, const grv::DoubleProperty& measure,
                    const MeasurePreparation& preparation, grv::DoubleProperty& prepared,
                    MeasureMeaning& meaning, std::vector<std::string>& warnings,
                    std::string& error) {
  copyValues(document, measure, preparation.attribute, prepared);
  warnOfOtherKind(document, preparation, meaning, warnings);
  if (!preparation.bins) return true;
  // Text values are refused even when no kind is coloured, as this comes before the kinds are
  // looked at.
  if (!meaning.categories.empty()) {
    error = "--bins " + std::to_string(*preparation.bins) + ": \"" + meaning.categories +
            "\" holds text, whose values are classes already";
    return false;
  }
  const grv::Graph& graph = document.graph();
  if (preparation.onNodes &&
      !binKind(
          Domain::Node, graph.getNodeVector(),
          [&](grv::node n) { return prepared.getNodeValue(n); },
          [&](grv::node n, double v) { prepared.setNodeValue(n, v); }, preparation, meaning, error))
    return false;
  // A kind that is not coloured keeps its plain values. If the edges fail, the nodes may already
  // hold classes, so after false `prepared` and `meaning` can be half done.
  return !preparation.onEdges || binKind(
                                     Domain::Edge, graph.getEdgeVector(),
                                     [&](grv::edge e) { return prepared.getEdgeValue(e); },
                                     [&](grv::edge e, double v) { prepared.setEdgeValue(e, v); },
                                     preparation, meaning, error);
}

}  // namespace grvhost
