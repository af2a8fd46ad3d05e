// The page's data as graphology graphs: the nodes with their colours, groups and values, and the
// edges added apart, all at once or a slice at a time. Nodes are keyed by their index: an id is
// the user's text, and graphology keeps edges in plain objects, where a key such as
// "constructor" or "__proto__" finds Object.prototype's members.
import Graph from "graphology";
import { baseSizeFor, sizeOf } from "./sizes.js";

const UNCOLOURED_NODE = "#9aa0a6";

// A sunflower spiral: a deterministic, evenly filled start for the force layout.
function spiralPosition(index) {
  const angle = index * 2.399963229728653;
  const radius = Math.sqrt(index + 0.5);
  return { x: radius * Math.cos(angle), y: radius * Math.sin(angle) };
}

// Each node carries what sigma draws and the tests read: place, size, colour, label and legend
// row; its measure and attributes stay in the page's data, read by index.
export function buildNodes(data, sizes) {
  const { ids, labels, positions, palette, color, group } = data;
  const order = ids.length;
  const graph = new Graph({
    type: data.directed ? "directed" : "undirected",
    // A simple graph where the file has no parallel edges: it builds faster.
    multi: data.parallel,
    allowSelfLoops: true,
  });
  const base = baseSizeFor(order);
  for (let index = 0; index < order; index++) {
    const colourIndex = color[index];
    const place = positions ? { x: positions[2 * index], y: positions[2 * index + 1] } : spiralPosition(index);
    graph.addNode(String(index), {
      x: place.x,
      y: place.y,
      size: sizes ? sizeOf(sizes, sizes.values[index], base) : base,
      label: (labels && labels[index]) || ids[index],
      color: colourIndex >= 0 ? palette[colourIndex] : UNCOLOURED_NODE,
      group: group[index],
    });
  }
  return graph;
}

// Adds the edges numbered from `from` up to `to`, each keyed by its number.
export function addEdges(graph, data, from, to) {
  const { edges: ends, edgeColor: edgeColour, edgeGroup, palette } = data;
  for (let index = from; index < to; index++) {
    // Plain edges carry nothing of their own: the renderer's default colour draws them.
    const attributes = {};
    if (edgeColour && edgeColour[index] >= 0) attributes.color = palette[edgeColour[index]];
    if (edgeGroup) attributes.group = edgeGroup[index];
    graph.addEdgeWithKey(String(index), String(ends[2 * index]), String(ends[2 * index + 1]), attributes);
  }
}

// The same nodes without edges: what sigma draws while a graph's many edges are not shown, so
// that opening the page does not wait for sigma to index edges it would not draw.
export function nodesOf(graph) {
  const nodes = new Graph({ type: graph.type, multi: graph.multi, allowSelfLoops: true });
  graph.forEachNode((node, attributes) => nodes.addNode(node, { ...attributes }));
  return nodes;
}

// Each node's neighbours by its index, as a function of the index giving their keys: read from the
// page's edges in two passes into one array, so that hovering works before, or without, the edges
// joining the graph.
export function neighbourIndex(data) {
  const order = data.ids.length;
  const ends = data.edges;
  const starts = new Uint32Array(order + 1);
  for (let index = 0; index < ends.length; index++) starts[ends[index] + 1]++;
  for (let node = 0; node < order; node++) starts[node + 1] += starts[node];
  const filled = starts.slice(0, order);
  const adjacent = new Uint32Array(ends.length);
  for (let index = 0; index < ends.length; index += 2) {
    const [source, target] = [ends[index], ends[index + 1]];
    adjacent[filled[source]++] = target;
    adjacent[filled[target]++] = source;
  }
  return (node) => {
    const keys = new Set();
    for (let at = starts[node]; at < starts[node + 1]; at++) if (adjacent[at] !== node) keys.add(String(adjacent[at]));
    return [...keys];
  };
}
