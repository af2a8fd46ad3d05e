#ifndef GRIVANE_HOST_NODEPOSITION_H
#define GRIVANE_HOST_NODEPOSITION_H

namespace grvhost {

// A node's place in a layout, y growing upwards: what a picture's layout gives and a view shows.
struct NodePosition {
  double x = 0.0;
  double y = 0.0;
};

}  // namespace grvhost

#endif
