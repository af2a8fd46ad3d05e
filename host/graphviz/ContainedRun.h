#ifndef GRIVANE_HOST_CONTAINEDRUN_H
#define GRIVANE_HOST_CONTAINEDRUN_H

#include <functional>
#include <string>
#include <vector>

namespace grvhost {

// Runs a piece of work in a child process, so that a crash inside a library (Graphviz's layout
// and rendering) becomes an error of ours instead of taking the command down with it. The child
// reports through a pipe; the parent waits, collects the reports and, on a terminal, shows how
// long the current stage has taken.
class ContainedRun {
 public:
  struct Outcome {
    bool succeeded = false;
    // The work ended without saying how (a signal, or an exit without a verdict): `crash` says
    // how it ended; `error` is then empty.
    bool crashed = false;
    std::string crash;
    std::string error;
    std::vector<std::string> warnings;
    std::vector<std::string> results;
  };

  // The work runs in the child with `run` to report through; it returns true, or false with
  // `error` set. `stage` names what it does first, for the elapsed-time display.
  using Work = std::function<bool(ContainedRun& run, std::string& error)>;
  static Outcome run(const std::string& stage, const Work& work);

  // For the work, in the child: names the stage it has reached, passes on one warning line, and
  // hands the parent one line of its result.
  void stage(const std::string& name);
  void warning(const std::string& line);
  void result(const std::string& line);

  ContainedRun(const ContainedRun&) = delete;
  ContainedRun& operator=(const ContainedRun&) = delete;

 private:
  explicit ContainedRun(int descriptor) : descriptor(descriptor) {}
  void send(char type, const std::string& text);

  int descriptor;
};

}  // namespace grvhost

#endif
