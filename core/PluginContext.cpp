/*
 * Defines the defaulted PluginContext destructor out of line, in one place.
 */
#include <grivane/PluginContext.h>

namespace grv {

PluginContext::~PluginContext() = default;

}  // namespace grv
