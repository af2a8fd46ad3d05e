#ifndef GRIVANE_ABSTRACTPROPERTY_H
#define GRIVANE_ABSTRACTPROPERTY_H

#include <string>
#include <vector>

#include <grivane/CoreExport.h>
#include <grivane/MutableContainer.h>
#include <grivane/PropertyInterface.h>
#include <grivane/PropertyTypes.h>

namespace grv {

// The value operations shared by every property kind: Tnode and Tedge are the value traits of the
// node and edge values, Tprop the base class.
template <class Tnode, class Tedge, class Tprop = PropertyInterface>
class GRIVANE_CORE_EXPORT AbstractProperty : public Tprop {
 public:
  typedef typename Tnode::RealType NodeValue;
  typedef typename Tedge::RealType EdgeValue;

  AbstractProperty(Graph* graph, const std::string& name);

  NodeValue getNodeValue(const node n) const { return nodeValues.get(n.id); }
  EdgeValue getEdgeValue(const edge e) const { return edgeValues.get(e.id); }
  NodeValue getNodeDefaultValue() const { return nodeDefaultValue; }
  EdgeValue getEdgeDefaultValue() const { return edgeDefaultValue; }

  void copy(PropertyInterface* property) override;
  Iterator<node>* getNonDefaultValuatedNodes(const Graph* graph = nullptr) const override;
  Iterator<edge>* getNonDefaultValuatedEdges(const Graph* graph = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedNodes() const override {
    return nodeValues.numberOfNonDefaultValues();
  }
  unsigned int numberOfNonDefaultValuatedEdges() const override {
    return edgeValues.numberOfNonDefaultValues();
  }
  virtual void setNodeValue(const node n, const NodeValue& v);
  virtual void setEdgeValue(const edge e, const EdgeValue& v);
  virtual void setAllNodeValue(const NodeValue& v);
  virtual void setAllEdgeValue(const EdgeValue& v);
  virtual AbstractProperty& operator=(AbstractProperty& prop);

  // Node nodes[k] takes the value valueOf(k), for k in ascending order: what one
  // AbstractProperty::setNodeValue per node leaves, values and storage alike, with the same
  // notifications in the same order, each seeing the property as it is at that point.
  // Unobserved, runs of stores that no density decision can act on go in as one pass. The
  // stores do not go through the virtual setNodeValue: a caller whose property may be of a
  // derived kind with its own setNodeValue calls that instead.
  template <typename VALUE_OF>
  void setNodeValues(const std::vector<node>& nodes, VALUE_OF valueOf);
  // The same for edges.
  template <typename VALUE_OF>
  void setEdgeValues(const std::vector<edge>& edges, VALUE_OF valueOf);

  std::string getNodeStringValue(const node n) const override;
  std::string getEdgeStringValue(const edge e) const override;
  std::string getNodeDefaultStringValue() const override;
  std::string getEdgeDefaultStringValue() const override;
  bool setNodeStringValue(const node n, const std::string& text) override;
  bool setEdgeStringValue(const edge e, const std::string& text) override;
  bool setAllNodeStringValue(const std::string& text) override;
  bool setAllEdgeStringValue(const std::string& text) override;

 protected:
  // Hook for derived kinds that keep more than the values; called at the end of an assignment.
  virtual void clone_handler(AbstractProperty&) {}

  MutableContainer<NodeValue> nodeValues;
  MutableContainer<EdgeValue> edgeValues;
  NodeValue nodeDefaultValue;
  EdgeValue edgeDefaultValue;
};

extern template class AbstractProperty<ColorType, ColorType, PropertyInterface>;

}  // namespace grv

#include <grivane/cxx/AbstractProperty.cxx>

#endif
