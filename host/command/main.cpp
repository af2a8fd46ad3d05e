// The grivane command: loads plug-ins, shows what they are and applies them to graph files.
// Exit status: 0 on success, 1 for bad input or an output that could not be written, 2 for a
// command line it cannot run.

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include <grivane/PluginLister.h>

#include "command/ApplyCommand.h"
#include "command/DescribeCommand.h"
#include "command/Locations.h"
#include "command/PluginsCommand.h"
#include "command/UsageError.h"

namespace {

constexpr int usageStatus = 2;

void requireDirectory(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0)
    throw grvhost::UsageError("--plugins " + path + ": " + std::strerror(errno));
  if (!S_ISDIR(status.st_mode))
    throw grvhost::UsageError("--plugins " + path + ": not a directory");
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("grivane: load graph plug-ins and apply them");
  app.set_version_flag("--version",
                       "grivane " GRIVANE_RELEASE "\nGrivane framework " GRIVANE_RELEASE,
                       "print the command's and the framework's release");
  std::vector<std::string> pluginDirs;
  app.add_option("--plugins", pluginDirs, "another directory of plug-ins");
  app.require_subcommand(1);

  // Each subcommand sets the run it stands for; it runs once the plug-ins are loaded.
  std::function<int()> run;
  grvhost::addPluginsCommand(app, run);
  grvhost::addDescribeCommand(app, run);
  grvhost::addApplyCommand(app, run);
  try {
    app.parse(argc, argv);
    grvhost::refuseEmptyValues(app);
    for (const std::string& dir : pluginDirs) requireDirectory(dir);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    std::cerr << "grivane: " << grvhost::usageMessage(error, app) << "\n";
    return usageStatus;
  } catch (const grvhost::UsageError& error) {
    std::cerr << "grivane: " << error.what() << "\n";
    return usageStatus;
  }

  // The command's own plug-in directory, when it has one, then those asked for. A library that
  // cannot be loaded stops the command before it runs: nothing is written with a part of the
  // plug-ins missing.
  const std::string ownDir = grvhost::defaultPluginDirectory();
  if (isDirectory(ownDir)) pluginDirs.insert(pluginDirs.begin(), ownDir);
  bool loadFailed = false;
  for (const std::string& dir : pluginDirs)
    for (const std::string& problem : grv::PluginLister::loadPluginDirectory(dir)) {
      std::cerr << "grivane: " << problem << "\n";
      loadFailed = true;
    }

  const int status = loadFailed ? 1 : run ? run() : 0;
  grv::PluginLister::unloadAllLibraries();
  return status;
}
