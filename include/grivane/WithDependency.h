#ifndef GRIVANE_WITHDEPENDENCY_H
#define GRIVANE_WITHDEPENDENCY_H

#include <list>
#include <string>

#include <grivane/CoreExport.h>

namespace grv {

// A plug-in that another one needs, by name and release.
struct GRIVANE_CORE_EXPORT Dependency {
  std::string pluginName;
  std::string pluginRelease;
};

class GRIVANE_CORE_EXPORT WithDependency {
 public:
  const std::list<Dependency>& dependencies() const { return _dependencies; }

 protected:
  void addDependency(const std::string& name, const std::string& release) {
    _dependencies.push_back(Dependency{name, release});
  }

  std::list<Dependency> _dependencies;
};

}  // namespace grv

#endif
