// The grivane command: loads plug-ins, shows what they are and applies them to graph files.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <grivane/ParameterDocumentation.h>
#include <grivane/Plugin.h>
#include <grivane/PluginLister.h>
#include <grivane/TypeName.h>

#include "ApplyCommand.h"
#include "Locations.h"
#include "document/GraphMeasures.h"

namespace {

// Turns one command line into one plug-in command and an exit status. `main` binds the options to
// local variables and an `ApplyRequest`, parses, and only then loads the plug-in directories,
// since the commands find plug-ins through the static `PluginLister`. Exactly one subcommand runs:
// the two that show plug-ins are handled here, while `apply` passes its filled request to
// `runApply`. Results go to standard output and problems to standard error, so tab-separated
// listings can be piped on without messages mixed in.
int listPlugins() {
  for (const std::string& name : grv::PluginLister::availablePlugins()) {
    // The name comes from the lister's own list, so the pointer is used without the null test that
    // `describePlugin` needs for a name typed by the user.
    const grv::Plugin* plugin = grv::PluginLister::pluginInformation(name);
    std::cout << name << "\t" << plugin->category() << "\t" << plugin->release() << "\t"
              << plugin->info() << "\n";
  }
  return 0;
}

int describePlugin(const std::string& name) {
  const grv::Plugin* plugin = grv::PluginLister::pluginInformation(name);
  // An unknown name ends here with 1, which `main` passes on as the exit status.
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
  const auto& parameters = plugin->getParameters().getParameters();
  if (!parameters.empty()) std::cout << "parameters:\n";
  for (const grv::ParameterDescription& parameter : parameters)
    std::cout << "  " << parameter.getName() << "\n"
              << "    type:      " << grv::demangleTypeName(parameter.getTypeName().c_str()) << "\n"
              << "    default:   " << parameter.getDefaultValue() << "\n"
              << "    mandatory: " << (parameter.isMandatory() ? "yes" : "no") << "\n"
              << "    direction: " << grv::parameterDirectionName(parameter.getDirection()) << "\n"
              << "    help:      " << grv::parameterDocumentationText(parameter.getHelp()) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("grivane: load graph plug-ins and apply them");
  std::vector<std::string> pluginDirs;
  // The check runs during parsing, so a path that is not a directory stops the program before
  // anything is loaded. The default directory is added later and does not go through it.
  app.add_option("--plugins", pluginDirs, "another directory of plug-ins")
      ->check(CLI::ExistingDirectory);
  // Exactly one subcommand is required, so just one of the `parsed()` tests below holds and
  // `status` is set once.
  app.require_subcommand(1);
  CLI::App* plugins = app.add_subcommand("plugins", "list the loaded plug-ins");
  CLI::App* describe = app.add_subcommand("describe", "show one plug-in and its parameters");
  std::string name;
  describe->add_option("NAME", name, "plug-in name")->required();

  CLI::App* apply = app.add_subcommand("apply", "colour a graph file with a plug-in");
  grvhost::ApplyRequest request;
  unsigned int seed = 0;
  apply->add_option("NAME", request.pluginName, "plug-in name")->required();
  apply->add_option("INPUT", request.input,
                    "GraphML (.graphml) or DOT (.dot, .gv) file; the bundled example if omitted");
  apply->add_option("-o,--output", request.output,
                    "output file: .graphml, .dot, .gv, .svg or .png; GraphML on standard output "
                    "if omitted");
  // Each `--param` takes a single value and is repeated for more. Otherwise the vector option
  // would also swallow the words after it, such as a following NAME or INPUT.
  apply->add_option("--param", request.parameters, "a parameter as NAME=VALUE")
      ->allow_extra_args(false);
  apply->add_option(
      "--measure", request.measure,
      "compute this measure into \"viewMetric\" before the run: " + grvhost::measureNames());
  long bins = 0;
  CLI::Option* binsOption =
      apply->add_option("--bins", bins, "colour K ordered classes of the measure, not its values");
  apply->add_option("--binning", request.binning, "how --bins cuts the values")
      ->check(CLI::IsMember({"quantile", "equal", "log"}))
      ->capture_default_str();
  apply->add_option("--result", request.resultName, "name of the result colour property")
      ->capture_default_str();
  CLI::Option* seedOption =
      apply->add_option("--seed", seed, "pin the random generator, for repeatable colours");
  apply->add_option("--legend", request.legend,
                    "write the legend as CSV to this file, or to standard output with -");
  // On a parse error or a request for help this macro returns from `main` itself.
  CLI11_PARSE(app, argc, argv);
  // The count tells `--seed 0` from no seed at all, which the value alone cannot; without the
  // option the request keeps its own default. `bins` works the same way.
  if (seedOption->count() > 0) request.seed = seed;
  if (binsOption->count() > 0) request.bins = bins;

  // The default directory goes in front, so it is loaded before those given with `--plugins`.
  pluginDirs.insert(pluginDirs.begin(), grvhost::defaultPluginDirectory());
  bool loadFailed = false;
  for (const std::string& dir : pluginDirs)
    for (const std::string& problem : grv::PluginLister::loadPluginDirectory(dir)) {
      std::cerr << "grivane: " << problem << "\n";
      // A load problem does not stop the run; it only affects the exit status.
      loadFailed = true;
    }
  int status = 0;
  if (plugins->parsed()) status = listPlugins();
  if (describe->parsed()) status = describePlugin(name);
  if (apply->parsed()) status = grvhost::runApply(request);
  // Unloading waits until the command has returned, because the commands use plug-ins from these
  // libraries.
  grv::PluginLister::unloadAllLibraries();
  // The command's own failure wins over a load problem: describing an unknown name gives 1 even
  // when a library failed to load, while a successful listing then gives 2.
  return status != 0 ? status : (loadFailed ? 2 : 0);
}
