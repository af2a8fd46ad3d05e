// Template definitions of grv::AbstractProperty, included by AbstractProperty.h.

#include <memory>

#include <grivane/Error.h>
#include <grivane/Graph.h>

namespace grv {

namespace detail {

// Element handles made from stored indexes, keeping those that belong to `graph` (all of them
// when there is no graph).
template <typename ELT>
class StoredElementIterator final : public Iterator<ELT> {
 public:
  // Takes ownership of `indexes`, which may be null and then gives an empty iteration; `graph` is
  // only borrowed and must outlive the iterator. The first match is searched here so that
  // hasNext() is right before any call of next().
  StoredElementIterator(Iterator<unsigned int>* indexes, const Graph* graph)
      : indexes(indexes), graph(graph) {
    advance();
  }
  // Works one element ahead of the caller. With stored indexes 2, 5, 9 and a graph holding 2 and
  // 9, the constructor stops at 2; the first next() returns 2, skips 5 and holds 9; the second
  // returns 9 and finds the end.
  ELT next() override {
    const ELT found = current;
    advance();
    return found;
  }
  bool hasNext() override { return current.isValid(); }

 private:
  void advance() {
    // The default handle is the end mark: when the indexes run out it stays in `current`, and
    // hasNext() reads it as invalid.
    current = ELT();
    while (indexes && indexes->hasNext()) {
      const ELT candidate(indexes->next());
      if (graph == nullptr || graph->isElement(candidate)) {
        current = candidate;
        return;
      }
    }
  }
  std::unique_ptr<Iterator<unsigned int>> indexes;
  const Graph* graph;
  ELT current;
};

}  // namespace detail

// The default is kept twice, in the container and in the member beside it. Both start from the
// same traits value and must stay equal, since the non-default iterators compare stored values
// with the member.
template <class Tnode, class Tedge, class Tprop>
AbstractProperty<Tnode, Tedge, Tprop>::AbstractProperty(Graph* graph, const std::string& name)
    : Tprop(graph, name),
      nodeValues(Tnode::defaultValue()),
      edgeValues(Tedge::defaultValue()),
      nodeDefaultValue(Tnode::defaultValue()),
      edgeDefaultValue(Tedge::defaultValue()) {}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setNodeValue(const node n, const NodeValue& v) {
  // Sent while the old value is still stored, so an observer can read it; the matching call after
  // the store sees the new one.
  this->notifyBeforeSetNodeValue(n);
  nodeValues.set(n.id, v);
  this->notifyAfterSetNodeValue(n);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setEdgeValue(const edge e, const EdgeValue& v) {
  this->notifyBeforeSetEdgeValue(e);
  edgeValues.set(e.id, v);
  this->notifyAfterSetEdgeValue(e);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeValue(const NodeValue& v) {
  this->notifyBeforeSetAllNodeValue();
  // The member changes together with the container, between the two notifications. Left stale, it
  // would make getNonDefaultValuatedNodes() compare against the former default.
  nodeDefaultValue = v;
  nodeValues.setAll(v);
  this->notifyAfterSetAllNodeValue();
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeValue(const EdgeValue& v) {
  this->notifyBeforeSetAllEdgeValue();
  edgeDefaultValue = v;
  edgeValues.setAll(v);
  this->notifyAfterSetAllEdgeValue();
}

template <class Tnode, class Tedge, class Tprop>
template <typename VALUE_OF>
void AbstractProperty<Tnode, Tedge, Tprop>::setNodeValues(const std::vector<node>& nodes,
                                                          VALUE_OF valueOf) {
  // Asked once for the whole batch: this path sends no notifications and reads the handles through
  // a raw pointer, so `valueOf` must not resize or reallocate `nodes`.
  if (!this->hasObservers()) {
    const node* const handles = nodes.data();
    return nodeValues.setBatch(
        nodes.size(), [handles](std::size_t k) { return handles[k].id; }, valueOf);
  }
  // Observers may change the graph, and so the vector, between two stores.
  nodeValues.setBatch(
      nodes.size(), [&nodes](std::size_t k) { return nodes[k].id; }, valueOf,
      [this, &nodes](std::size_t k, auto store) {
        // Copied before the first notification, so that both notifications name the same element
        // even if an observer alters the vector in between.
        const node element = nodes[k];
        this->notifyBeforeSetNodeValue(element);
        store();
        this->notifyAfterSetNodeValue(element);
      });
}

template <class Tnode, class Tedge, class Tprop>
template <typename VALUE_OF>
void AbstractProperty<Tnode, Tedge, Tprop>::setEdgeValues(const std::vector<edge>& edges,
                                                          VALUE_OF valueOf) {
  // Same two paths as setNodeValues(), with the same condition on `valueOf` and `edges`.
  if (!this->hasObservers()) {
    const edge* const handles = edges.data();
    return edgeValues.setBatch(
        edges.size(), [handles](std::size_t k) { return handles[k].id; }, valueOf);
  }
  // Observers may change the graph, and so the vector, between two stores.
  edgeValues.setBatch(
      edges.size(), [&edges](std::size_t k) { return edges[k].id; }, valueOf,
      [this, &edges](std::size_t k, auto store) {
        const edge element = edges[k];
        this->notifyBeforeSetEdgeValue(element);
        store();
        this->notifyAfterSetEdgeValue(element);
      });
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::copy(PropertyInterface* property) {
  // The cast gives null both for a null argument and for a property built on other template
  // arguments; either way the refusal is logged and not returned to the caller.
  auto* source = dynamic_cast<AbstractProperty*>(property);
  if (source == nullptr) {
    error() << "property \"" << this->getName() << "\": cannot copy from "
            << (property == nullptr ? std::string("no property")
                                    : "\"" + property->getName() + "\", a property of another kind")
            << "; values left unchanged" << std::endl;
    return;
  }
  *this = *source;
}

template <class Tnode, class Tedge, class Tprop>
AbstractProperty<Tnode, Tedge, Tprop>& AbstractProperty<Tnode, Tedge, Tprop>::operator=(
    AbstractProperty& prop) {
  // Without this exit, setAllNodeValue() below would overwrite the very values that are still to
  // be read.
  if (&prop == this) return *this;
  // A property without a graph adopts the source's and so takes the same-graph branch, also when
  // both have none.
  if (this->graph == nullptr) this->graph = prop.graph;

  if (this->graph == prop.graph) {
    // Defaults go first, because setting them afterwards would erase the individual values. For a
    // source with default 0.0 and node 3 at 2.5, everything becomes 0.0, then node 3 alone is
    // stored; observers see one set-all and one single store for the nodes.
    setAllNodeValue(prop.getNodeDefaultValue());
    setAllEdgeValue(prop.getEdgeDefaultValue());
    std::unique_ptr<Iterator<node>> nodes(prop.getNonDefaultValuatedNodes(nullptr));
    while (nodes->hasNext()) {
      const node n = nodes->next();
      setNodeValue(n, prop.getNodeValue(n));
    }
    std::unique_ptr<Iterator<edge>> edges(prop.getNonDefaultValuatedEdges(nullptr));
    while (edges->hasNext()) {
      const edge e = edges->next();
      setEdgeValue(e, prop.getEdgeValue(e));
    }
  } else if (prop.graph == nullptr) {
    // Membership in the source's graph cannot be asked, so no element is known to be shared.
    error() << "property \"" << this->getName() << "\": cannot assign from \"" << prop.getName()
            << "\", which belongs to no graph; values left unchanged" << std::endl;
    // Leaves before clone_handler(), as nothing was copied.
    return *this;
  } else {
    // With different graphs, just the shared elements are copied and this property's defaults
    // stay. If this graph has nodes 1, 2, 3 and the source's has 2, 3, 4, nodes 2 and 3 are set, 1
    // keeps its value and 4 is not visited.
    const std::vector<node>& nodes = this->graph->getNodeVector();
    const unsigned int nodeCount = nodes.size();
    for (unsigned int i = 0; i < nodeCount; ++i) {
      const node n = nodes[i];
      if (prop.graph->containsNode(n)) setNodeValue(n, prop.getNodeValue(n));
    }
    const std::vector<edge>& edges = this->graph->getEdgeVector();
    const unsigned int edgeCount = edges.size();
    for (unsigned int i = 0; i < edgeCount; ++i) {
      const edge e = edges[i];
      if (prop.graph->containsEdge(e)) setEdgeValue(e, prop.getEdgeValue(e));
    }
  }
  // Runs last, once the values of either copying branch are in place.
  clone_handler(prop);
  return *this;
}

template <class Tnode, class Tedge, class Tprop>
Iterator<node>* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultValuatedNodes(
    const Graph* g) const {
  // The caller owns the returned iterator. A null `g` falls back to this property's graph; if that
  // is null too, no stored index is filtered out.
  return new detail::StoredElementIterator<node>(nodeValues.findAll(nodeDefaultValue, false),
                                                 g != nullptr ? g : this->graph);
}

template <class Tnode, class Tedge, class Tprop>
Iterator<edge>* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultValuatedEdges(
    const Graph* g) const {
  return new detail::StoredElementIterator<edge>(edgeValues.findAll(edgeDefaultValue, false),
                                                 g != nullptr ? g : this->graph);
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getNodeStringValue(const node n) const {
  return Tnode::toString(getNodeValue(n));
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getEdgeStringValue(const edge e) const {
  return Tedge::toString(getEdgeValue(e));
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getNodeDefaultStringValue() const {
  return Tnode::toString(nodeDefaultValue);
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDefaultStringValue() const {
  return Tedge::toString(edgeDefaultValue);
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setNodeStringValue(const node n,
                                                               const std::string& text) {
  NodeValue value;
  // Parsing goes into a local value, so bad text returns false with the property untouched and no
  // notification sent.
  if (!Tnode::fromString(value, text)) return false;
  setNodeValue(n, value);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setEdgeStringValue(const edge e,
                                                               const std::string& text) {
  EdgeValue value;
  if (!Tedge::fromString(value, text)) return false;
  setEdgeValue(e, value);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeStringValue(const std::string& text) {
  NodeValue value;
  // On success the parsed value becomes the node default too, through setAllNodeValue(); on
  // failure neither the default nor the stored values change.
  if (!Tnode::fromString(value, text)) return false;
  setAllNodeValue(value);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeStringValue(const std::string& text) {
  EdgeValue value;
  if (!Tedge::fromString(value, text)) return false;
  setAllEdgeValue(value);
  return true;
}

}  // namespace grv
