#ifndef GRIVANE_PLUGIN_H
#define GRIVANE_PLUGIN_H

#include <string>

#include <grivane/CoreExport.h>
#include <grivane/WithDependency.h>
#include <grivane/WithParameter.h>

namespace grv {

// What every plug-in tells of itself. Release numbers are "major.minor[.patch]" texts.
class GRIVANE_CORE_EXPORT Plugin : public WithParameter, public WithDependency {
 public:
  virtual ~Plugin();
  virtual std::string icon() const;
  virtual std::string category() const = 0;
  virtual std::string name() const = 0;
  virtual std::string group() const = 0;
  virtual std::string author() const = 0;
  virtual std::string date() const = 0;
  virtual std::string info() const = 0;
  virtual std::string release() const = 0;
  virtual std::string grivaneRelease() const = 0;
  // The first and second numbers of release() and grivaneRelease(); empty when absent.
  virtual std::string major() const;
  virtual std::string minor() const;
  virtual std::string grivaneMajor() const;
  virtual std::string grivaneMinor() const;
  // Stable identifier of the plug-in, derived from its name.
  virtual unsigned int id() const;
  virtual std::string programmingLanguage() const;
};

}  // namespace grv

#endif
