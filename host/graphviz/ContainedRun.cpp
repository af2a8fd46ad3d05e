/*
 * Forks a child for the work and turns the lines it writes to a pipe into an Outcome. The child
 * sends stages, warnings and results while it works, then one verdict line, done or error, before
 * it exits. The parent reads until the pipe closes, sorting lines by their first character, and
 * only then collects the exit status. Success needs both a verdict and a clean exit.
 */
#include "ContainedRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace grvhost {

namespace {

// One report per line: a type character, then the text.
constexpr char stageReport = 'S';
constexpr char warningReport = 'W';
constexpr char errorReport = 'E';
constexpr char resultReport = 'R';
constexpr char doneReport = 'D';

// The elapsed time appears once a stage has lasted this long, and is updated this often.
constexpr auto firstDisplay = std::chrono::seconds(1);
constexpr int displayIntervalMs = 1000;

// A pipe may take only part of the data, so the rest is offered again. Errors other than an
// interruption end the writing without notice to the caller.
void writeAll(int descriptor, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t written = write(descriptor, data.data() + done, data.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

[[noreturn]] void runChild(int descriptor, const ContainedRun::Work& work, ContainedRun& reporter) {
  // The parent cleans up on these signals; the child just ends, and ends with its parent.
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::string error;
  bool succeeded = false;
  // An exception that left this function would unwind into the child's copy of the parent's
  // callers, so its message becomes the error verdict instead.
  try {
    succeeded = work(reporter, error);
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  writeAll(descriptor,
           std::string(1, succeeded ? doneReport : errorReport) + (succeeded ? "" : error) + "\n");
  close(descriptor);
  // No destructors or exit handlers: they belong to the parent's copy of the process.
  _exit(0);
}

// Shows the stage and its elapsed seconds on one line of a terminal.
class ElapsedDisplay {
 public:
  explicit ElapsedDisplay(std::string stage)
      : stage(std::move(stage)),
        terminal(isatty(STDERR_FILENO) == 1),
        started(std::chrono::steady_clock::now()) {}
  ~ElapsedDisplay() {
    if (shown) std::fprintf(stderr, "\n");
  }
  // Ends the line on show, so the finished stage keeps its last time on screen, and restarts the
  // clock for the new one.
  void setStage(std::string name) {
    if (shown) std::fprintf(stderr, "\n");
    shown = false;
    stage = std::move(name);
    started = std::chrono::steady_clock::now();
  }
  // The carriage return overwrites the previous time in place. Seconds are cut, not rounded: after
  // 2.7 s it shows 2 s.
  void update() {
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (!terminal || elapsed < firstDisplay) return;
    std::fprintf(
        stderr, "\r%s: %lld s", stage.c_str(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
    std::fflush(stderr);
    shown = true;
  }

 private:
  std::string stage;
  bool terminal;
  bool shown = false;
  std::chrono::steady_clock::time_point started;
};

std::string describeEnd(int status) {
  if (WIFSIGNALED(status)) {
    const int signalNumber = WTERMSIG(status);
    const char* name = strsignal(signalNumber);
    return "killed by signal " + std::to_string(signalNumber) +
           (name != nullptr ? std::string(" (") + name + ")" : std::string());
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status)) + " without finishing";
}

}  // namespace

// A line break inside the text would end the report early, so it becomes a space: the warning "a",
// line break, "b" travels as "Wa b".
void ContainedRun::send(char type, const std::string& text) {
  std::string line(1, type);
  for (const char c : text) line += c == '\n' ? ' ' : c;
  writeAll(descriptor, line + "\n");
}

void ContainedRun::stage(const std::string& name) { send(stageReport, name); }

void ContainedRun::warning(const std::string& line) { send(warningReport, line); }

void ContainedRun::result(const std::string& line) { send(resultReport, line); }

ContainedRun::Outcome ContainedRun::run(const std::string& stage, const Work& work) {
  Outcome outcome;
  int channel[2];
  if (pipe(channel) != 0) {
    outcome.error = std::string("cannot start a process: ") + std::strerror(errno);
    return outcome;
  }
  // Whatever the parent has buffered must not be written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    // The message is built before the closes, which may change errno.
    outcome.error = std::string("cannot start a process: ") + std::strerror(errno);
    close(channel[0]);
    close(channel[1]);
    return outcome;
  }
  if (child == 0) {
    close(channel[0]);
    ContainedRun reporter(channel[1]);
    runChild(channel[1], work, reporter);
  }
  // While the parent held its own write end open, read would never report the end of the pipe, and
  // the loop would not finish after the child's exit.
  close(channel[1]);

  ElapsedDisplay display(stage);
  std::string pending;
  bool verdict = false;
  char buffer[4096];
  for (;;) {
    pollfd waiting{channel[0], POLLIN, 0};
    // The timeout lets the elapsed time advance while the child is silent; a timeout or an
    // interrupting signal just goes round again.
    const int ready = poll(&waiting, 1, displayIntervalMs);
    if (ready < 0 && errno != EINTR) break;
    display.update();
    if (ready <= 0) continue;
    const ssize_t count = read(channel[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    // A read can end in the middle of a line, so the remainder waits here: "Wab" and then "c" with
    // its line break give the one warning "abc".
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t end = 0;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.empty()) continue;
      const std::string text = line.substr(1);
      switch (line[0]) {
        case stageReport:
          display.setStage(text);
          break;
        case warningReport:
          outcome.warnings.push_back(text);
          break;
        case resultReport:
          outcome.results.push_back(text);
          break;
        case errorReport:
          verdict = true;
          outcome.error = text;
          break;
        case doneReport:
          verdict = true;
          outcome.succeeded = true;
          break;
        default:
          break;
      }
    }
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child can still be killed after sending its verdict, so the exit status must agree with it.
  // Otherwise the run counts as crashed, while the warnings and results received so far are kept.
  if (!verdict || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    outcome.succeeded = false;
    outcome.crashed = true;
    outcome.crash = describeEnd(status);
    outcome.error.clear();
  }
  return outcome;
}

}  // namespace grvhost
