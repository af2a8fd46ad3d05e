#ifndef GRIVANE_HOST_PLUGINSCOMMAND_H
#define GRIVANE_HOST_PLUGINSCOMMAND_H

#include <functional>

namespace CLI {
class App;
}

namespace grvhost {

// Prints one line per loaded plug-in: name, category, release and description, tab-separated.
int runPlugins();

// Adds the `plugins` subcommand; once it is parsed, `run` runs it.
void addPluginsCommand(CLI::App& parent, std::function<int()>& run);

}  // namespace grvhost

#endif
