#ifndef GRIVANE_FACTORYINTERFACE_H
#define GRIVANE_FACTORYINTERFACE_H

#include <grivane/CoreExport.h>

namespace grv {

class Plugin;
class PluginContext;

// Makes the objects of one plug-in. A library holds one factory object, which registers itself
// with PluginLister when the library is loaded and is never deleted through this interface.
class GRIVANE_CORE_EXPORT FactoryInterface {
 public:
  // The caller owns the new object and destroys it through its virtual destructor.
  virtual Plugin* createPluginObject(PluginContext* context) = 0;

 protected:
  ~FactoryInterface() = default;
};

}  // namespace grv

#endif
