#include "measures/Binning.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "document/ValueLabels.h"

namespace grvhost {

namespace {

// `value` rounded down (or up) to `digits` significant digits.
double rounded(double value, int digits, bool up) {
  if (value == 0.0 || !std::isfinite(value)) return value;
  const int exponent = int(std::floor(std::log10(std::fabs(value))));
  const double scale = std::pow(10.0, digits - 1 - exponent);
  // The nearest at `digits`, unless it lies on the wrong side of the value by more than the
  // error of a computed bound (a logarithmic step gives 9.999999999999998 for 10).
  double result = std::round(value * scale) / scale;
  const bool nearlyExact = std::fabs(result - value) <= 1e-12 * std::fabs(value);
  if (!nearlyExact && (up ? result < value : result > value))
    result = (up ? std::ceil(value * scale) : std::floor(value * scale)) / scale;
  return result;
}

// The range labels, with the fewest significant digits (three at least) that keep every bound
// distinct from the others. Bounds are rounded outwards, so that the lowest and highest shown
// enclose every value.
std::vector<std::string> rangeLabels(const std::vector<double>& lower, double highest) {
  std::vector<double> bounds = lower;
  bounds.push_back(highest);
  std::vector<std::string> texts(bounds.size());
  for (int digits = 3; digits <= 17; ++digits) {
    for (std::size_t i = 0; i < bounds.size(); ++i)
      texts[i] = shortestNumber(rounded(bounds[i], digits, i + 1 == bounds.size()));
    bool distinct = true;
    for (std::size_t i = 1; i < bounds.size(); ++i)
      if (bounds[i] != bounds[i - 1] && texts[i] == texts[i - 1]) distinct = false;
    if (distinct) break;
  }
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < lower.size(); ++i)
    labels.push_back("[" + texts[i] + ", " + texts[i + 1] + (i + 1 < lower.size() ? ")" : "]"));
  return labels;
}

// Cuts the distinct values, in order, into `count` runs of about equal total weight.
std::vector<double> quantileBounds(const std::map<double, std::size_t>& weights, long count) {
  std::vector<double> distinct;
  std::vector<std::size_t> weight;
  for (const auto& entry : weights) {
    distinct.push_back(entry.first);
    weight.push_back(entry.second);
  }
  std::size_t remaining = 0;
  for (const std::size_t w : weight) remaining += w;
  const std::size_t classes = std::min<std::size_t>(std::size_t(count), distinct.size());
  std::vector<double> lower;
  std::size_t next = 0;
  for (std::size_t made = 0; made < classes; ++made) {
    lower.push_back(distinct[next]);
    const std::size_t classesLeft = classes - made;
    const double target = double(remaining) / double(classesLeft);
    std::size_t taken = weight[next++];
    // Take the next value while that brings the class nearer its share, leaving one distinct
    // value at least for each class still to make; the last class takes all that is left.
    while (next < distinct.size() &&
           (classesLeft == 1 || (distinct.size() - next > classesLeft - 1 &&
                                 double(taken) + double(weight[next]) / 2.0 < target)))
      taken += weight[next++];
    remaining -= taken;
  }
  return lower;
}

}  // namespace

double Bins::classOf(double value) const {
  if (std::isnan(value)) return value;
  const auto above = std::upper_bound(lower.begin(), lower.end(), value);
  return above == lower.begin() ? 0.0 : double(above - lower.begin() - 1);
}

bool makeBins(const std::vector<double>& values, long count, BinningMethod method, Bins& bins,
              std::string& error) {
  if (count < 1) {
    error = "--bins " + std::to_string(count) + ": expected a number of classes of 1 or more";
    return false;
  }
  std::map<double, std::size_t> weights;
  for (const double value : values)
    if (!std::isnan(value)) ++weights[value];
  bins = Bins();
  if (weights.empty()) return true;
  const double lowest = weights.begin()->first;
  const double highest = weights.rbegin()->first;
  if (!std::isfinite(lowest) || !std::isfinite(highest)) {
    error = "--bins: the values include an infinite one, which no range can hold";
    return false;
  }
  if (method == BinningMethod::Log && lowest <= 0.0) {
    error = "--binning log: the values must be above 0, and the lowest is " +
            shortestNumber(lowest) + "; use --binning quantile or equal";
    return false;
  }
  bins.highest = highest;
  if (method == BinningMethod::Quantile) {
    bins.lower = quantileBounds(weights, count);
  } else {
    const bool logarithmic = method == BinningMethod::Log;
    const double from = logarithmic ? std::log(lowest) : lowest;
    const double to = logarithmic ? std::log(highest) : highest;
    bins.lower.push_back(lowest);
    if (to > from)
      for (long k = 1; k < count; ++k) {
        const double step = from + (to - from) * double(k) / double(count);
        const double bound = logarithmic ? std::exp(step) : step;
        if (bound > bins.lower.back() && bound <= highest) bins.lower.push_back(bound);
      }
  }
  bins.labels = rangeLabels(bins.lower, highest);
  return true;
}

}  // namespace grvhost
