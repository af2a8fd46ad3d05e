#ifndef GRIVANE_HOST_PROGRESS_H
#define GRIVANE_HOST_PROGRESS_H

#include <cstddef>
#include <string>

namespace grvhost {

// Shows how far a long step is, as a percentage on standard error, and only when standard error
// is a terminal and the step is large enough to take a noticeable time.
class Progress {
 public:
  Progress(std::string label, std::size_t total);
  // Shown whatever the total when `expectedLong`: a step whose cost does not follow its size.
  Progress(std::string label, std::size_t total, bool expectedLong);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  void advance(std::size_t done) {
    if (shown && done >= nextReport) report(done);
  }
  // The same with a note after the percentage, such as the time left.
  void advance(std::size_t done, const std::string& withNote) {
    if (!shown || done < nextReport) return;
    note = withNote;
    report(done);
  }
  // Prints one line when standard error is a terminal, for steps without a count.
  static void announce(const std::string& message);
  // The same, only for inputs large enough to take a noticeable time.
  static void announceLarge(const std::string& message, std::size_t bytes);
  // Shows nothing from now on: in a child process whose parent shows the progress.
  static void silence();

 private:
  void report(std::size_t done);

  std::string label;
  std::size_t total;
  std::size_t nextReport = 0;
  std::string note;
  bool shown;
};

}  // namespace grvhost

#endif
