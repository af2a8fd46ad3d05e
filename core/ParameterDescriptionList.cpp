/*
 * Looks up and edits the descriptions of parameters and turns their default texts into values.
 * Access by name goes through getParameter, a linear search giving the first match or null, so an
 * unknown name yields an empty text or false and no exception. buildDefaultDataSet reads each
 * default through setParameterFromText, according to the parameter's type name.
 */
#include <grivane/ParameterDescriptionList.h>

#include <grivane/DataSet.h>
#include <grivane/Error.h>
#include <grivane/ParameterText.h>
#include <grivane/TypeName.h>
#include <grivane/WithParameter.h>

namespace grv {

const char* parameterDirectionName(ParameterDirection direction) {
  switch (direction) {
    case IN_PARAM:
      return "input";
    case OUT_PARAM:
      return "output";
    case INOUT_PARAM:
      return "input/output";
  }
  // Reached only by a value outside the three enumerators, such as a cast integer.
  return "unknown";
}

const ParameterDescription* ParameterDescriptionList::getParameter(const std::string& name) const {
  for (const ParameterDescription& parameter : parameters)
    if (parameter.getName() == name) return &parameter;
  return nullptr;
}

ParameterDescription* ParameterDescriptionList::getParameter(const std::string& name) {
  for (ParameterDescription& parameter : parameters)
    if (parameter.getName() == name) return &parameter;
  return nullptr;
}

// An empty result can mean an unknown name or an empty default; getParameter tells them apart.
std::string ParameterDescriptionList::getDefaultValue(const std::string& name) const {
  const ParameterDescription* parameter = getParameter(name);
  return parameter == nullptr ? std::string() : parameter->getDefaultValue();
}

bool ParameterDescriptionList::setDefaultValue(const std::string& name, const std::string& value) {
  ParameterDescription* parameter = getParameter(name);
  if (parameter == nullptr) return false;
  // The text is not checked against the parameter's type here. A malformed one is reported when
  // buildDefaultDataSet reads it.
  parameter->setDefaultValue(value);
  return true;
}

bool ParameterDescriptionList::setDirection(const std::string& name, ParameterDirection direction) {
  ParameterDescription* parameter = getParameter(name);
  if (parameter == nullptr) return false;
  parameter->setDirection(direction);
  return true;
}

bool ParameterDescriptionList::isMandatory(const std::string& name) const {
  const ParameterDescription* parameter = getParameter(name);
  return parameter != nullptr && parameter->isMandatory();
}

void ParameterDescriptionList::buildDefaultDataSet(DataSet& dataSet, Graph* graph) const {
  for (const ParameterDescription& parameter : parameters) {
    const std::string& name = parameter.getName();
    // An entry already present wins, whatever its type, since only the name is compared.
    if (dataSet.exist(name)) continue;
    const std::string& text = parameter.getDefaultValue();
    // For a property parameter the default text is a property's name, looked up on `graph`. With a
    // null graph such parameters are left out without a message.
    const ParameterTextResult result =
        setParameterFromText(dataSet, name, parameter.getTypeName(), text, graph);
    // A missing property or a type without a text form simply has no default; a default that
    // does not read is the plug-in's mistake and worth a line.
    if (result.status == ParameterTextStatus::Malformed)
      error() << "parameter \"" << name << "\": default \"" << text << "\" is not a "
              << demangleTypeName(parameter.getTypeName().c_str()) << " (" << result.message
              << "); left out of the data set" << std::endl;
  }
}

bool WithParameter::inputRequired() const {
  // An input/output parameter counts as input. A default value makes no difference: a mandatory
  // parameter that has one still counts.
  for (const ParameterDescription& parameter : parameters.getParameters())
    if (parameter.isMandatory() && parameter.getDirection() != OUT_PARAM) return true;
  return false;
}

}  // namespace grv
