// Template definitions of grv::PluginLister, included by PluginLister.h.

#include <type_traits>

#include <grivane/Plugin.h>

namespace grv {

// Creates a plugin by name and hands it over as a T, or returns null.
template <typename T>
std::unique_ptr<T> PluginLister::create(const std::string& name, PluginContext* context) {
  static_assert(std::is_base_of<Plugin, T>::value, "create<T>: T must be a grv::Plugin");
  std::unique_ptr<Plugin> plugin(getPluginObject(name, context));
  T* typed = dynamic_cast<T*>(plugin.get());
  if (typed == nullptr) return nullptr;
  // Only after the cast succeeded: on the null return, `plugin` still deletes the object.
  plugin.release();
  return std::unique_ptr<T>(typed);
}

}  // namespace grv
