#ifndef GRIVANE_HOST_COMPONENTPACKING_H
#define GRIVANE_HOST_COMPONENTPACKING_H

#include <vector>

namespace grvhost {

// The width and height of a component's drawing.
struct ComponentBox {
  double width = 0.0;
  double height = 0.0;
};

// Where the lower left corner of a box goes.
struct BoxPlace {
  double x = 0.0;
  double y = 0.0;
};

// Places boxes, largest first in the order given, around the first: each further box joins a
// ring around what is placed so far, running along its top, right, bottom and left sides in
// turn, `gap` apart; a full ring makes the next ring's core. No two boxes overlap.
std::vector<BoxPlace> packAroundFirst(const std::vector<ComponentBox>& boxes, double gap);

}  // namespace grvhost

#endif
