// Pictures of the graph drawn without WebGL: the current view as a PNG at two or four times the
// screen's resolution or as SVG, each with the title and the legend beside the graph; and, where
// the browser offers no WebGL, a still picture of the whole graph from its positions.
import { DIMMED, HIDDEN, SHOWN } from "./rowFilter.js";
import { baseSizeFor, labelledSizeFor, sizeOf } from "./sizes.js";

// The legend's column beside the graph and the title's band above it, in CSS pixels.
const LEGEND_WIDTH = 240;
const TITLE_HEIGHT = 36;
// Rows of the legend drawn before the rest are summed up in one line.
const LEGEND_ROWS = 24;
// Above this many edges a picture leaves them out, as the view does by default.
const EDGES_DRAWN = 200000;
const FONT = "system-ui, -apple-system, 'Segoe UI', Roboto, sans-serif";

// The size of node labels, as the view draws them.
const LABEL_SIZE = 13;

// What the view shows now: each node drawn, where and how, within `width` by `height`, and the
// labels the view shows beside them.
export function sceneOfView(view) {
  const renderer = view.renderer;
  renderer.settle();
  const { width, height } = renderer.getDimensions();
  const nodes = [];
  const labels = [];
  const labelled = renderer.getNodeDisplayedLabels();
  const at = new Map();
  view.drawn.forEachNode((node) => {
    const display = renderer.getNodeDisplayData(node);
    if (!display || display.hidden) return;
    // The legend's selection, where the node program applies it rather than the reducer.
    const state = view.rowFilter ? view.rowFilter.stateOf(display) : SHOWN;
    if (state === HIDDEN) return;
    const point = renderer.framedGraphToViewport(display);
    const radius = renderer.scaleSize(display.size);
    at.set(node, point);
    if (point.x + radius < 0 || point.y + radius < 0 || point.x - radius > width || point.y - radius > height) return;
    const color = state === DIMMED ? view.theme.dimmedNode : display.color;
    nodes.push({ x: point.x, y: point.y, r: radius, color, z: display.zIndex || 0 });
    if (labelled.has(node) && display.label && state === SHOWN) labels.push({ x: point.x + radius + 3, y: point.y + LABEL_SIZE / 3, text: display.label });
  });
  nodes.sort((a, b) => a.z - b.z);
  const edges = [];
  if (view.edgesVisible() && view.drawn.size <= EDGES_DRAWN) {
    view.drawn.forEachEdge((edge, attributes, source, target) => {
      const display = renderer.getEdgeDisplayData(edge);
      const [from, to] = [at.get(source), at.get(target)];
      if (!display || display.hidden || !from || !to) return;
      edges.push({ x1: from.x, y1: from.y, x2: to.x, y2: to.y, color: display.color || view.theme.plainEdge });
    });
  }
  return { width, height, nodes, edges, labels };
}

// A label's width as `context` draws labels.
export function labelWidth(context) {
  return (text) => {
    context.save();
    context.font = `${LABEL_SIZE}px ${FONT}`;
    const { width } = context.measureText(text);
    context.restore();
    return width;
  };
}

// The labels the live view would show on `nodes` (each { x, y, r, label }): the largest nodes'
// first, each right of its node, none over another or past the picture's edges.
function placedLabels(nodes, order, width, height, widthOf) {
  const smallest = labelledSizeFor(order);
  const candidates = nodes.filter((node) => node.label && node.r >= smallest).sort((a, b) => b.r - a.r);
  const taken = [];
  const clear = (box) =>
    taken.every((other) => box.right + 2 <= other.left || other.right + 2 <= box.left || box.bottom <= other.top || other.bottom <= box.top);
  const labels = [];
  for (const node of candidates) {
    const x = node.x + node.r + 3;
    const y = node.y + LABEL_SIZE / 3;
    const box = { left: x, right: x + widthOf(node.label), top: y - LABEL_SIZE, bottom: y + LABEL_SIZE / 4 };
    if (box.left < 0 || box.top < 0 || box.right > width || box.bottom > height || !clear(box)) continue;
    taken.push(box);
    labels.push({ x, y, text: node.label });
  }
  return labels;
}

// The whole graph fitted into `width` by `height`, from the nodes' positions, for a page that
// cannot draw it live, with the labels the live view would show, measured by `widthOf`.
export function sceneOfPositions(view, width, height, widthOf) {
  const graph = view.graph;
  let [left, right, bottom, top] = [Infinity, -Infinity, Infinity, -Infinity];
  graph.forEachNode((node, { x, y }) => {
    left = Math.min(left, x);
    right = Math.max(right, x);
    bottom = Math.min(bottom, y);
    top = Math.max(top, y);
  });
  const margin = 16;
  const scale = Math.min((width - 2 * margin) / Math.max(right - left, 1e-9), (height - 2 * margin) / Math.max(top - bottom, 1e-9));
  const shiftX = (width - scale * (right - left)) / 2;
  const shiftY = (height - scale * (top - bottom)) / 2;
  const place = ({ x, y }) => ({ x: shiftX + scale * (x - left), y: height - shiftY - scale * (y - bottom) });
  const nodes = graph.mapNodes((node, attributes) => {
    const { size, color, label } = attributes;
    return { ...place(attributes), r: size, color, label };
  });
  const labels = placedLabels(nodes, graph.order, width, height, widthOf);
  const edges = [];
  const { edges: ends } = view.data;
  if (view.edgeCount <= EDGES_DRAWN) {
    for (let index = 0; index < ends.length; index += 2) {
      const [from, to] = [nodes[ends[index]], nodes[ends[index + 1]]];
      edges.push({ x1: from.x, y1: from.y, x2: to.x, y2: to.y, color: view.theme.plainEdge });
    }
  }
  return { width, height, nodes, edges, labels };
}

// Draws the scene's edges, then its nodes with a thin border, onto a 2D context.
export function drawScene(context, scene, theme, offsetX = 0, offsetY = 0) {
  context.save();
  context.translate(offsetX, offsetY);
  context.beginPath();
  context.rect(0, 0, scene.width, scene.height);
  context.clip();
  context.lineWidth = 0.6;
  for (const edge of scene.edges) {
    context.strokeStyle = edge.color;
    context.beginPath();
    context.moveTo(edge.x1, edge.y1);
    context.lineTo(edge.x2, edge.y2);
    context.stroke();
  }
  const bordered = scene.nodes.length <= 20000;
  context.strokeStyle = theme.border;
  context.lineWidth = 0.75;
  for (const node of scene.nodes) {
    context.fillStyle = node.color;
    context.beginPath();
    context.arc(node.x, node.y, Math.max(node.r, 0.5), 0, 2 * Math.PI);
    context.fill();
    if (bordered) context.stroke();
  }
  context.fillStyle = theme.label;
  context.font = `${LABEL_SIZE}px ${FONT}`;
  for (const label of scene.labels) context.fillText(label.text, label.x, label.y);
  context.restore();
}

// What the legend shows, as lines to draw: the measure's title, the bar or the rows, the sizes.
function legendItems(view) {
  const { data, sizes } = view;
  const items = [{ kind: "heading", text: data.measure ? `Legend: ${data.measure}` : "Legend" }];
  const listed = data.gradient ? new Set(data.gradient.missing) : null;
  if (data.gradient) items.push({ kind: "bar", stops: data.gradient.stops, ticks: data.gradient.ticks });
  const rows = data.legend.filter((row, index) => !listed || listed.has(index));
  for (const row of rows.slice(0, LEGEND_ROWS))
    items.push({ kind: "row", color: row.color, text: `${row.label}  (${row.count.toLocaleString("en")})` });
  if (rows.length > LEGEND_ROWS) items.push({ kind: "text", text: `and ${rows.length - LEGEND_ROWS} more rows` });
  if (rows.length === 0 && !data.gradient) items.push({ kind: "text", text: "No measure was coloured." });
  if (sizes && Number.isFinite(sizes.low)) {
    items.push({ kind: "heading", text: `Size: ${sizes.name}` });
    const steps = sizes.high > sizes.low ? [sizes.low, (sizes.low + sizes.high) / 2, sizes.high] : [sizes.low];
    // The discs as large as the picture draws nodes of those values, so that the legend can be
    // read against the graph; zoomed far in, all shrink alike to fit the column.
    const base = baseSizeFor(data.ids.length);
    const radii = steps.map((value) => view.renderer.scaleSize(sizeOf(sizes, value, base)));
    const largest = Math.max(...radii);
    const shrink = Math.min(1, LARGEST_DISC / largest);
    const centre = Math.max(12, largest * shrink + 1);
    steps.forEach((value, index) =>
      items.push({ kind: "disc", radius: Math.max(radii[index] * shrink, 1.5), centre, text: Number(value.toPrecision(4)).toLocaleString("en") }),
    );
  }
  return items;
}

const ROW_HEIGHT = 20;
const LARGEST_DISC = 48;

// The height of a legend line: a disc's row grows to hold the disc.
function itemHeight(item) {
  return item.kind === "disc" ? Math.max(ROW_HEIGHT, 2 * item.radius + 4) : ROW_HEIGHT;
}

// Where a row's swatch or disc is centred, the discs on one line, and where its text starts,
// from the column's left.
function discCentre(item) {
  return item.kind === "disc" ? item.centre : 12;
}
function textStart(item) {
  return Math.max(30, 2 * discCentre(item) + 6);
}

// Where each tick's label starts along a bar `width` wide: centred under its position, the outer
// two flush with the ends, and moved aside where it would run into its neighbour.
function tickPlaces(ticks, width, widthOf) {
  const widths = ticks.map((tick) => widthOf(tick.label));
  const places = ticks.map((tick, index) => Math.min(Math.max(tick.position * width - widths[index] / 2, 0), width - widths[index]));
  for (let index = 1; index < places.length; index++) places[index] = Math.max(places[index], places[index - 1] + widths[index - 1] + 6);
  const last = places.length - 1;
  if (last >= 0 && places[last] + widths[last] > width) places[last] = width - widths[last];
  for (let index = last - 1; index >= 0; index--) places[index] = Math.min(places[index], places[index + 1] - widths[index] - 6);
  return places;
}

// A label's width at the legend's tick size, as a canvas measures it.
function tickWidth(text) {
  const context = document.createElement("canvas").getContext("2d");
  context.font = `11px ${FONT}`;
  return context.measureText(text).width;
}

// Draws the title above the graph and the legend to its right, both within the picture.
function drawFrame(context, view, scene) {
  const theme = view.theme;
  context.fillStyle = theme.label;
  context.font = `600 16px ${FONT}`;
  context.textBaseline = "middle";
  context.fillText(view.data.title || "Graph view", 12, TITLE_HEIGHT / 2, scene.width + LEGEND_WIDTH - 24);
  let y = TITLE_HEIGHT + 8;
  const x = scene.width + 12;
  for (const item of legendItems(view)) {
    context.fillStyle = theme.label;
    if (item.kind === "heading") {
      context.font = `600 13px ${FONT}`;
      context.fillText(item.text, x, y + ROW_HEIGHT / 2, LEGEND_WIDTH - 24);
    } else if (item.kind === "bar") {
      const width = LEGEND_WIDTH - 36;
      const gradient = context.createLinearGradient(x, 0, x + width, 0);
      item.stops.forEach((stop, index) => gradient.addColorStop(index / Math.max(1, item.stops.length - 1), stop));
      context.fillStyle = gradient;
      context.fillRect(x, y + 2, width, ROW_HEIGHT - 6);
      y += ROW_HEIGHT;
      context.fillStyle = theme.label;
      context.font = `11px ${FONT}`;
      const places = tickPlaces(item.ticks, width, (text) => context.measureText(text).width);
      item.ticks.forEach((tick, index) => context.fillText(tick.label, x + places[index], y + ROW_HEIGHT / 2));
    } else if (item.kind === "row" || item.kind === "disc") {
      context.fillStyle = item.kind === "row" ? item.color : theme.dimmedNode;
      context.strokeStyle = theme.border;
      context.beginPath();
      if (item.kind === "row") context.rect(x, y + 4, 12, 12);
      else context.arc(x + discCentre(item), y + itemHeight(item) / 2, item.radius, 0, 2 * Math.PI);
      context.fill();
      context.stroke();
      context.fillStyle = theme.label;
      context.font = `12px ${FONT}`;
      context.fillText(item.text, x + textStart(item), y + itemHeight(item) / 2, LEGEND_WIDTH - 50);
    } else {
      context.font = `italic 12px ${FONT}`;
      context.fillText(item.text, x, y + ROW_HEIGHT / 2, LEGEND_WIDTH - 24);
    }
    y += itemHeight(item);
  }
}

// The current view, title and legend as a canvas `scale` times the size of the screen's CSS
// pixels.
export function pictureCanvas(view, scale) {
  const scene = sceneOfView(view);
  const canvas = document.createElement("canvas");
  canvas.width = Math.round((scene.width + LEGEND_WIDTH) * scale);
  canvas.height = Math.round((scene.height + TITLE_HEIGHT) * scale);
  const context = canvas.getContext("2d");
  context.scale(scale, scale);
  context.fillStyle = view.theme.background;
  context.fillRect(0, 0, scene.width + LEGEND_WIDTH, scene.height + TITLE_HEIGHT);
  drawScene(context, scene, view.theme, 0, TITLE_HEIGHT);
  drawFrame(context, view, scene);
  return canvas;
}

function escaped(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

const round = (value) => Math.round(value * 100) / 100;

// The current view, title and legend as an SVG document.
export function pictureSvg(view) {
  const scene = sceneOfView(view);
  const theme = view.theme;
  const width = scene.width + LEGEND_WIDTH;
  const height = scene.height + TITLE_HEIGHT;
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="${escaped(FONT)}">`,
    `<rect width="100%" height="100%" fill="${theme.background}"/>`,
    `<text x="12" y="${TITLE_HEIGHT / 2}" dominant-baseline="middle" font-size="16" font-weight="600" fill="${theme.label}">${escaped(view.data.title || "Graph view")}</text>`,
    `<clipPath id="stage"><rect y="${TITLE_HEIGHT}" width="${scene.width}" height="${scene.height}"/></clipPath>`,
    `<g id="graph" clip-path="url(#stage)" transform="translate(0 ${TITLE_HEIGHT})">`,
    `<g stroke-width="0.6">`,
  ];
  for (const edge of scene.edges)
    parts.push(`<line x1="${round(edge.x1)}" y1="${round(edge.y1)}" x2="${round(edge.x2)}" y2="${round(edge.y2)}" stroke="${edge.color}"/>`);
  parts.push(`</g><g stroke="${theme.border}" stroke-width="0.75">`);
  for (const node of scene.nodes)
    parts.push(`<circle cx="${round(node.x)}" cy="${round(node.y)}" r="${round(Math.max(node.r, 0.5))}" fill="${node.color}"/>`);
  parts.push(`</g><g font-size="${LABEL_SIZE}" fill="${theme.label}">`);
  for (const label of scene.labels) parts.push(`<text x="${round(label.x)}" y="${round(label.y)}">${escaped(label.text)}</text>`);
  parts.push("</g></g>", `<g id="legend" fill="${theme.label}">`);
  let y = TITLE_HEIGHT + 8;
  const x = scene.width + 12;
  for (const item of legendItems(view)) {
    const middle = y + itemHeight(item) / 2;
    if (item.kind === "heading")
      parts.push(`<text x="${x}" y="${middle}" dominant-baseline="middle" font-size="13" font-weight="600">${escaped(item.text)}</text>`);
    else if (item.kind === "bar") {
      const barWidth = LEGEND_WIDTH - 36;
      const stops = item.stops.map((stop, index) => `<stop offset="${index / Math.max(1, item.stops.length - 1)}" stop-color="${stop}"/>`);
      parts.push(`<linearGradient id="bar">${stops.join("")}</linearGradient>`, `<rect x="${x}" y="${y + 2}" width="${barWidth}" height="${ROW_HEIGHT - 6}" fill="url(#bar)"/>`);
      y += ROW_HEIGHT;
      const places = tickPlaces(item.ticks, barWidth, tickWidth);
      item.ticks.forEach((tick, index) =>
        parts.push(`<text x="${round(x + places[index])}" y="${y + ROW_HEIGHT / 2}" dominant-baseline="middle" font-size="11">${escaped(tick.label)}</text>`),
      );
    } else if (item.kind === "row" || item.kind === "disc") {
      parts.push(
        item.kind === "row"
          ? `<rect x="${x}" y="${y + 4}" width="12" height="12" fill="${item.color}" stroke="${theme.border}"/>`
          : `<circle cx="${round(x + discCentre(item))}" cy="${round(middle)}" r="${round(item.radius)}" fill="${theme.dimmedNode}" stroke="${theme.border}"/>`,
        `<text x="${round(x + textStart(item))}" y="${round(middle)}" dominant-baseline="middle" font-size="12">${escaped(item.text)}</text>`,
      );
    } else parts.push(`<text x="${x}" y="${middle}" dominant-baseline="middle" font-size="12" font-style="italic">${escaped(item.text)}</text>`);
    y += itemHeight(item);
  }
  parts.push("</g></svg>\n");
  return parts.join("\n");
}
