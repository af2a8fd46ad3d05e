#ifndef GRIVANE_COLORALGORITHM_H
#define GRIVANE_COLORALGORITHM_H

#include <grivane/ColorProperty.h>
#include <grivane/CoreExport.h>
#include <grivane/TemplateAlgorithm.h>

namespace grv {

// An algorithm that computes a colour for elements of a graph into `result`.
class GRIVANE_CORE_EXPORT ColorAlgorithm : public TemplateAlgorithm<ColorProperty> {
 public:
  explicit ColorAlgorithm(const PluginContext* context);
  ~ColorAlgorithm() override;
  std::string category() const override { return COLOR_ALGORITHM_CATEGORY; }
};

}  // namespace grv

#endif
