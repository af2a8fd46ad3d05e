/*
 * Turns two relative paths fixed at build time into full ones, starting from where the running
 * executable lies. prefixDirectory asks Linux for that location, steps from the executable's
 * directory to the prefix and resolves it; underPrefix appends the relative path. Nothing is
 * cached, and whether the final path exists is not checked.
 */
#include "Locations.h"

#include <climits>
#include <cstdlib>

#include <unistd.h>

namespace grvhost {

namespace {

// The prefix the command is installed under (or staged under, in the build tree), with a
// trailing slash.
std::string prefixDirectory() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  const std::string executable(path, static_cast<std::size_t>(length));
  const std::size_t slash = executable.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  const std::string prefix = executable.substr(0, slash + 1) + GRIVANE_BIN_TO_PREFIX;
  char resolved[PATH_MAX];
  // realpath removes ".." steps and symbolic links, and fails if the directory does not exist.
  if (realpath(prefix.c_str(), resolved) == nullptr) return std::string();
  const std::string directory = resolved;
  // Only the root comes back with a trailing slash; adding one there would give "//".
  return directory.back() == '/' ? directory : directory + "/";
}

std::string underPrefix(const char* relative) {
  const std::string prefix = prefixDirectory();
  return prefix.empty() ? std::string() : prefix + relative;
}

}  // namespace

std::string defaultPluginDirectory() { return underPrefix(GRIVANE_PLUGIN_RELATIVE_DIR); }

std::string bundledExample() { return underPrefix(GRIVANE_EXAMPLE_RELATIVE_PATH); }

}  // namespace grvhost
