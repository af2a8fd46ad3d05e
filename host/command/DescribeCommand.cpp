/*
 * Prints what a plug-in says about itself and about the parameters it declares, as aligned text on
 * standard output. Registering and running are two steps: addDescribeCommand gives the parser a
 * callback, the callback stores a closure in the caller's run, and the plug-in is looked up only
 * when that closure is called. The int that comes back is 0 after printing and 2 when the name is
 * not found.
 */
#include "DescribeCommand.h"

#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include <grivane/ParameterDocumentation.h>
#include <grivane/Plugin.h>
#include <grivane/PluginLister.h>
#include <grivane/TypeName.h>

#include "command/UsageError.h"

namespace grvhost {

namespace {

// A mandatory parameter with a default always has a value: the data set starts from the defaults.
std::string mandatoryText(const grv::ParameterDescription& parameter) {
  // An empty default string counts as no default, which leaves the plain "yes".
  if (!parameter.isMandatory()) return "no";
  return parameter.getDefaultValue().empty() ? "yes"
                                             : "yes; the default is used when none is given";
}

}  // namespace

int runDescribe(const DescribeOptions& options) {
  const std::string& name = options.pluginName;
  const grv::Plugin* plugin = grv::PluginLister::pluginInformation(name);
  // An unknown name ends here, before anything reaches standard output.
  if (plugin == nullptr) {
    std::cerr << "grivane: no plug-in named \"" << name << "\"\n";
    return 2;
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
              << "    mandatory: " << mandatoryText(parameter) << "\n"
              << "    direction: " << grv::parameterDirectionName(parameter.getDirection()) << "\n"
              << "    help:      " << grv::parameterDocumentationText(parameter.getHelp()) << "\n";
  return 0;
}

void addDescribeCommand(CLI::App& parent, std::function<int()>& run) {
  CLI::App* describe = parent.add_subcommand("describe", "show one plug-in and its parameters");
  // Shared ownership keeps the options alive after this function returns: CLI11 writes the parsed
  // name into them later, and the stored closure reads them later still.
  auto options = std::make_shared<DescribeOptions>();
  describe->add_option("NAME", options->pluginName, "plug-in name")->required();
  // run is captured by reference, so the caller's function object must still exist when the
  // command line is parsed.
  describe->callback([describe, options, &run] {
    refuseEmptyValues(*describe);
    run = [options] { return runDescribe(*options); };
  });
}

}  // namespace grvhost
