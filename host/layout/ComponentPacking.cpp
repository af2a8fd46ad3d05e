#include "layout/ComponentPacking.h"

#include <algorithm>

namespace grvhost {

namespace {

struct Bounds {
  double left, bottom, right, top;
  void include(const BoxPlace& place, const ComponentBox& box) {
    left = std::min(left, place.x);
    bottom = std::min(bottom, place.y);
    right = std::max(right, place.x + box.width);
    top = std::max(top, place.y + box.height);
  }
};

// A walk around the core's four sides. Boxes on one side lie in a line against it; each side
// starts where the previous one's boxes cannot reach, so sides never meet.
class Ring {
 public:
  Ring(const Bounds& core, double gap) : core(core), gap(gap), cursor(core.left) {}

  // The place of the next box, or false when the ring is full.
  bool place(const ComponentBox& box, BoxPlace& where) {
    while (side < 4) {
      if (fits()) {
        where = next(box);
        return true;
      }
      ++side;
      cursor = side == 1 ? core.top : side == 2 ? core.right : core.bottom;
    }
    return false;
  }

 private:
  bool fits() const {
    // A side takes boxes while their start lies along it, so that a ring closes round the core.
    switch (side) {
      case 0:
        return cursor < core.right || cursor == core.left;
      case 1:
        return cursor > core.bottom || cursor == core.top;
      case 2:
        return cursor > core.left || cursor == core.right;
      default:
        return cursor < core.top || cursor == core.bottom;
    }
  }

  BoxPlace next(const ComponentBox& box) {
    BoxPlace where;
    switch (side) {
      case 0:
        where = {cursor, core.top + gap};
        cursor += box.width + gap;
        break;
      case 1:
        where = {core.right + gap, cursor - box.height};
        cursor -= box.height + gap;
        break;
      case 2:
        where = {cursor - box.width, core.bottom - gap - box.height};
        cursor -= box.width + gap;
        break;
      default:
        where = {core.left - gap - box.width, cursor};
        cursor += box.height + gap;
        break;
    }
    return where;
  }

  Bounds core;
  double gap;
  double cursor;
  int side = 0;
};

}  // namespace

std::vector<BoxPlace> packAroundFirst(const std::vector<ComponentBox>& boxes, double gap) {
  std::vector<BoxPlace> places(boxes.size());
  if (boxes.empty()) return places;
  Bounds all{0.0, 0.0, boxes[0].width, boxes[0].height};
  Ring ring(all, gap);
  for (std::size_t k = 1; k < boxes.size(); ++k) {
    while (!ring.place(boxes[k], places[k])) ring = Ring(all, gap);
    all.include(places[k], boxes[k]);
  }
  return places;
}

}  // namespace grvhost
