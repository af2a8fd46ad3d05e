#ifndef GRIVANE_PROPERTYALGORITHM_H
#define GRIVANE_PROPERTYALGORITHM_H

#include <grivane/Algorithm.h>
#include <grivane/CoreExport.h>

namespace grv {

// An algorithm whose result is a property.
class GRIVANE_CORE_EXPORT PropertyAlgorithm : public Algorithm {
 public:
  explicit PropertyAlgorithm(const PluginContext* context);
  ~PropertyAlgorithm() override;
  std::string category() const override { return PROPERTY_ALGORITHM_CATEGORY; }
};

}  // namespace grv

#endif
