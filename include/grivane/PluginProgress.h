#ifndef GRIVANE_PLUGINPROGRESS_H
#define GRIVANE_PLUGINPROGRESS_H

#include <string>

#include <grivane/CoreExport.h>

namespace grv {

enum ProgressState { GRV_CONTINUE = 0, GRV_CANCEL = 1, GRV_STOP = 2 };

// Where a long-running plug-in reports how far it is, and learns whether to go on.
class GRIVANE_CORE_EXPORT PluginProgress {
 public:
  virtual ~PluginProgress();
  virtual ProgressState progress(int step, int maxStep) = 0;
  virtual void setComment(const std::string& comment) = 0;
  virtual ProgressState state() const = 0;
};

// Remembers the last report; a host may derive from it to show progress.
class GRIVANE_CORE_EXPORT SimplePluginProgress : public PluginProgress {
 public:
  ProgressState progress(int step, int maxStep) override;
  void setComment(const std::string& comment) override { lastComment = comment; }
  ProgressState state() const override { return currentState; }
  void setState(ProgressState state) { currentState = state; }
  int step() const { return lastStep; }
  int maxStep() const { return lastMaxStep; }
  const std::string& comment() const { return lastComment; }

 private:
  int lastStep = 0;
  int lastMaxStep = 0;
  std::string lastComment;
  ProgressState currentState = GRV_CONTINUE;
};

}  // namespace grv

#endif
