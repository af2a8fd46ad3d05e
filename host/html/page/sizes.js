// What the nodes' sizes follow: the measure the command was given (--size), else, on a large
// graph, the degree, which the page counts from the edges; nothing on a small graph. A node's disc
// grows linearly with its value from the graph's usual size, for the lowest value, to four times
// that for the highest, as the pictures draw them; a node without a value gets the smallest.
import { element } from "./dom.js";

// Above this many nodes degree sizes them unless the command was told otherwise.
const DEGREE_SIZED = 1000;
const LARGEST = 4;

// The usual disc radius at the graph's size, in pixels. Above 100,000 nodes they cover the screen
// many times over anyway, and without a graphics card each pixel drawn costs: the smallest discs
// keep a frame of a million nodes to about a second.
export function baseSizeFor(order) {
  if (order <= 100) return 9;
  if (order <= 1000) return 6;
  if (order <= 10000) return 3.5;
  if (order <= 100000) return 2;
  return 1;
}

// The smallest drawn radius whose node is labelled: every node on a very small graph, else nodes
// large enough for a label to belong to them at a glance.
export function labelledSizeFor(order) {
  return order <= 100 ? 0 : 7;
}

function degrees(data) {
  const counts = new Float64Array(data.ids.length);
  const ends = data.edges;
  for (let index = 0; index < ends.length; index++) counts[ends[index]]++;
  return counts;
}

// { name, values, low, high } or null when the nodes keep one size.
export function sizeMeasure(data) {
  let name = data.sizeMeasure;
  let values = data.size;
  if (values === null) {
    if (data.ids.length <= DEGREE_SIZED) return null;
    name = "degree";
    values = degrees(data);
  }
  let low = Infinity;
  let high = -Infinity;
  for (const value of values) {
    if (Number.isNaN(value)) continue;
    if (value < low) low = value;
    if (value > high) high = value;
  }
  return { name, values, low, high };
}

// The radius of a node of `value`, for the graph's usual radius `base`.
export function sizeOf(measure, value, base) {
  if (!measure || Number.isNaN(value) || !(measure.high > measure.low)) return base;
  return base * (1 + ((LARGEST - 1) * (value - measure.low)) / (measure.high - measure.low));
}

// Rounded for the legend: at most four significant digits.
function shown(value) {
  return Number(value.toPrecision(4)).toLocaleString("en");
}

// The size legend: discs of the lowest, the middle and the highest value, with their values.
export function sizeLegend(measure, base) {
  const holder = element("div", "size-legend");
  holder.append(element("p", "size-title", `Size: ${measure.name}`));
  if (!Number.isFinite(measure.low)) {
    holder.append(element("p", "hint", "No node has a value; all are drawn alike."));
    return holder;
  }
  const steps = measure.high > measure.low ? [measure.low, (measure.low + measure.high) / 2, measure.high] : [measure.low];
  const row = element("div", "size-steps");
  for (const value of steps) {
    const step = element("span", "size-step");
    const disc = element("span", "size-disc");
    // Drawn at least as large as a legend can show, in proportion to one another.
    const diameter = 2 * Math.max(sizeOf(measure, value, base), 1.5) * (base < 4 ? 2 : 1);
    disc.style.width = disc.style.height = `${diameter}px`;
    step.append(disc, element("span", "size-value", shown(value)));
    row.append(step);
  }
  holder.append(row);
  return holder;
}
