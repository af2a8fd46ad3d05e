/*
 * Runs one program to its end and returns its exit status with all it wrote. The child's output
 * goes to two files in the run directory, which are read back and deleted once the child has
 * ended. The calling process changes its own directory for the spawn and then returns to the old
 * one, so nothing else in it may depend on relative paths meanwhile.
 */
#ifndef GRIVANE_TESTS_COMMANDRUNNER_H
#define GRIVANE_TESTS_COMMANDRUNNER_H

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestFiles.h"

// A program run in a directory with standard output and error captured, and variables added to
// its environment.
struct CommandOutcome {
  // Stays -1 when the directory can't be entered or the spawn fails.
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

inline CommandOutcome runCommand(const std::string& directory, const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment = {}) {
  const std::string outPath = directory + "/.stdout";
  const std::string errPath = directory + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into the strings of `all`, which must not change again before the spawn.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Added variables go before the inherited ones, so that a lookup taking the first match, as
  // glibc's getenv does, finds them.
  std::vector<std::string> variables(environment);
  for (char** variable = environ; *variable != nullptr; ++variable)
    variables.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* current = get_current_dir_name();
  const std::string cwd = current != nullptr ? current : ".";
  std::free(current);
  CommandOutcome outcome;
  pid_t child = 0;
  if (chdir(directory.c_str()) == 0 &&
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    // An exit code of 3 gives 3; death by signal 9 gives 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (chdir(cwd.c_str()) != 0) outcome.status = -1;
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = readFile(outPath);
  outcome.err = readFile(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return outcome;
}

#endif
