/*
 * Turns measure values into text, preferring a label that was set and falling back to the shortest
 * number.
 */
#include "document/ValueLabels.h"

#include <charconv>
#include <cmath>

namespace grvhost {

std::string shortestNumber(double value) {
  if (std::isnan(value)) return "missing";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

std::string roundedNumber(double value, int digits) {
  // Zero has no logarithm to take an exponent from.
  if (value == 0.0 || !std::isfinite(value)) return shortestNumber(value);
  const int exponent = int(std::floor(std::log10(std::fabs(value))));
  // For 0.09574 and 3 digits the exponent is -2 and the scale 10^4: 957.4 rounds to 957, giving
  // 0.0957.
  const double scale = std::pow(10.0, digits - 1 - exponent);
  return shortestNumber(std::round(value * scale) / scale);
}

void ValueLabels::set(Domain domain, double value, const std::string& label) {
  (domain == Domain::Node ? nodeLabels : edgeLabels)[value] = label;
}

std::string ValueLabels::label(Domain domain, double value) const {
  // Tested before the lookup, because a NaN key would seem equal to the map's first entry.
  if (std::isnan(value)) return "missing";
  const std::map<double, std::string>& labels = domain == Domain::Node ? nodeLabels : edgeLabels;
  const auto found = labels.find(value);
  return found != labels.end() ? found->second : shortestNumber(value);
}

}  // namespace grvhost
