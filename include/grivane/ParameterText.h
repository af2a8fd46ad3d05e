#ifndef GRIVANE_PARAMETERTEXT_H
#define GRIVANE_PARAMETERTEXT_H

#include <string>

#include <grivane/CoreExport.h>

namespace grv {

class DataSet;
class Graph;

// Why a parameter's text was not stored.
enum class ParameterTextStatus {
  Stored,
  // The text does not read as a value of the declared type.
  Malformed,
  // The text names no property of the declared kind on the graph (or there is no graph).
  NoSuchProperty,
  // The declared type cannot be written as text.
  UnsupportedType,
};

struct ParameterTextResult {
  ParameterTextStatus status = ParameterTextStatus::Stored;
  // What was wrong, in words for the user; empty when the value was stored.
  std::string message;

  bool stored() const { return status == ParameterTextStatus::Stored; }
};

// Reads `text` as a value of the parameter type `typeName` (the mangled run-time name a
// declaration records) and stores it in `dataSet` under `name`. The grammar, the same for
// defaults and for values a user gives:
//   bool                      true/false, yes/no, 1/0
//   int, unsigned int, long   decimal digits, a leading '-' for the signed ones, within range
//   double                    the C locale's number form, "nan" and "inf" included
//   std::string               the text as it is
//   DoubleProperty, ColorProperty   the name of a property of that kind on `graph`
// Nothing is stored unless the result says Stored.
GRIVANE_CORE_EXPORT ParameterTextResult setParameterFromText(DataSet& dataSet,
                                                             const std::string& name,
                                                             const std::string& typeName,
                                                             const std::string& text,
                                                             const Graph* graph);

// The boolean part of that grammar: true for "true", "yes", "1"; false for "false", "no", "0".
// Returns whether `text` is one of them.
GRIVANE_CORE_EXPORT bool parseBooleanText(const std::string& text, bool& value);

}  // namespace grv

#endif
