#ifndef GRIVANE_PARAMETERDESCRIPTIONLIST_H
#define GRIVANE_PARAMETERDESCRIPTIONLIST_H

#include <string>
#include <vector>

#include <grivane/CoreExport.h>
#include <grivane/ParameterDescription.h>

namespace grv {

class DataSet;
class Graph;

// The declared parameters of a plug-in, in declaration order; the first declaration of a name
// wins.
class GRIVANE_CORE_EXPORT ParameterDescriptionList {
 public:
  template <typename T>
  void add(const std::string& parameterName, const std::string& help,
           const std::string& defaultValue, bool isMandatory = false,
           ParameterDirection direction = IN_PARAM, const std::string& valuesDescription = "");

  const std::vector<ParameterDescription>& getParameters() const { return parameters; }
  // Empty when no parameter has that name.
  std::string getDefaultValue(const std::string& name) const;
  // False when no parameter has that name.
  bool setDefaultValue(const std::string& name, const std::string& value);
  bool setDirection(const std::string& name, ParameterDirection direction);
  bool isMandatory(const std::string& name) const;
  // Fills `dataSet` with every parameter's default: flags and numbers read from their text, text
  // as it is, and for a property parameter the property of that name on `graph`, when the graph
  // has one of the declared kind. Entries `dataSet` already holds are kept.
  void buildDefaultDataSet(DataSet& dataSet, Graph* graph = nullptr) const;
  unsigned int size() const { return parameters.size(); }
  bool empty() const { return parameters.empty(); }

 private:
  // HTML documentation of one parameter, every text escaped.
  std::string generateParameterHTMLDocumentation(const std::string& name, const std::string& help,
                                                 const std::string& type,
                                                 const std::string& defaultValue,
                                                 const std::string& valuesDescription,
                                                 const ParameterDirection& direction);
  const ParameterDescription* getParameter(const std::string& name) const;
  ParameterDescription* getParameter(const std::string& name);

  std::vector<ParameterDescription> parameters;
};

}  // namespace grv

#include <grivane/cxx/ParameterDescriptionList.cxx>

#endif
