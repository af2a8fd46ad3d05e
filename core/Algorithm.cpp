/*
 * Fills an algorithm's graph, data set and progress object from its creation context, and keeps
 * the value-wise declarations outside the objects, in one process-wide set of addresses.
 * declareValueWise adds an address, valueWise looks it up and the destructor removes it, each
 * under the same mutex.
 */
#include <grivane/Algorithm.h>

#include <mutex>
#include <unordered_set>

#include <grivane/PluginContext.h>

namespace grv {

namespace {

// The algorithms that declared themselves value-wise, alive.
struct ValueWise {
  std::mutex mutex;
  std::unordered_set<const Algorithm*> declared;
};

// Never destroyed: plug-ins' descriptions may be destroyed after static objects at exit.
ValueWise& valueWiseAlgorithms() {
  static ValueWise* const algorithms = new ValueWise;
  return *algorithms;
}

}  // namespace

Algorithm::Algorithm(const PluginContext* context)
    : graph(nullptr), pluginProgress(nullptr), dataSet(nullptr) {
  // A null context, or one of another kind, leaves the three pointers null.
  if (const auto* algorithmContext = dynamic_cast<const AlgorithmContext*>(context)) {
    graph = algorithmContext->graph;
    dataSet = algorithmContext->dataSet;
    pluginProgress = algorithmContext->pluginProgress;
  }
}

Algorithm::~Algorithm() {
  ValueWise& algorithms = valueWiseAlgorithms();
  const std::lock_guard<std::mutex> lock(algorithms.mutex);
  // Without this, a later algorithm allocated at the same address would count as declared.
  algorithms.declared.erase(this);
}

void Algorithm::declareValueWise() {
  ValueWise& algorithms = valueWiseAlgorithms();
  const std::lock_guard<std::mutex> lock(algorithms.mutex);
  algorithms.declared.insert(this);
}

bool Algorithm::valueWise() const {
  ValueWise& algorithms = valueWiseAlgorithms();
  const std::lock_guard<std::mutex> lock(algorithms.mutex);
  return algorithms.declared.count(this) != 0;
}

}  // namespace grv
