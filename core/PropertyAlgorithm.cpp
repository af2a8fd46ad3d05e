/*
 * Hands the plug-in context on to Algorithm and adds nothing.
 */
#include <grivane/PropertyAlgorithm.h>

namespace grv {

PropertyAlgorithm::PropertyAlgorithm(const PluginContext* context) : Algorithm(context) {}
PropertyAlgorithm::~PropertyAlgorithm() = default;

}  // namespace grv
