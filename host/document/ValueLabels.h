#ifndef GRIVANE_HOST_VALUELABELS_H
#define GRIVANE_HOST_VALUELABELS_H

#include <map>
#include <string>

#include "document/GraphDocument.h"

namespace grvhost {

// A number in its shortest form that reads back to the same double ("0.1", "1e+21").
std::string shortestNumber(double value);
// A number rounded to `digits` significant digits, in the same form ("0.0957", "1.2e+03").
std::string roundedNumber(double value, int digits);

// How a legend names the values of a measure: the text the command gave an ordinal it made (a
// category's value, a class's range), else the number itself; "missing" for NaN.
class ValueLabels {
 public:
  void set(Domain domain, double value, const std::string& label);
  std::string label(Domain domain, double value) const;

 private:
  std::map<double, std::string> nodeLabels;
  std::map<double, std::string> edgeLabels;
};

}  // namespace grvhost

#endif
