#ifndef GRIVANE_WITHPARAMETER_H
#define GRIVANE_WITHPARAMETER_H

#include <string>

#include <grivane/CoreExport.h>
#include <grivane/ParameterDescriptionList.h>

namespace grv {

// What a plug-in declares of its parameters.
class GRIVANE_CORE_EXPORT WithParameter {
 public:
  const ParameterDescriptionList& getParameters() const { return parameters; }
  // Whether some parameter must be given before a run.
  bool inputRequired() const;

 protected:
  template <typename T>
  void addInParameter(const std::string& name, const std::string& help,
                      const std::string& defaultValue, bool isMandatory = true,
                      const std::string& valuesDescription = "") {
    parameters.template add<T>(name, help, defaultValue, isMandatory, IN_PARAM, valuesDescription);
  }

  ParameterDescriptionList parameters;
};

}  // namespace grv

#endif
