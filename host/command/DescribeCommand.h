#ifndef GRIVANE_HOST_DESCRIBECOMMAND_H
#define GRIVANE_HOST_DESCRIBECOMMAND_H

#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace grvhost {

struct DescribeOptions {
  std::string pluginName;
};

// Shows one plug-in with its parameters; 2 (a usage error) with a message when no plug-in has
// that name.
int runDescribe(const DescribeOptions& options);

// Adds the `describe` subcommand with its options; once it is parsed, `run` runs it.
void addDescribeCommand(CLI::App& parent, std::function<int()>& run);

}  // namespace grvhost

#endif
