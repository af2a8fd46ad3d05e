#ifndef GRIVANE_PROPERTYINTERFACE_H
#define GRIVANE_PROPERTYINTERFACE_H

#include <string>
#include <vector>

#include <grivane/CoreExport.h>
#include <grivane/Edge.h>
#include <grivane/Iterator.h>
#include <grivane/Node.h>

namespace grv {

class Graph;
class PropertyObserver;

// The base of every property: one value per node and per edge of `graph`, observable.
class GRIVANE_CORE_EXPORT PropertyInterface {
 public:
  PropertyInterface(Graph* graph, const std::string& name);
  PropertyInterface(const PropertyInterface&) = delete;
  PropertyInterface& operator=(const PropertyInterface&) = delete;
  virtual ~PropertyInterface();

  const std::string& getName() const { return name; }
  Graph* getGraph() const { return graph; }
  // Mangled run-time name of the concrete property class.
  virtual std::string getTypename() const = 0;

  // Gives this property the values of `property`, when it is of the same kind.
  virtual void copy(PropertyInterface* property) = 0;
  // The elements whose value differs from the default; null `graph` means this property's graph.
  virtual Iterator<node>* getNonDefaultValuatedNodes(const Graph* graph = nullptr) const = 0;
  virtual Iterator<edge>* getNonDefaultValuatedEdges(const Graph* graph = nullptr) const = 0;
  virtual unsigned int numberOfNonDefaultValuatedNodes() const = 0;
  virtual unsigned int numberOfNonDefaultValuatedEdges() const = 0;

  // Values as text, in the value type's own text form; the setters return false on bad text.
  virtual std::string getNodeStringValue(const node n) const = 0;
  virtual std::string getEdgeStringValue(const edge e) const = 0;
  virtual std::string getNodeDefaultStringValue() const = 0;
  virtual std::string getEdgeDefaultStringValue() const = 0;
  virtual bool setNodeStringValue(const node n, const std::string& text) = 0;
  virtual bool setEdgeStringValue(const edge e, const std::string& text) = 0;
  virtual bool setAllNodeStringValue(const std::string& text) = 0;
  virtual bool setAllEdgeStringValue(const std::string& text) = 0;

  void addObserver(PropertyObserver* observer);
  void removeObserver(PropertyObserver* observer);
  bool hasObservers() const { return !observers.empty(); }

  // Sent around every store; they cost one test when nobody listens.
  void notifyBeforeSetNodeValue(const node n) {
    if (!observers.empty()) sendBeforeSetNodeValue(n);
  }
  void notifyAfterSetNodeValue(const node n) {
    if (!observers.empty()) sendAfterSetNodeValue(n);
  }
  void notifyBeforeSetEdgeValue(const edge e) {
    if (!observers.empty()) sendBeforeSetEdgeValue(e);
  }
  void notifyAfterSetEdgeValue(const edge e) {
    if (!observers.empty()) sendAfterSetEdgeValue(e);
  }
  void notifyBeforeSetAllNodeValue() {
    if (!observers.empty()) sendBeforeSetAllNodeValue();
  }
  void notifyAfterSetAllNodeValue() {
    if (!observers.empty()) sendAfterSetAllNodeValue();
  }
  void notifyBeforeSetAllEdgeValue() {
    if (!observers.empty()) sendBeforeSetAllEdgeValue();
  }
  void notifyAfterSetAllEdgeValue() {
    if (!observers.empty()) sendAfterSetAllEdgeValue();
  }

  Graph* graph;

 protected:
  std::string name;

 private:
  void sendBeforeSetNodeValue(const node n);
  void sendAfterSetNodeValue(const node n);
  void sendBeforeSetEdgeValue(const edge e);
  void sendAfterSetEdgeValue(const edge e);
  void sendBeforeSetAllNodeValue();
  void sendAfterSetAllNodeValue();
  void sendBeforeSetAllEdgeValue();
  void sendAfterSetAllEdgeValue();

  std::vector<PropertyObserver*> observers;
};

}  // namespace grv

#endif
