/*
 * Finds the extreme value of a graph's elements by a linear scan. The public getters choose a
 * direction, a node or edge helper settles the graph and the default, and one shared loop reads
 * and compares the values. Nothing is cached, so each call costs a full pass and reflects the
 * values at that moment.
 */
#ifndef GRIVANE_MINMAXPROPERTY_H
#define GRIVANE_MINMAXPROPERTY_H

#include <grivane/AbstractProperty.h>
#include <grivane/CoreExport.h>
#include <grivane/Graph.h>

namespace grv {

// A property with ordered values that answers the smallest and largest value over the elements
// of a graph (its own by default). NaN values are skipped; an empty graph answers the default.
template <class nodeType, class edgeType, class propType = PropertyInterface>
class GRIVANE_CORE_EXPORT MinMaxProperty : public AbstractProperty<nodeType, edgeType, propType> {
 public:
  typedef typename nodeType::RealType NodeValue;
  typedef typename edgeType::RealType EdgeValue;
  using AbstractProperty<nodeType, edgeType, propType>::AbstractProperty;

  NodeValue getNodeMin(const Graph* g = nullptr) const { return nodeExtreme(g, false); }
  NodeValue getNodeMax(const Graph* g = nullptr) const { return nodeExtreme(g, true); }
  EdgeValue getEdgeMin(const Graph* g = nullptr) const { return edgeExtreme(g, false); }
  EdgeValue getEdgeMax(const Graph* g = nullptr) const { return edgeExtreme(g, true); }

 private:
  template <typename VALUE, typename ELT, typename READ>
  static VALUE extreme(const std::vector<ELT>& elements, VALUE fallback, bool largest, READ read) {
    bool found = false;
    VALUE best = fallback;
    for (const ELT element : elements) {
      const VALUE value = read(element);
      // Only NaN differs from itself; taken as the first best, it would stay, since every later
      // comparison with it is false.
      if (value != value) continue;
      // The first usable value replaces the fallback uncompared: with default 0 and values 5 and 7
      // the minimum is 5, not 0.
      if (!found || (largest ? best < value : value < best)) best = value;
      found = true;
    }
    // Still the fallback when every value was NaN.
    return best;
  }
  NodeValue nodeExtreme(const Graph* g, bool largest) const {
    const Graph* scope = g != nullptr ? g : this->graph;
    if (scope == nullptr) return this->nodeDefaultValue;
    return extreme(scope->getNodeVector(), this->nodeDefaultValue, largest,
                   [this](const node n) { return this->getNodeValue(n); });
  }
  EdgeValue edgeExtreme(const Graph* g, bool largest) const {
    const Graph* scope = g != nullptr ? g : this->graph;
    // Without a graph from either source there is nothing to scan.
    if (scope == nullptr) return this->edgeDefaultValue;
    return extreme(scope->getEdgeVector(), this->edgeDefaultValue, largest,
                   [this](const edge e) { return this->getEdgeValue(e); });
  }
};

}  // namespace grv

#endif
