/*
 * Lets SimplePluginProgress record the latest step and answer with currentState, unchanged.
 */
#include <grivane/PluginProgress.h>

namespace grv {

PluginProgress::~PluginProgress() = default;

ProgressState SimplePluginProgress::progress(int step, int maxStep) {
  lastStep = step;
  lastMaxStep = maxStep;
  return currentState;
}

}  // namespace grv
