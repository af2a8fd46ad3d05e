#ifndef GRIVANE_TEMPLATEALGORITHM_H
#define GRIVANE_TEMPLATEALGORITHM_H

#include <grivane/CoreExport.h>
#include <grivane/PropertyAlgorithm.h>

namespace grv {

// A property algorithm whose result is a property of kind Property.
template <class Property>
class GRIVANE_CORE_EXPORT TemplateAlgorithm : public PropertyAlgorithm {
 public:
  explicit TemplateAlgorithm(const PluginContext* context)
      : PropertyAlgorithm(context), result(nullptr) {}
  Property* result;
};

class ColorProperty;
extern template class TemplateAlgorithm<ColorProperty>;

}  // namespace grv

#endif
