// The page's data as graphology graphs: the nodes with their colours, groups and values, and the
// edges added apart, all at once or a slice at a time. Nodes are keyed by their index: an id is
// the user's text, and graphology keeps edges in plain objects, where a key such as
// "constructor" or "__proto__" finds Object.prototype's members.
import Graph from "graphology";

const UNCOLOURED_NODE = "#9aa0a6";

function nodeSizeFor(order) {
  if (order <= 100) return 9;
  if (order <= 1000) return 6;
  if (order <= 10000) return 3.5;
  return 2;
}

// A sunflower spiral: a deterministic, evenly filled start for the force layout.
function spiralPosition(index) {
  const angle = index * 2.399963229728653;
  const radius = Math.sqrt(index + 0.5);
  return { x: radius * Math.cos(angle), y: radius * Math.sin(angle) };
}

export function buildNodes(data) {
  const { ids, labels, positions, palette, color, group, value } = data;
  const order = ids.length;
  const graph = new Graph({
    type: data.directed ? "directed" : "undirected",
    // A simple graph where the file has no parallel edges: it builds faster.
    multi: data.parallel,
    allowSelfLoops: true,
  });
  const size = nodeSizeFor(order);
  for (let index = 0; index < order; index++) {
    const colourIndex = color[index];
    const place = positions ? { x: positions[2 * index], y: positions[2 * index + 1] } : spiralPosition(index);
    graph.addNode(String(index), {
      x: place.x,
      y: place.y,
      size,
      label: (labels && labels[index]) || ids[index],
      color: colourIndex >= 0 ? palette[colourIndex] : UNCOLOURED_NODE,
      group: group[index],
      value: value[index],
    });
  }
  return graph;
}

// Adds the edges numbered from `from` up to `to`.
export function addEdges(graph, data, from, to) {
  const { edges: ends, edgeColor: edgeColour, edgeGroup, palette } = data;
  for (let index = from; index < to; index++) {
    // Plain edges carry nothing of their own: the renderer's default colour draws them.
    const attributes = {};
    if (edgeColour && edgeColour[index] >= 0) attributes.color = palette[edgeColour[index]];
    if (edgeGroup) attributes.group = edgeGroup[index];
    graph.addEdge(String(ends[2 * index]), String(ends[2 * index + 1]), attributes);
  }
}

// The same nodes without edges: what sigma draws while a graph's many edges are not shown, so
// that opening the page does not wait for sigma to index edges it would not draw.
export function nodesOf(graph) {
  const nodes = new Graph({ type: graph.type, multi: graph.multi, allowSelfLoops: true });
  graph.forEachNode((node, attributes) => nodes.addNode(node, { ...attributes }));
  return nodes;
}
