/*
 * Callback interface with empty default bodies, so an observer overrides just the events it needs.
 * PropertyInterface's notify methods lead to these calls and skip them when no observer is
 * registered; the set-all pairs carry no element because they concern the whole property.
 */
#ifndef GRIVANE_PROPERTYOBSERVER_H
#define GRIVANE_PROPERTYOBSERVER_H

#include <grivane/CoreExport.h>
#include <grivane/Edge.h>
#include <grivane/Node.h>

namespace grv {

class PropertyInterface;

// Receives a property's change notifications, synchronously and in the order they are sent.
class GRIVANE_CORE_EXPORT PropertyObserver {
 public:
  virtual ~PropertyObserver();
  virtual void beforeSetNodeValue(PropertyInterface*, const node) {}
  virtual void afterSetNodeValue(PropertyInterface*, const node) {}
  virtual void beforeSetEdgeValue(PropertyInterface*, const edge) {}
  virtual void afterSetEdgeValue(PropertyInterface*, const edge) {}
  virtual void beforeSetAllNodeValue(PropertyInterface*) {}
  virtual void afterSetAllNodeValue(PropertyInterface*) {}
  virtual void beforeSetAllEdgeValue(PropertyInterface*) {}
  virtual void afterSetAllEdgeValue(PropertyInterface*) {}
};

}  // namespace grv

#endif
