#ifndef GRIVANE_HOST_NODESIZES_H
#define GRIVANE_HOST_NODESIZES_H

#include <cmath>
#include <string>
#include <vector>

namespace grvhost {

// What sizes the nodes of the pictures and the view: a measure's value for each node. A node's
// disc grows linearly with its value, from the usual size for the lowest value to `largest`
// times that for the highest; a node without a value (NaN) is drawn at the usual size.
struct NodeSizes {
  static constexpr double largest = 4.0;

  // The measure as the size legend names it; empty: the nodes keep one size.
  std::string name;
  // By node id; NaN where a node has none.
  std::vector<double> values;
  // The lowest and highest value; NaN when no node has one.
  double low = NAN;
  double high = NAN;

  bool empty() const { return name.empty(); }

  // How many times the usual size a node of `value` is drawn at.
  double factorOf(double value) const {
    if (std::isnan(value) || !(high > low)) return 1.0;
    return 1.0 + (largest - 1.0) * (value - low) / (high - low);
  }

  // How many times the usual size node `id` is drawn at.
  double factor(unsigned int id) const { return factorOf(id < values.size() ? values[id] : NAN); }
};

}  // namespace grvhost

#endif
