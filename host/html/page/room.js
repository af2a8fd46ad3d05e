// The room the fitted graph leaves for the boxes that sit over the canvas (the layout's box, the
// phone's panel button): sigma fits the graph into the stage less a padding on every side, and the
// padding grows until the discs of the graph's outermost nodes stay clear of every box shown.
// The graph's bounding box stands for its nodes, so that a million nodes cost no more than ten.

// sigma's own padding, which a graph clear of every box keeps.
const LEAST = 30;
const STEP = 2;
// Between a disc and a box.
const GAP = 4;
// The padding never leaves the graph less than this share of the stage's smaller side.
const SMALLEST_SHARE = 0.4;

// The camera that fitting returns to.
const FITTED = { x: 0.5, y: 0.5, ratio: 1, angle: 0 };

// The boxes shown over the stage, as rectangles within it.
function overlays(stage) {
  const origin = stage.getBoundingClientRect();
  return [...stage.querySelectorAll(":scope > .overlay")]
    .filter((box) => box.getClientRects().length > 0)
    .map((box) => {
      const { left, top, right, bottom } = box.getBoundingClientRect();
      return { left: left - origin.left, top: top - origin.top, right: right - origin.left, bottom: bottom - origin.top };
    });
}

// The fitted graph's nodes, at `padding`, within the stage: the box of their centres widened by
// the largest disc and the gap.
function fittedBox(renderer, padding, margin) {
  const { x, y } = renderer.getBBox();
  const corners = [
    { x: x[0], y: y[0] },
    { x: x[1], y: y[1] },
  ].map((corner) => renderer.graphToViewport(corner, { cameraState: FITTED, padding }));
  return {
    left: Math.min(corners[0].x, corners[1].x) - margin,
    right: Math.max(corners[0].x, corners[1].x) + margin,
    top: Math.min(corners[0].y, corners[1].y) - margin,
    bottom: Math.max(corners[0].y, corners[1].y) + margin,
  };
}

const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;

// The padding that keeps the fitted graph, whose largest disc has radius `largestRadius`, clear
// of the boxes over `stage`.
export function paddingFor(renderer, stage, largestRadius) {
  const boxes = overlays(stage);
  if (boxes.length === 0 || renderer.getGraph().order === 0) return LEAST;
  const { width, height } = renderer.getDimensions();
  const largest = Math.max(LEAST, ((1 - SMALLEST_SHARE) * Math.min(width, height)) / 2);
  let padding = LEAST;
  while (padding < largest) {
    const graph = fittedBox(renderer, padding, largestRadius + GAP);
    if (boxes.every((box) => apart(box, graph))) break;
    padding += STEP;
  }
  return Math.min(padding, largest);
}
