// The interactive view of a coloured graph: reads the graph that the command embedded in the page,
// draws it with sigma over a graphology graph, and wires the legend, search, hover and export.
// Node ids and attribute texts come from the user's file: they only ever reach the page as text.
import Graph from "graphology";
import Sigma from "sigma";
import forceAtlas2 from "graphology-layout-forceatlas2";
import FA2Layout from "graphology-layout-forceatlas2/worker";

const DIMMED_NODE = "#e4e6ea";
const DIMMED_EDGE = "#f1f2f4";
const PLAIN_EDGE = "#b9bec7";
const UNCOLOURED_NODE = "#9aa0a6";
// Legend rows drawn at first and on each "show more", so that a measure with many distinct values
// does not build thousands of buttons up front.
const LEGEND_PAGE = 200;
const SUGGESTIONS = 20;

const $ = (id) => document.getElementById(id);

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function readData() {
  const holder = $("grivane-data");
  if (!holder) throw new Error("the page holds no graph");
  return JSON.parse(holder.textContent);
}

function nodeSizeFor(order) {
  if (order <= 100) return 9;
  if (order <= 1000) return 6;
  if (order <= 10000) return 3.5;
  return 2;
}

function formatValue(value) {
  if (value === null || value === undefined) return "none";
  if (typeof value === "string") return value;
  return String(value);
}

// A sunflower spiral: a deterministic, evenly filled start for the force layout.
function spiralPosition(index) {
  const angle = index * 2.399963229728653;
  const radius = Math.sqrt(index + 0.5);
  return { x: radius * Math.cos(angle), y: radius * Math.sin(angle) };
}

function buildGraph(data) {
  const order = data.ids.length;
  const graph = new Graph({
    type: data.directed ? "directed" : "undirected",
    multi: true,
    allowSelfLoops: true,
  });
  const size = nodeSizeFor(order);
  const positions = data.positions;
  for (let index = 0; index < order; index++) {
    const colourIndex = data.color[index];
    const place = positions ? { x: positions[2 * index], y: positions[2 * index + 1] } : spiralPosition(index);
    graph.addNode(data.ids[index], {
      x: place.x,
      y: place.y,
      size,
      label: data.ids[index],
      color: colourIndex >= 0 ? data.palette[colourIndex] : UNCOLOURED_NODE,
      group: data.group[index],
      value: data.value[index],
    });
  }
  const ends = data.edges;
  const edgeColour = data.edgeColor;
  const edgeGroup = data.edgeGroup;
  for (let index = 0, count = ends.length / 2; index < count; index++) {
    const attributes = {
      color: edgeColour && edgeColour[index] >= 0 ? data.palette[edgeColour[index]] : PLAIN_EDGE,
      group: edgeGroup ? edgeGroup[index] : -1,
    };
    graph.addEdgeWithKey(String(index), data.ids[ends[2 * index]], data.ids[ends[2 * index + 1]], attributes);
  }
  return graph;
}

// Which elements the highlighted legend row stands for, or null when none is highlighted.
class Highlight {
  constructor(graph) {
    this.graph = graph;
    this.row = null;
    this.nodes = null;
  }

  set(row) {
    this.row = row;
    this.nodes = null;
    if (row && row.kind === "edge") {
      this.nodes = new Set();
      this.graph.forEachEdge((edge, attributes, source, target) => {
        if (attributes.group === row.index) {
          this.nodes.add(source);
          this.nodes.add(target);
        }
      });
    }
  }

  nodeShown(node, attributes) {
    if (!this.row) return true;
    if (this.row.kind === "node") return attributes.group === this.row.index;
    return this.nodes.has(node);
  }

  edgeShown(edge, attributes) {
    if (!this.row) return true;
    if (this.row.kind === "edge") return attributes.group === this.row.index;
    const graph = this.graph;
    const index = this.row.index;
    return (
      graph.getNodeAttribute(graph.source(edge), "group") === index &&
      graph.getNodeAttribute(graph.target(edge), "group") === index
    );
  }
}

class View {
  constructor(data) {
    this.data = data;
    this.graph = buildGraph(data);
    this.highlight = new Highlight(this.graph);
    this.hovered = null;
    this.found = null;
    this.legendButtons = [];
    this.layout = null;
    this.layoutDone = !!data.positions;
  }

  start() {
    const order = this.graph.order;
    const large = this.graph.size > 50000 || order > 20000;
    this.renderer = new Sigma(this.graph, $("graph"), {
      defaultEdgeType: this.data.directed && this.graph.size <= 2000 ? "arrow" : "line",
      hideEdgesOnMove: large,
      hideLabelsOnMove: large,
      labelRenderedSizeThreshold: order <= 100 ? 0 : 7,
      labelFont: getComputedStyle(document.documentElement).fontFamily,
      labelSize: 13,
      zIndex: true,
      nodeReducer: (node, attributes) => this.reduceNode(node, attributes),
      edgeReducer: (edge, attributes) => this.reduceEdge(edge, attributes),
    });
    this.renderer.on("enterNode", ({ node }) => this.hover(node));
    this.renderer.on("leaveNode", () => this.hover(null));
    this.renderer.on("clickNode", ({ node }) => this.select(node));
    this.renderer.on("clickStage", () => this.select(null));
    this.renderer.getCamera().on("updated", () => this.placeTooltip());
    this.describe();
    this.buildLegend();
    this.wireControls();
    if (!this.layoutDone) this.runLayout();
  }

  reduceNode(node, attributes) {
    const shown = this.highlight.nodeShown(node, attributes);
    const marked = node === this.hovered || node === this.found;
    if (shown && !marked) return attributes;
    const reduced = { ...attributes };
    if (!shown) {
      reduced.color = DIMMED_NODE;
      reduced.label = "";
      reduced.zIndex = 0;
    } else {
      reduced.zIndex = 1;
    }
    if (marked) {
      reduced.highlighted = true;
      reduced.zIndex = 2;
    }
    return reduced;
  }

  reduceEdge(edge, attributes) {
    if (this.highlight.edgeShown(edge, attributes)) return attributes;
    return { ...attributes, color: DIMMED_EDGE, zIndex: -1 };
  }

  describe() {
    const data = this.data;
    document.title = data.title ? `${data.title} — graph view` : "Graph view";
    $("title").textContent = data.title || "Graph view";
    const nodes = this.graph.order.toLocaleString("en");
    const edges = this.graph.size.toLocaleString("en");
    const kind = data.directed ? "directed" : "undirected";
    const measure = data.measure ? `, coloured by ${data.measure}` : "";
    $("summary").textContent = `${nodes} nodes, ${edges} edges (${kind})${measure}`;
  }

  buildLegend() {
    const holder = $("legend-groups");
    const rows = this.data.legend;
    $("legend-title").textContent = this.data.measure ? `Legend: ${this.data.measure}` : "Legend";
    if (rows.length === 0) {
      holder.append(element("p", "hint", "No measure was coloured."));
      return;
    }
    const bothKinds = rows.some((row) => row.kind === "edge") && rows.some((row) => row.kind === "node");
    for (const kind of ["node", "edge"]) {
      const ofKind = rows.map((row, index) => ({ ...row, index })).filter((row) => row.kind === kind);
      if (ofKind.length === 0) continue;
      const section = element("div", "legend-section");
      if (bothKinds) section.append(element("p", "legend-kind", kind === "node" ? "Nodes" : "Edges"));
      const head = element("div", "legend-head");
      head.append(element("span", "", ""), element("span", "", "value"), element("span", "", "count"));
      const list = element("div", "legend-list");
      list.setAttribute("role", "group");
      list.setAttribute("aria-label", kind === "node" ? "Node groups" : "Edge groups");
      section.append(head, list);
      holder.append(section);
      this.appendLegendRows(section, list, ofKind, 0);
    }
  }

  appendLegendRows(section, list, rows, from) {
    const to = Math.min(rows.length, from + LEGEND_PAGE);
    for (let position = from; position < to; position++) list.append(this.legendButton(rows[position]));
    if (to < rows.length) {
      const more = element("button", "more", `Show ${Math.min(LEGEND_PAGE, rows.length - to)} more of ${rows.length - to}`);
      more.type = "button";
      more.addEventListener("click", () => {
        more.remove();
        this.appendLegendRows(section, list, rows, to);
      });
      section.append(more);
    }
  }

  legendButton(row) {
    const button = element("button", "legend-row");
    button.type = "button";
    button.setAttribute("aria-pressed", "false");
    button.dataset.kind = row.kind;
    button.dataset.index = String(row.index);
    const swatch = element("span", "swatch");
    swatch.style.background = row.color;
    swatch.title = row.color;
    const count = row.count.toLocaleString("en");
    button.append(swatch, element("span", "value", row.label), element("span", "count", count));
    button.setAttribute("aria-label", `${row.label}, colour ${row.color}, ${count} ${row.kind}s`);
    button.addEventListener("click", () => this.toggleGroup(row.kind, row.index));
    this.legendButtons.push(button);
    return button;
  }

  // Highlights one legend row's group and dims the rest; the same row again clears it.
  toggleGroup(kind, index) {
    const current = this.highlight.row;
    const same = current && current.kind === kind && current.index === index;
    this.highlight.set(same ? null : { kind, index });
    for (const button of this.legendButtons) {
      const pressed = !same && button.dataset.kind === kind && Number(button.dataset.index) === index;
      button.setAttribute("aria-pressed", String(pressed));
    }
    this.renderer.refresh({ skipIndexation: true });
  }

  hover(node) {
    this.hovered = node;
    this.showTooltip(node || this.found);
    this.renderer.refresh({ skipIndexation: true });
  }

  select(node) {
    this.found = node;
    this.showTooltip(this.hovered || node);
    this.renderer.refresh({ skipIndexation: true });
  }

  nodeDetails(node) {
    const attributes = this.graph.getNodeAttributes(node);
    const row = attributes.group >= 0 ? this.data.legend[attributes.group] : null;
    return {
      id: node,
      value: row ? row.label : formatValue(attributes.value),
      color: attributes.color,
    };
  }

  showTooltip(node) {
    const tooltip = $("tooltip");
    this.tooltipNode = node;
    if (!node) {
      tooltip.hidden = true;
      return;
    }
    const details = this.nodeDetails(node);
    const swatch = element("span", "swatch");
    swatch.style.background = details.color;
    const colour = element("dd");
    colour.append(swatch, document.createTextNode(` ${details.color}`));
    const list = element("dl");
    list.append(
      element("dt", "", this.data.measure || "measure"),
      element("dd", "", details.value),
      element("dt", "", "colour"),
      colour,
    );
    tooltip.replaceChildren(element("div", "id", details.id), list);
    tooltip.hidden = false;
    this.placeTooltip();
  }

  placeTooltip() {
    const node = this.tooltipNode;
    if (!node) return;
    const tooltip = $("tooltip");
    const display = this.renderer.getNodeDisplayData(node);
    if (!display) return;
    const point = this.renderer.framedGraphToViewport(display);
    const stage = $("stage").getBoundingClientRect();
    const offset = 14;
    let left = point.x + offset;
    let top = point.y + offset;
    if (left + tooltip.offsetWidth > stage.width) left = Math.max(0, point.x - offset - tooltip.offsetWidth);
    if (top + tooltip.offsetHeight > stage.height) top = Math.max(0, point.y - offset - tooltip.offsetHeight);
    tooltip.style.left = `${left}px`;
    tooltip.style.top = `${top}px`;
  }

  findNode(query) {
    const text = query.trim();
    const result = $("search-result");
    if (text === "") {
      result.textContent = "";
      this.select(null);
      return null;
    }
    let node = this.graph.hasNode(text) ? text : null;
    if (node === null) {
      const matches = this.matches(text, 2);
      if (matches.length === 1) node = matches[0];
    }
    if (node === null) {
      result.textContent = `No node has the id "${text}".`;
      return null;
    }
    result.textContent = `Found ${node}.`;
    this.select(node);
    const display = this.renderer.getNodeDisplayData(node);
    this.renderer.getCamera().animate({ x: display.x, y: display.y, ratio: 0.25 }, { duration: 400 });
    return node;
  }

  // Ids that start with the query first, then ids that contain it; at most `limit`.
  matches(query, limit) {
    const needle = query.toLowerCase();
    const starting = [];
    const containing = [];
    this.graph.forEachNode((node) => {
      if (starting.length >= limit) return;
      const position = node.toLowerCase().indexOf(needle);
      if (position === 0) starting.push(node);
      else if (position > 0 && containing.length < limit) containing.push(node);
    });
    return starting.concat(containing).slice(0, limit);
  }

  suggest(query) {
    const list = $("search-suggestions");
    const text = query.trim();
    const options = text === "" ? [] : this.matches(text, SUGGESTIONS);
    list.replaceChildren(...options.map((node) => {
      const option = element("option");
      option.value = node;
      return option;
    }));
  }

  fit() {
    this.renderer.getCamera().animatedReset({ duration: 300 });
  }

  // The current view as one PNG: every layer sigma draws, over white, read right after a render
  // so that the WebGL layers still hold their pixels.
  snapshot() {
    this.renderer.refresh({ skipIndexation: true });
    const layers = this.renderer.getCanvases();
    const first = Object.values(layers)[0];
    const canvas = document.createElement("canvas");
    canvas.width = first.width;
    canvas.height = first.height;
    const context = canvas.getContext("2d");
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    for (const layer of Object.values(layers)) context.drawImage(layer, 0, 0, canvas.width, canvas.height);
    return canvas;
  }

  savePng() {
    const canvas = this.snapshot();
    const base = (this.data.title || "graph").replace(/\.[^.]*$/, "").replace(/[^\w.-]+/g, "_");
    canvas.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = `${base || "graph"}.png`;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, "image/png");
  }

  wireControls() {
    $("search").addEventListener("submit", (event) => {
      event.preventDefault();
      this.findNode($("search-input").value);
    });
    $("search-input").addEventListener("input", (event) => this.suggest(event.target.value));
    $("fit").addEventListener("click", () => this.fit());
    $("save-png").addEventListener("click", () => this.savePng());
    $("stage").addEventListener("keydown", (event) => this.key(event));
    $("layout-stop").addEventListener("click", () => this.toggleLayout());
  }

  // Pan with the arrow keys, zoom with + and -, fit with 0, clear with Escape.
  key(event) {
    const camera = this.renderer.getCamera();
    const state = camera.getState();
    const step = 0.1 * state.ratio;
    const moves = {
      ArrowLeft: { x: state.x - step },
      ArrowRight: { x: state.x + step },
      ArrowUp: { y: state.y + step },
      ArrowDown: { y: state.y - step },
    };
    if (moves[event.key]) camera.animate(moves[event.key], { duration: 120 });
    else if (event.key === "+" || event.key === "=") camera.animatedZoom({ duration: 150 });
    else if (event.key === "-") camera.animatedUnzoom({ duration: 150 });
    else if (event.key === "0") this.fit();
    else if (event.key === "Escape") {
      if (this.highlight.row) this.toggleGroup(this.highlight.row.kind, this.highlight.row.index);
      this.select(null);
    } else return;
    event.preventDefault();
  }

  // ForceAtlas2 in a worker, for a fixed number of iterations that shrinks as the graph grows;
  // the panel shows how far it is and can stop it early.
  runLayout() {
    const order = this.graph.order;
    const settings = forceAtlas2.inferSettings(this.graph);
    this.layoutTarget = order <= 1000 ? 600 : order <= 20000 ? 300 : 150;
    this.layoutIterations = 0;
    this.layout = new FA2Layout(this.graph, { settings });
    this.layout.worker.addEventListener("message", () => this.layoutStep());
    $("layout").hidden = false;
    this.setLayoutRunning(true);
    this.layout.start();
  }

  layoutStep() {
    if (!this.layout.isRunning()) return;
    this.layoutIterations++;
    const done = this.layoutIterations / this.layoutTarget;
    $("layout-progress").value = Math.min(1, done);
    if (done >= 1) this.finishLayout();
  }

  toggleLayout() {
    if (this.layout.isRunning()) this.finishLayout();
    else {
      this.layoutTarget = this.layoutIterations + Math.max(50, Math.round(this.layoutTarget / 2));
      $("layout-progress").value = this.layoutIterations / this.layoutTarget;
      this.setLayoutRunning(true);
      this.layout.start();
    }
  }

  finishLayout() {
    this.layout.stop();
    this.layoutDone = true;
    this.setLayoutRunning(false);
    this.renderer.getCamera().animatedReset({ duration: 300 });
  }

  setLayoutRunning(running) {
    const label = $("layout-label");
    const button = $("layout-stop");
    if (running) {
      label.textContent = "Laying out";
      button.textContent = "Stop layout";
    } else {
      label.textContent = `Layout: ${this.layoutIterations} iterations`;
      button.textContent = "Continue layout";
    }
  }
}

function webglAvailable() {
  const canvas = document.createElement("canvas");
  return !!(canvas.getContext("webgl2") || canvas.getContext("webgl"));
}

function fail(message) {
  const box = $("message");
  box.textContent = message;
  box.hidden = false;
  console.error(`graph view: ${message}`);
}

function main() {
  let view;
  try {
    if (!webglAvailable()) {
      fail("This view draws with WebGL, which this browser has turned off or does not offer.");
      return;
    }
    view = new View(readData());
    view.start();
  } catch (error) {
    fail(`The graph could not be shown: ${error.message}`);
    return;
  }
  // What tests and the curious can reach from the console.
  window.grivane = {
    graph: view.graph,
    renderer: view.renderer,
    data: view.data,
    toggleGroup: (kind, index) => view.toggleGroup(kind, index),
    findNode: (query) => view.findNode(query),
    snapshot: () => view.snapshot().toDataURL("image/png"),
    layoutDone: () => view.layoutDone,
    stopLayout: () => view.layout && view.layout.isRunning() && view.finishLayout(),
    ready: true,
  };
}

main();
