#ifndef GRIVANE_NUMERICPROPERTY_H
#define GRIVANE_NUMERICPROPERTY_H

#include <grivane/CoreExport.h>
#include <grivane/PropertyInterface.h>

namespace grv {

// A property whose values can be read as numbers, whatever its value type.
class GRIVANE_CORE_EXPORT NumericProperty : public PropertyInterface {
 public:
  using PropertyInterface::PropertyInterface;
  virtual double getNodeDoubleValue(const node n) const = 0;
  virtual double getEdgeDoubleValue(const edge e) const = 0;
};

}  // namespace grv

#endif
