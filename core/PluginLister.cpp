#include <grivane/PluginLister.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include <grivane/Error.h>
#include <grivane/FactoryInterface.h>
#include <grivane/Plugin.h>

namespace grv {

namespace {

struct RegisteredPlugin {
  FactoryInterface* factory;
  std::string library;
  // Made once by the factory to answer description queries; it must die before its library.
  std::unique_ptr<Plugin> information;
};

struct LoadedLibrary {
  std::string path;
  void* handle;
};

struct Registry {
  std::recursive_mutex mutex;
  std::map<std::string, RegisteredPlugin> plugins;
  std::vector<LoadedLibrary> libraries;
  // Factories that registered since the last look, with the library loading at that time.
  std::vector<std::pair<FactoryInterface*, std::string>> pending;
  std::string loadingLibrary;
};

Registry& registry() {
  // Never destroyed: libraries may still be unloaded by the platform after static teardown.
  static Registry* instance = new Registry();
  return *instance;
}

// Turns pending factories into named entries. Returns one message per factory refused.
std::vector<std::string> resolvePending(Registry& reg) {
  std::vector<std::string> problems;
  std::vector<std::pair<FactoryInterface*, std::string>> pending;
  pending.swap(reg.pending);
  for (const auto& entry : pending) {
    const std::string where = entry.second.empty() ? std::string("built-in plug-in") : entry.second;
    std::unique_ptr<Plugin> information;
    try {
      information.reset(entry.first->createPluginObject(nullptr));
    } catch (const std::exception& e) {
      problems.push_back(where + ": its factory failed to create an object: " + e.what());
      continue;
    }
    if (!information) {
      problems.push_back(where + ": its factory created no object");
      continue;
    }
    const std::string name = information->name();
    const auto existing = reg.plugins.find(name);
    if (existing != reg.plugins.end()) {
      const std::string other = existing->second.library.empty() ? std::string("a built-in plug-in")
                                                                 : existing->second.library;
      problems.push_back(where + ": a plug-in named \"" + name + "\" is already registered by " +
                         other);
      continue;
    }
    reg.plugins.emplace(name, RegisteredPlugin{entry.first, entry.second, std::move(information)});
  }
  return problems;
}

void forgetLibrary(Registry& reg, const std::string& path) {
  for (auto it = reg.plugins.begin(); it != reg.plugins.end();) {
    if (it->second.library == path)
      it = reg.plugins.erase(it);
    else
      ++it;
  }
}

// Queries resolve late registrations too; what they refuse can only be reported on error().
void resolveAndReport(Registry& reg) {
  for (const std::string& problem : resolvePending(reg)) error() << problem << std::endl;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

void PluginLister::registerPlugin(FactoryInterface* factory) {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  reg.pending.emplace_back(factory, reg.loadingLibrary);
}

namespace {

enum class LoadOutcome { Loaded, AlreadyLoaded, Refused };

// Opens one library and registers its factories, all or none: a library that the loader refuses,
// that registers nothing, or one of whose factories is refused is closed again and leaves the
// registry as it was.
LoadOutcome loadLibrary(Registry& reg, const std::string& path, std::string& errorMessage) {
  resolveAndReport(reg);
  for (const LoadedLibrary& library : reg.libraries) {
    if (library.path == path) {
      errorMessage = path + ": already loaded";
      return LoadOutcome::AlreadyLoaded;
    }
  }

  reg.loadingLibrary = path;
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  reg.loadingLibrary.clear();
  if (handle == nullptr) {
    const char* reason = dlerror();
    errorMessage = path + ": cannot load: " + (reason != nullptr ? reason : "unknown reason");
    reg.pending.clear();
    return LoadOutcome::Refused;
  }
  // A file opened twice under another name shares its handle and registers nothing new.
  for (const LoadedLibrary& library : reg.libraries) {
    if (library.handle == handle) {
      dlclose(handle);
      errorMessage = path + ": already loaded as " + library.path;
      return LoadOutcome::AlreadyLoaded;
    }
  }

  const std::size_t pendingCount = reg.pending.size();
  std::vector<std::string> problems = resolvePending(reg);
  if (pendingCount == 0) problems.push_back(path + ": not a plug-in: it registered no factory");
  if (!problems.empty()) {
    // The description objects of the factories taken in must die before their code is closed.
    forgetLibrary(reg, path);
    dlclose(handle);
    errorMessage = joined(problems);
    return LoadOutcome::Refused;
  }
  reg.libraries.push_back(LoadedLibrary{path, handle});
  errorMessage.clear();
  return LoadOutcome::Loaded;
}

}  // namespace

bool PluginLister::loadPluginLibrary(const std::string& path, std::string& errorMessage) {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  return loadLibrary(reg, path, errorMessage) == LoadOutcome::Loaded;
}

std::vector<std::string> PluginLister::loadPluginDirectory(const std::string& directory) {
  std::vector<std::string> problems;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    problems.push_back(directory + ": cannot read the plug-in directory");
    return problems;
  }
  const std::string prefix =
      directory.empty() || directory.back() == '/' ? directory : directory + "/";
  // Only regular files (or links to them) are libraries: opening a FIFO would wait for a writer.
  std::vector<std::string> files;
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    struct stat status {};
    if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0 &&
        stat((prefix + file).c_str(), &status) == 0 && S_ISREG(status.st_mode))
      files.push_back(file);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  // A library already loaded, from this directory or under another path, is there as wanted.
  for (const std::string& file : files) {
    std::string message;
    if (loadLibrary(reg, prefix + file, message) == LoadOutcome::Refused)
      problems.push_back(message);
  }
  return problems;
}

bool PluginLister::unloadPluginLibrary(const std::string& path) {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  const auto it = std::find_if(reg.libraries.begin(), reg.libraries.end(),
                               [&](const LoadedLibrary& library) { return library.path == path; });
  if (it == reg.libraries.end()) return false;
  forgetLibrary(reg, path);
  void* handle = it->handle;
  reg.libraries.erase(it);
  dlclose(handle);
  return true;
}

void PluginLister::unloadAllLibraries() {
  for (const std::string& path : loadedLibraries()) unloadPluginLibrary(path);
}

std::vector<std::string> PluginLister::loadedLibraries() {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  std::vector<std::string> paths;
  for (const LoadedLibrary& library : reg.libraries) paths.push_back(library.path);
  return paths;
}

std::vector<std::string> PluginLister::availablePlugins() {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  resolveAndReport(reg);
  std::vector<std::string> names;
  for (const auto& entry : reg.plugins) names.push_back(entry.first);
  return names;
}

bool PluginLister::pluginExists(const std::string& name) {
  return pluginInformation(name) != nullptr;
}

const Plugin* PluginLister::pluginInformation(const std::string& name) {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  resolveAndReport(reg);
  const auto it = reg.plugins.find(name);
  return it == reg.plugins.end() ? nullptr : it->second.information.get();
}

std::string PluginLister::pluginLibrary(const std::string& name) {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  resolveAndReport(reg);
  const auto it = reg.plugins.find(name);
  return it == reg.plugins.end() ? std::string() : it->second.library;
}

Plugin* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  resolveAndReport(reg);
  const auto it = reg.plugins.find(name);
  return it == reg.plugins.end() ? nullptr : it->second.factory->createPluginObject(context);
}

std::size_t PluginLister::registeredFactoryCount() {
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  resolveAndReport(reg);
  return reg.plugins.size();
}

}  // namespace grv
