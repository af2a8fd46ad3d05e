#include <grivane/Algorithm.h>

#include <grivane/PluginContext.h>

namespace grv {

Algorithm::Algorithm(const PluginContext* context)
    : graph(nullptr), pluginProgress(nullptr), dataSet(nullptr) {
  if (const auto* algorithmContext = dynamic_cast<const AlgorithmContext*>(context)) {
    graph = algorithmContext->graph;
    dataSet = algorithmContext->dataSet;
    pluginProgress = algorithmContext->pluginProgress;
  }
}

Algorithm::~Algorithm() = default;

}  // namespace grv
