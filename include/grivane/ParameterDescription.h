#ifndef GRIVANE_PARAMETERDESCRIPTION_H
#define GRIVANE_PARAMETERDESCRIPTION_H

#include <string>

#include <grivane/CoreExport.h>

namespace grv {

enum ParameterDirection { IN_PARAM = 0, OUT_PARAM = 1, INOUT_PARAM = 2 };

// "input", "output" or "input/output", as the documentation and hosts show a direction.
GRIVANE_CORE_EXPORT const char* parameterDirectionName(ParameterDirection direction);

// One declared parameter of a plug-in. `type` is the mangled run-time name of its value type and
// `help` the generated HTML documentation.
class GRIVANE_CORE_EXPORT ParameterDescription {
 public:
  ParameterDescription() = default;
  ParameterDescription(const std::string& name, const std::string& type, const std::string& help,
                       const std::string& defaultValue, bool mandatory,
                       ParameterDirection direction = IN_PARAM)
      : name(name),
        type(type),
        help(help),
        defaultValue(defaultValue),
        mandatory(mandatory),
        direction(direction) {}

  const std::string& getName() const { return name; }
  const std::string& getTypeName() const { return type; }
  const std::string& getHelp() const { return help; }
  const std::string& getDefaultValue() const { return defaultValue; }
  void setDefaultValue(const std::string& value) { defaultValue = value; }
  bool isMandatory() const { return mandatory; }
  ParameterDirection getDirection() const { return direction; }
  void setDirection(ParameterDirection dir) { direction = dir; }
  // Whether a user may change the value before a run: output-only parameters are results.
  bool isEditable() const { return direction != OUT_PARAM; }

 private:
  std::string name;
  std::string type;
  std::string help;
  std::string defaultValue;
  bool mandatory = false;
  ParameterDirection direction = IN_PARAM;
};

}  // namespace grv

#endif
