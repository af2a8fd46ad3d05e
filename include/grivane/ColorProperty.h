#ifndef GRIVANE_COLORPROPERTY_H
#define GRIVANE_COLORPROPERTY_H

#include <grivane/AbstractProperty.h>
#include <grivane/CoreExport.h>

namespace grv {

// A colour for every node and every edge.
class GRIVANE_CORE_EXPORT ColorProperty
    : public AbstractProperty<ColorType, ColorType, PropertyInterface> {
 public:
  ColorProperty(Graph* graph, const std::string& name = "");
  std::string getTypename() const override;
  // Assignment goes through the virtual operator= of the value operations, so that a derived
  // class's own version is used.
  ColorProperty& operator=(ColorProperty& prop) {
    static_cast<AbstractProperty&>(*this) = prop;
    return *this;
  }
};

}  // namespace grv

#endif
