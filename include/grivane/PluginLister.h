#ifndef GRIVANE_PLUGINLISTER_H
#define GRIVANE_PLUGINLISTER_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <grivane/CoreExport.h>

namespace grv {

class FactoryInterface;
class Plugin;
class PluginContext;

// The process-wide plug-in registry and loader. Factories register themselves while their
// library loads; unloading a library forgets the factories it registered before it is closed,
// so that no factory outlives its code. Objects created from a library must be destroyed before
// that library is unloaded.
class GRIVANE_CORE_EXPORT PluginLister {
 public:
  static void registerPlugin(FactoryInterface* factory);

  // Opens one library and registers its factories, all or none. On failure, `errorMessage`
  // names the file and says why (with dlerror's text when the platform's loader refused it; a
  // library already loaded, or one of whose plug-in names is taken, is refused too), and the
  // registry and the loaded libraries are as they were.
  static bool loadPluginLibrary(const std::string& path, std::string& errorMessage);
  // Opens every "*.so" file of `directory`, in name order, skipping those already loaded (so a
  // directory may be named twice). Returns one message per library refused.
  static std::vector<std::string> loadPluginDirectory(const std::string& directory);
  // Forgets the library's factories, then closes it. False when it was not loaded here.
  static bool unloadPluginLibrary(const std::string& path);
  static void unloadAllLibraries();
  static std::vector<std::string> loadedLibraries();

  // Names of the registered plug-ins, in name order.
  static std::vector<std::string> availablePlugins();
  static bool pluginExists(const std::string& name);
  // A description object of the plug-in, owned by the registry; null for an unknown name.
  static const Plugin* pluginInformation(const std::string& name);
  // The library that registered the plug-in; empty for one registered outside any library load.
  static std::string pluginLibrary(const std::string& name);
  // A new object of the named plug-in as a T, owned by the caller: null for an unknown name, or
  // when the plug-in is not a T (the object is then destroyed at once). For example
  //   auto algorithm = grv::PluginLister::create<grv::ColorAlgorithm>("Tintspread", &context);
  template <typename T = Plugin>
  static std::unique_ptr<T> create(const std::string& name, PluginContext* context = nullptr);
  // The same object as a raw pointer the caller must delete; create<T> is the safer form.
  static Plugin* getPluginObject(const std::string& name, PluginContext* context);
  static std::size_t registeredFactoryCount();
};

}  // namespace grv

#include <grivane/cxx/PluginLister.cxx>

#endif
