/*
 * Keeps a property's observers and notifies them around value changes: each send method gives one
 * callback to sendToEach, which calls the observers in the order they were added. The list holds
 * plain pointers that are not deleted here, so an observer must be removed before it dies.
 */
#include <grivane/PropertyInterface.h>

#include <algorithm>

#include <grivane/PropertyObserver.h>

namespace grv {

PropertyObserver::~PropertyObserver() = default;

PropertyInterface::PropertyInterface(Graph* graph, const std::string& name)
    : graph(graph), name(name) {}

PropertyInterface::~PropertyInterface() = default;

void PropertyInterface::addObserver(PropertyObserver* observer) {
  // An observer added twice is kept once, so it gets one call per notification and one removal is
  // enough.
  if (std::find(observers.begin(), observers.end(), observer) == observers.end())
    observers.push_back(observer);
}

void PropertyInterface::removeObserver(PropertyObserver* observer) {
  // Removing an observer that is not in the list changes nothing; the others keep their order.
  observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

namespace {

// Observers may add or remove observers from a callback, so each notification walks a copy. The
// usual handful is copied onto the stack: a notification is sent around every store, and a
// fresh allocation for each was most of what an observed store cost.
template <typename CALL>
void sendToEach(const std::vector<PropertyObserver*>& observers, CALL call) {
  constexpr std::size_t onStack = 8;
  if (observers.size() <= onStack) {
    PropertyObserver* listening[onStack];
    // Taken before the first call, because a callback may change observers.size() while the array
    // keeps its entries.
    const std::size_t count = observers.size();
    std::copy(observers.begin(), observers.end(), listening);
    // An observer removed by an earlier callback is still called in this round, so it must stay
    // alive until the round ends; one added waits for the next notification.
    for (std::size_t k = 0; k < count; ++k) call(listening[k]);
    return;
  }
  // From the ninth observer on, the copy goes to the heap.
  const std::vector<PropertyObserver*> listening(observers);
  for (PropertyObserver* observer : listening) call(observer);
}

}  // namespace

void PropertyInterface::sendBeforeSetNodeValue(const node n) {
  sendToEach(observers, [&](PropertyObserver* observer) { observer->beforeSetNodeValue(this, n); });
}
void PropertyInterface::sendAfterSetNodeValue(const node n) {
  sendToEach(observers, [&](PropertyObserver* observer) { observer->afterSetNodeValue(this, n); });
}
void PropertyInterface::sendBeforeSetEdgeValue(const edge e) {
  sendToEach(observers, [&](PropertyObserver* observer) { observer->beforeSetEdgeValue(this, e); });
}
void PropertyInterface::sendAfterSetEdgeValue(const edge e) {
  sendToEach(observers, [&](PropertyObserver* observer) { observer->afterSetEdgeValue(this, e); });
}
void PropertyInterface::sendBeforeSetAllNodeValue() {
  sendToEach(observers, [&](PropertyObserver* observer) { observer->beforeSetAllNodeValue(this); });
}
void PropertyInterface::sendAfterSetAllNodeValue() {
  sendToEach(observers, [&](PropertyObserver* observer) { observer->afterSetAllNodeValue(this); });
}
void PropertyInterface::sendBeforeSetAllEdgeValue() {
  sendToEach(observers, [&](PropertyObserver* observer) { observer->beforeSetAllEdgeValue(this); });
}
void PropertyInterface::sendAfterSetAllEdgeValue() {
  sendToEach(observers, [&](PropertyObserver* observer) { observer->afterSetAllEdgeValue(this); });
}

}  // namespace grv
