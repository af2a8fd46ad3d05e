#ifndef GRIVANE_HOST_USAGEERROR_H
#define GRIVANE_HOST_USAGEERROR_H

#include <stdexcept>
#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace grvhost {

// A command line the command cannot run: exit status 2, with one line naming the option and
// what is wrong with it. Thrown by the subcommands' callbacks while the line is parsed.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Refuses an empty value given to any option or argument of `app` itself (not its subcommands):
// `--seed ''` is as wrong as `--seed x`.
void refuseEmptyValues(const CLI::App& app);

// The one line for a command line the parser of `app` refused, in the command's words.
std::string usageMessage(const CLI::ParseError& error, const CLI::App& app);

// A whole number from 0 to 4294967295 in decimal, for `option`; a UsageError otherwise.
unsigned int parseUnsigned(const std::string& option, const std::string& text);

}  // namespace grvhost

#endif
