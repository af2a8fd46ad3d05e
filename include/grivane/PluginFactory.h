#ifndef GRIVANE_PLUGINFACTORY_H
#define GRIVANE_PLUGINFACTORY_H

#include <type_traits>

#include <grivane/FactoryInterface.h>
#include <grivane/PluginLister.h>

namespace grv {

class PluginContext;

// The factory of a plug-in class whose constructor takes the context: it registers itself with
// the registry when it is built, that is when its library is loaded.
template <typename PLUGIN>
class PluginFactory final : public FactoryInterface {
 public:
  PluginFactory() { PluginLister::registerPlugin(this); }
  ~PluginFactory() = default;
  Plugin* createPluginObject(PluginContext* context) override { return new PLUGIN(context); }
};

}  // namespace grv

// Registers the plug-in class CLASS and exports its factory, CLASS##FactoryInitializer, under an
// unmangled name; one line at namespace scope of the plug-in's source:
//   GRIVANE_PLUGIN(MyColouring);
#define GRIVANE_PLUGIN(CLASS)                                                                 \
  extern "C" {                                                                                \
  __attribute__((visibility("default"))) grv::PluginFactory<CLASS> CLASS##FactoryInitializer; \
  }                                                                                           \
  static_assert(std::is_base_of<grv::Plugin, CLASS>::value,                                   \
                "GRIVANE_PLUGIN(" #CLASS "): not a grv::Plugin")

#endif
