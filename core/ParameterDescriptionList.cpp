#include <grivane/ParameterDescriptionList.h>

#include <grivane/DataSet.h>
#include <grivane/Error.h>
#include <grivane/MutableContainer.h>
#include <grivane/ParameterText.h>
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
    const std::string& text = parameter.getDefaultValue();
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
  for (const ParameterDescription& parameter : parameters.getParameters())
    if (parameter.isMandatory() && parameter.getDirection() != OUT_PARAM) return true;
  return false;
}

}  // namespace grv
