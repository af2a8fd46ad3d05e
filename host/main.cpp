// The grivane command: loads plug-ins and shows what they are.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <grivane/Plugin.h>
#include <grivane/PluginLister.h>

namespace {

int listPlugins() {
  for (const std::string& name : grv::PluginLister::availablePlugins()) {
    const grv::Plugin* plugin = grv::PluginLister::pluginInformation(name);
    std::cout << name << "\t" << plugin->category() << "\t" << plugin->release() << "\t"
              << plugin->info() << "\n";
  }
  return 0;
}

int describePlugin(const std::string& name) {
  const grv::Plugin* plugin = grv::PluginLister::pluginInformation(name);
  if (plugin == nullptr) {
    std::cerr << "grivane: no plug-in named \"" << name << "\"\n";
    return 1;
  }
  std::cout << "name:              " << plugin->name() << "\n"
            << "category:          " << plugin->category() << "\n"
            << "release:           " << plugin->release() << "\n"
            << "framework release: " << plugin->grivaneRelease() << "\n"
            << "date:              " << plugin->date() << "\n"
            << "author:            " << plugin->author() << "\n"
            << "description:       " << plugin->info() << "\n"
            << "library:           " << grv::PluginLister::pluginLibrary(name) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("grivane: load graph plug-ins and apply them");
  std::vector<std::string> pluginDirs;
  app.add_option("--plugins", pluginDirs, "another directory of plug-ins")->check(CLI::ExistingDirectory);
  app.require_subcommand(1);
  CLI::App* plugins = app.add_subcommand("plugins", "list the loaded plug-ins");
  CLI::App* describe = app.add_subcommand("describe", "show one plug-in");
  std::string name;
  describe->add_option("NAME", name, "plug-in name")->required();
  CLI11_PARSE(app, argc, argv);

  pluginDirs.insert(pluginDirs.begin(), GRIVANE_BUILD_PLUGIN_DIR);
  bool loadFailed = false;
  for (const std::string& dir : pluginDirs)
    for (const std::string& problem : grv::PluginLister::loadPluginDirectory(dir)) {
      std::cerr << "grivane: " << problem << "\n";
      loadFailed = true;
    }
  int status = 0;
  if (plugins->parsed()) status = listPlugins();
  if (describe->parsed()) status = describePlugin(name);
  grv::PluginLister::unloadAllLibraries();
  return status != 0 ? status : (loadFailed ? 2 : 0);
}
