// Template definitions of grv::ParameterDescriptionList, included by ParameterDescriptionList.h.

#include <typeinfo>

namespace grv {

// Appends a parameter description unless the name is already listed: the first one then stays as
// it is, and the new arguments are dropped without notice.
template <typename T>
void ParameterDescriptionList::add(const std::string& parameterName, const std::string& help,
                                   const std::string& defaultValue, bool isMandatory,
                                   ParameterDirection direction,
                                   const std::string& valuesDescription) {
  for (unsigned int i = 0; i < parameters.size(); ++i)
    if (parameters[i].getName() == parameterName) return;

  // The implementation's own spelling of the type, not demangled here; documentation and
  // description receive the same string.
  const std::string type = typeid(T).name();
  const std::string documentation = generateParameterHTMLDocumentation(
      parameterName, help, type, defaultValue, valuesDescription, direction);
  ParameterDescription newParameter(parameterName, type, documentation, defaultValue,
                                    isMandatory, direction);
  parameters.push_back(newParameter);
}

}  // namespace grv
