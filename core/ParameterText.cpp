/*
 * Turns a parameter's text into a typed entry of a data set, choosing how to read it by the typeid
 * name of the type. Numbers and booleans are parsed, strings are taken as they are, and for the
 * two property types the text names a property to find on the graph. An entry is stored only after
 * the reading succeeded; otherwise the data set is unchanged and the result carries a status and a
 * message.
 */
#include <grivane/ParameterText.h>

#include <charconv>
#include <typeinfo>
#include <utility>
#include <vector>

#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/PropertyTypes.h>
#include <grivane/TypeName.h>

namespace grv {

namespace {

ParameterTextResult refused(ParameterTextStatus status, std::string message) {
  return ParameterTextResult{status, std::move(message)};
}

template <typename NUMBER>
ParameterTextResult setWhole(DataSet& dataSet, const std::string& name, const std::string& text,
                             const char* expected) {
  NUMBER number{};
  const char* end = text.data() + text.size();
  // from_chars ignores the locale and skips neither leading spaces nor a plus sign.
  const auto parsed = std::from_chars(text.data(), end, number);
  // The whole text must be used: "12" passes, "12x" stops early and is refused, and so is a number
  // too large for the type.
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end)
    return refused(ParameterTextStatus::Malformed, expected);
  dataSet.set(name, number);
  return {};
}

std::string joined(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

template <typename PROPERTY>
ParameterTextResult setProperty(DataSet& dataSet, const std::string& name,
                                const std::string& propertyName, const Graph* graph,
                                const char* kind) {
  // The status is the same as for an unknown name, so a caller can only tell the two apart by the
  // message.
  if (graph == nullptr)
    return refused(
        ParameterTextStatus::NoSuchProperty,
        std::string("no graph to find the ") + kind + " property \"" + propertyName + "\" on");
  // A property of another type under this name becomes null and is treated as absent.
  auto* property = dynamic_cast<PROPERTY*>(graph->findProperty(propertyName));
  if (property == nullptr) {
    // The refusal lists the names that would have worked, inherited ones included, because
    // getProperties climbs to the root.
    std::vector<std::string> names;
    for (const std::string& candidate : graph->getProperties())
      if (dynamic_cast<PROPERTY*>(graph->findProperty(candidate)) != nullptr)
        names.push_back(candidate);
    return refused(ParameterTextStatus::NoSuchProperty, std::string("the graph has no ") + kind +
                                                            " property \"" + propertyName + "\"; " +
                                                            kind + " properties: " + joined(names));
  }
  // The pointer is handed over, not the property's values.
  dataSet.set(name, property);
  return {};
}

}  // namespace

// The comparison is exact, so "True" is refused. On failure `value` keeps what it had.
bool parseBooleanText(const std::string& text, bool& value) {
  if (text == "true" || text == "yes" || text == "1") {
    value = true;
    return true;
  }
  if (text == "false" || text == "no" || text == "0") {
    value = false;
    return true;
  }
  return false;
}

ParameterTextResult setParameterFromText(DataSet& dataSet, const std::string& name,
                                         const std::string& typeName, const std::string& text,
                                         const Graph* graph) {
  if (typeName == typeid(bool).name()) {
    bool value = false;
    if (!parseBooleanText(text, value))
      return refused(ParameterTextStatus::Malformed, "expected true, false, yes, no, 1 or 0");
    dataSet.set(name, value);
    return {};
  }
  if (typeName == typeid(int).name())
    return setWhole<int>(dataSet, name, text, "expected an integer");
  // An unsigned reading accepts no minus sign, so "-1" is malformed and does not wrap to a large
  // number.
  if (typeName == typeid(unsigned int).name())
    return setWhole<unsigned int>(dataSet, name, text, "expected a non-negative integer");
  if (typeName == typeid(long).name())
    return setWhole<long>(dataSet, name, text, "expected an integer");
  if (typeName == typeid(double).name()) {
    double value = 0.0;
    if (!DoubleType::fromString(value, text))
      return refused(ParameterTextStatus::Malformed, "expected a number");
    dataSet.set(name, value);
    return {};
  }
  if (typeName == typeid(std::string).name()) {
    // No text is refused here, not even an empty one.
    dataSet.set(name, text);
    return {};
  }
  // The type name is that of the property class, although the entry stored is a pointer to it.
  if (typeName == typeid(DoubleProperty).name())
    return setProperty<DoubleProperty>(dataSet, name, text, graph, "numeric");
  if (typeName == typeid(ColorProperty).name())
    return setProperty<ColorProperty>(dataSet, name, text, graph, "colour");
  return refused(
      ParameterTextStatus::UnsupportedType,
      "a parameter of type " + demangleTypeName(typeName.c_str()) + " cannot be given as text");
}

}  // namespace grv
