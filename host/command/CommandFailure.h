#ifndef GRIVANE_HOST_COMMANDFAILURE_H
#define GRIVANE_HOST_COMMANDFAILURE_H

#include <string>
#include <vector>

#include "command/UsageError.h"

namespace grvhost {

// A run of `apply` that cannot go on, for bad input or an output that cannot be written: one line
// on standard error and exit status 1. The stages throw it; runApply catches it.
struct CommandFailure {
  std::string message;
};

[[noreturn]] inline void fail(const std::string& message) { throw CommandFailure{message}; }
// A value on the command line that the run cannot take: exit status 2, as for the parser's.
[[noreturn]] inline void usage(const std::string& message) { throw UsageError(message); }

// Names for a message, comma-separated; "none" for none.
std::string joined(const std::vector<std::string>& names);

}  // namespace grvhost

#endif
