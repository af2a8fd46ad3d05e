#ifndef GRIVANE_PLUGINCONTEXT_H
#define GRIVANE_PLUGINCONTEXT_H

#include <grivane/CoreExport.h>

namespace grv {

class DataSet;
class Graph;
class PluginProgress;

// What the framework hands a factory when it creates a plug-in object.
class GRIVANE_CORE_EXPORT PluginContext {
 public:
  virtual ~PluginContext();
};

// The context of an algorithm: what it works on. The algorithm's constructor takes these over.
class GRIVANE_CORE_EXPORT AlgorithmContext : public PluginContext {
 public:
  AlgorithmContext(Graph* graph = nullptr, DataSet* dataSet = nullptr,
                   PluginProgress* pluginProgress = nullptr)
      : graph(graph), dataSet(dataSet), pluginProgress(pluginProgress) {}
  Graph* graph;
  DataSet* dataSet;
  PluginProgress* pluginProgress;
};

}  // namespace grv

#endif
