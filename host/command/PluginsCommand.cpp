/*
 * Lists the loaded plug-ins on standard output, in the order PluginLister gives them. Parsing only
 * stores the function in the caller's run; the listing is printed when the caller invokes it.
 */
#include "PluginsCommand.h"

#include <iostream>
#include <string>

#include <grivane/Plugin.h>
#include <grivane/PluginLister.h>
#include <CLI/CLI.hpp>

namespace grvhost {

int runPlugins() {
  for (const std::string& name : grv::PluginLister::availablePlugins()) {
    const grv::Plugin* plugin = grv::PluginLister::pluginInformation(name);
    std::cout << name << "\t" << plugin->category() << "\t" << plugin->release() << "\t"
              << plugin->info() << "\n";
  }
  return 0;
}

void addPluginsCommand(CLI::App& parent, std::function<int()>& run) {
  CLI::App* plugins = parent.add_subcommand("plugins", "list the loaded plug-ins");
  plugins->callback([&run] { run = runPlugins; });
}

}  // namespace grvhost
