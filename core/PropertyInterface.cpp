#include <grivane/PropertyInterface.h>

#include <algorithm>

#include <grivane/PropertyObserver.h>

namespace grv {

PropertyObserver::~PropertyObserver() = default;

PropertyInterface::PropertyInterface(Graph* graph, const std::string& name)
    : graph(graph), name(name) {}

PropertyInterface::~PropertyInterface() = default;

void PropertyInterface::addObserver(PropertyObserver* observer) {
  if (std::find(observers.begin(), observers.end(), observer) == observers.end())
    observers.push_back(observer);
}

void PropertyInterface::removeObserver(PropertyObserver* observer) {
  observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

// Observers may add or remove observers from a callback, so each notification walks a copy.
#define GRIVANE_SEND(call)                                   \
  const std::vector<PropertyObserver*> listening(observers); \
  for (PropertyObserver * observer : listening) observer->call

void PropertyInterface::sendBeforeSetNodeValue(const node n) {
  GRIVANE_SEND(beforeSetNodeValue(this, n));
}
void PropertyInterface::sendAfterSetNodeValue(const node n) {
  GRIVANE_SEND(afterSetNodeValue(this, n));
}
void PropertyInterface::sendBeforeSetEdgeValue(const edge e) {
  GRIVANE_SEND(beforeSetEdgeValue(this, e));
}
void PropertyInterface::sendAfterSetEdgeValue(const edge e) {
  GRIVANE_SEND(afterSetEdgeValue(this, e));
}
void PropertyInterface::sendBeforeSetAllNodeValue() { GRIVANE_SEND(beforeSetAllNodeValue(this)); }
void PropertyInterface::sendAfterSetAllNodeValue() { GRIVANE_SEND(afterSetAllNodeValue(this)); }
void PropertyInterface::sendBeforeSetAllEdgeValue() { GRIVANE_SEND(beforeSetAllEdgeValue(this)); }
void PropertyInterface::sendAfterSetAllEdgeValue() { GRIVANE_SEND(afterSetAllEdgeValue(this)); }

#undef GRIVANE_SEND

}  // namespace grv
