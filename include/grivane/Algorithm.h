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
  // Whether the plug-in declared (declareValueWise) that each element's result depends only on
  // that element's own input value and on the set of distinct values among the elements it
  // works on: not on how many elements share a value, nor on the graph's structure or order.
  // A host may then run it once on a small graph holding each distinct value once, with the
  // same parameters, and give every element of a large graph the result of its value. Not
  // declared unless the plug-in says so.
  bool valueWise() const;

  Graph* graph;
  PluginProgress* pluginProgress;
  DataSet* dataSet;

 protected:
  // Called from the constructor of a plug-in for which valueWise() holds. Kept beside the
  // object, not in it, so that plug-ins built before the declaration existed keep their layout.
  void declareValueWise();
};

}  // namespace grv

#endif
