#include <grivane/ColorAlgorithm.h>

#include <grivane/TemplateAlgorithm.h>

namespace grv {

// The one instance of the template the core compiles: the base of every colouring plug-in.
template class TemplateAlgorithm<ColorProperty>;

ColorAlgorithm::ColorAlgorithm(const PluginContext* context)
    : TemplateAlgorithm<ColorProperty>(context) {}
ColorAlgorithm::~ColorAlgorithm() = default;

}  // namespace grv
