#ifndef GRIVANE_TESTS_COMMANDPROCESS_H
#define GRIVANE_TESTS_COMMANDPROCESS_H

// Runs a program as a user would, in a directory of the test's choosing, with standard input
// from /dev/null and standard output and error captured in files, every signal at its default
// and any variables the test adds to its environment.

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestFiles.h"

extern char** environ;

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended the program
  std::string out;
  std::string err;
};

// Starts `program` in `directory`; standard output goes to `outPath` and error to `errPath`.
// `environment` holds NAME=value entries that take precedence over the inherited ones.
// Returns the process id, or -1.
inline pid_t startProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& directory, const std::string& outPath,
                          const std::string& errPath,
                          const std::vector<std::string>& environment = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // A test runner may ignore or block signals; the program gets them as a user's shell gives.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> all_arguments{program};
  all_arguments.insert(all_arguments.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all_arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The first of duplicate names is the one getenv finds, so the additions go first.
  std::vector<std::string> variables(environment);
  for (char** variable = environ; *variable != nullptr; ++variable)
    variables.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* current = get_current_dir_name();
  const std::string cwd = current != nullptr ? current : ".";
  std::free(current);
  pid_t child = -1;
  if (chdir(directory.c_str()) == 0) {
    if (posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
      child = -1;
    if (chdir(cwd.c_str()) != 0) child = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

inline int waitForProcess(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `program` to its end in `directory`; `outPath` defaults to a file of that directory.
inline Outcome runProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& directory, std::string outPath = "",
                          const std::vector<std::string>& environment = {}) {
  const bool captured = outPath.empty();
  if (captured) outPath = directory + "/.stdout";
  const std::string errPath = directory + "/.stderr";
  Outcome outcome;
  outcome.status =
      waitForProcess(startProcess(program, arguments, directory, outPath, errPath, environment));
  if (captured) outcome.out = readFile(outPath);
  outcome.err = readFile(errPath);
  return outcome;
}

#endif
