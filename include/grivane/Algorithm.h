#ifndef GRIVANE_ALGORITHM_H
#define GRIVANE_ALGORITHM_H

#include <string>

#include <grivane/AlgorithmCategories.h>
#include <grivane/CoreExport.h>
#include <grivane/Plugin.h>

namespace grv {

class DataSet;
class Graph;
class PluginContext;
class PluginProgress;

// A plug-in that works on a graph. The framework sets the four pointers before it calls run();
// the algorithm never frees what they point to.
class GRIVANE_CORE_EXPORT Algorithm : public Plugin {
 public:
  explicit Algorithm(const PluginContext* context);
  ~Algorithm() override;
  std::string icon() const override { return ":/grivane/gui/icons/32/plugin_algorithm.png"; }
  virtual bool run() = 0;
  // Whether the algorithm accepts its input; a refusal explains itself through `message`.
  virtual bool check(std::string& message) {
    (void)message;
    return true;
  }

  Graph* graph;
  PluginProgress* pluginProgress;
  DataSet* dataSet;
};

}  // namespace grv

#endif
