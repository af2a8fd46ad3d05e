#include <grivane/ParameterDescriptionList.h>

#include <charconv>
#include <typeinfo>

#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Error.h>
#include <grivane/Graph.h>
#include <grivane/WithParameter.h>

namespace grv {

namespace {

std::string escapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

template <typename NUMBER>
bool setNumber(DataSet& dataSet, const std::string& name, const std::string& text) {
  NUMBER number{};
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, number);
  if (parsed.ec != std::errc() || parsed.ptr != end) return false;
  dataSet.set(name, number);
  return true;
}

template <typename PROPERTY>
void setProperty(DataSet& dataSet, const std::string& name, const std::string& propertyName,
                 Graph* graph) {
  if (graph == nullptr || !graph->hasProperty(propertyName)) return;
  PROPERTY* property = dynamic_cast<PROPERTY*>(graph->findProperty(propertyName));
  if (property != nullptr) dataSet.set(name, property);
}

}  // namespace

const char* parameterDirectionName(ParameterDirection direction) {
  switch (direction) {
    case IN_PARAM:
      return "input";
    case OUT_PARAM:
      return "output";
    case INOUT_PARAM:
      return "input/output";
  }
  return "unknown";
}

std::string ParameterDescriptionList::generateParameterHTMLDocumentation(
    const std::string& name, const std::string& help, const std::string& type,
    const std::string& defaultValue, const std::string& valuesDescription,
    const ParameterDirection& direction) {
  std::string html = "<table><tr><th>name</th><td>" + escapeHtml(name) + "</td></tr>";
  html += "<tr><th>type</th><td>" + escapeHtml(demangleTypeName(type.c_str())) + "</td></tr>";
  if (!valuesDescription.empty())
    html += "<tr><th>values</th><td>" + escapeHtml(valuesDescription) + "</td></tr>";
  if (!defaultValue.empty())
    html += "<tr><th>default</th><td>" + escapeHtml(defaultValue) + "</td></tr>";
  html +=
      "<tr><th>direction</th><td>" + std::string(parameterDirectionName(direction)) + "</td></tr>";
  html += "</table>";
  if (!help.empty()) html += "<p>" + escapeHtml(help) + "</p>";
  return html;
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

std::string ParameterDescriptionList::getDefaultValue(const std::string& name) const {
  const ParameterDescription* parameter = getParameter(name);
  return parameter == nullptr ? std::string() : parameter->getDefaultValue();
}

bool ParameterDescriptionList::setDefaultValue(const std::string& name, const std::string& value) {
  ParameterDescription* parameter = getParameter(name);
  if (parameter == nullptr) return false;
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
    if (dataSet.exist(name)) continue;
    const std::string& type = parameter.getTypeName();
    const std::string& text = parameter.getDefaultValue();
    bool understood = true;
    if (type == typeid(bool).name()) {
      understood = text == "true" || text == "false";
      if (understood) dataSet.set(name, text == "true");
    } else if (type == typeid(int).name()) {
      understood = setNumber<int>(dataSet, name, text);
    } else if (type == typeid(unsigned int).name()) {
      understood = setNumber<unsigned int>(dataSet, name, text);
    } else if (type == typeid(long).name()) {
      understood = setNumber<long>(dataSet, name, text);
    } else if (type == typeid(double).name()) {
      understood = setNumber<double>(dataSet, name, text);
    } else if (type == typeid(std::string).name()) {
      dataSet.set(name, text);
    } else if (type == typeid(DoubleProperty).name()) {
      setProperty<DoubleProperty>(dataSet, name, text, graph);
    } else if (type == typeid(ColorProperty).name()) {
      setProperty<ColorProperty>(dataSet, name, text, graph);
    }
    if (!understood)
      error() << "parameter \"" << name << "\": default \"" << text << "\" is not a "
              << demangleTypeName(type.c_str()) << "; left out of the data set" << std::endl;
  }
}

bool WithParameter::inputRequired() const {
  for (const ParameterDescription& parameter : parameters.getParameters())
    if (parameter.isMandatory() && parameter.getDirection() != OUT_PARAM) return true;
  return false;
}

}  // namespace grv
