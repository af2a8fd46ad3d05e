#include "Locations.h"

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace grvhost {

namespace {

std::string executableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  const std::string executable(path, static_cast<std::size_t>(length));
  const std::size_t slash = executable.find_last_of('/');
  return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

bool exists(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0;
}

std::string installedOrBuilt(const char* installRelative, const char* built) {
  const std::string directory = executableDirectory();
  if (!directory.empty()) {
    const std::string installed = directory + "/../" + installRelative;
    if (exists(installed)) return installed;
  }
  return built;
}

}  // namespace

std::string defaultPluginDirectory() {
  return installedOrBuilt(GRIVANE_PLUGIN_INSTALL_RELATIVE_DIR, GRIVANE_BUILD_PLUGIN_DIR);
}

std::string bundledExample() {
  return installedOrBuilt(GRIVANE_EXAMPLE_INSTALL_RELATIVE_PATH, GRIVANE_EXAMPLE_SOURCE_PATH);
}

}  // namespace grvhost
