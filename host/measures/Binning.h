#ifndef GRIVANE_HOST_BINNING_H
#define GRIVANE_HOST_BINNING_H

#include <cstddef>
#include <string>
#include <vector>

namespace grvhost {

enum class BinningMethod { Quantile, Equal, Log };

// Ordered classes of numbers, each a range from its lower bound to the next class's; the last
// one closed at the highest value. Equal values always share a class.
struct Bins {
  std::vector<double> lower;  // ascending, one per class
  double highest = 0.0;
  // Each class as a rounded range, "[0.012, 0.034)"; the last "[0.034, 0.1]".
  std::vector<std::string> labels;

  // The class of `value`, from 0; NaN for NaN.
  double classOf(double value) const;
};

// At most `count` classes of the numbers in `values` (NaN left out):
// - quantile: classes of about equal numbers of values, cut only between distinct values, so
//   that each class holds at least one (fewer classes when there are fewer distinct values);
// - equal: ranges of equal width from the lowest to the highest value;
// - log: ranges of equal width in the logarithm, for positive values only.
// False with a one-line reason in `error` for count < 1 or a log binning of values <= 0.
bool makeBins(const std::vector<double>& values, long count, BinningMethod method, Bins& bins,
              std::string& error);

}  // namespace grvhost

#endif
