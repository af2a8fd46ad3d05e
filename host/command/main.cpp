// The grivane command: loads plug-ins, shows what they are and applies them to graph files.

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <grivane/PluginLister.h>

#include "command/ApplyCommand.h"
#include "command/DescribeCommand.h"
#include "command/Locations.h"
#include "command/PluginsCommand.h"

int main(int argc, char** argv) {
  CLI::App app("grivane: load graph plug-ins and apply them");
  std::vector<std::string> pluginDirs;
  app.add_option("--plugins", pluginDirs, "another directory of plug-ins")
      ->check(CLI::ExistingDirectory);
  app.require_subcommand(1);

  // Each subcommand sets the run it stands for; it runs once the plug-ins are loaded.
  std::function<int()> run;
  grvhost::addPluginsCommand(app, run);
  grvhost::addDescribeCommand(app, run);
  grvhost::addApplyCommand(app, run);
  CLI11_PARSE(app, argc, argv);

  pluginDirs.insert(pluginDirs.begin(), grvhost::defaultPluginDirectory());
  bool loadFailed = false;
  for (const std::string& dir : pluginDirs)
    for (const std::string& problem : grv::PluginLister::loadPluginDirectory(dir)) {
      std::cerr << "grivane: " << problem << "\n";
      loadFailed = true;
    }

  const int status = run ? run() : 0;
  grv::PluginLister::unloadAllLibraries();
  return status != 0 ? status : (loadFailed ? 2 : 0);
}
