// The interactive view of a coloured graph: reads the graph that the command embedded in the page,
// draws it with sigma over a graphology graph, and wires the legend, search, hover and export.
// Node ids and attribute texts come from the user's file: they only ever reach the page as text.
import Graph from "graphology";
import { EdgeLineProgram, NodePointProgram } from "sigma/rendering";
import forceAtlas2 from "graphology-layout-forceatlas2";
import { GlidingSigma } from "./gliding.js";
import { PacedLayout } from "./layout.js";

const DIMMED_NODE = "#e4e6ea";
const DIMMED_EDGE = "#f1f2f4";
const PLAIN_EDGE = "#b9bec7";
const UNCOLOURED_NODE = "#9aa0a6";
// Above these counts nodes are drawn as points and edges as one-pixel lines: software WebGL
// (no graphics card) draws sigma's instanced discs and quads a hundred times slower than plain
// points and lines.
const NODES_AS_POINTS = 2000;
const EDGES_AS_LINES = 20000;
// Legend rows drawn at first and on each "show more", so that a measure with many distinct values
// does not build thousands of buttons up front.
const LEGEND_PAGE = 200;
const SUGGESTIONS = 20;
// Above this many edges they are left out while ForceAtlas2 moves the nodes: redrawing them on
// every step would take the page's whole time, and a moving hairball shows nothing anyway.
const EDGES_DRAWN_DURING_LAYOUT = 50000;
// Above this many edges they are drawn only on request: every still frame draws all of them,
// which without a graphics card (software WebGL) takes seconds.
const EDGES_DRAWN_BY_DEFAULT = 100000;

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

// A node's measure as the page holds it: a number, or null for NaN and the infinities.
function formatValue(value) {
  return value === null || value === undefined ? "none" : String(value);
}

// A sunflower spiral: a deterministic, evenly filled start for the force layout.
function spiralPosition(index) {
  const angle = index * 2.399963229728653;
  const radius = Math.sqrt(index + 0.5);
  return { x: radius * Math.cos(angle), y: radius * Math.sin(angle) };
}

// The graph's nodes, with their colours, groups and values; the edges come apart.
function buildNodes(data) {
  const order = data.ids.length;
  const graph = new Graph({
    type: data.directed ? "directed" : "undirected",
    // A simple graph where the file has no parallel edges: it builds faster.
    multi: data.parallel,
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
  return graph;
}

// Adds the edges numbered from `from` up to `to`.
function addEdges(graph, data, from, to) {
  const ends = data.edges;
  const edgeColour = data.edgeColor;
  const edgeGroup = data.edgeGroup;
  const ids = data.ids;
  for (let index = from; index < to; index++) {
    // Plain edges carry nothing of their own: the renderer's default colour draws them.
    const attributes = {};
    if (edgeColour && edgeColour[index] >= 0) attributes.color = data.palette[edgeColour[index]];
    if (edgeGroup) attributes.group = edgeGroup[index];
    graph.addEdge(ids[ends[2 * index]], ids[ends[2 * index + 1]], attributes);
  }
}

// The same nodes without edges: what sigma draws while a graph's many edges are not shown, so
// that opening the page does not wait for sigma to index edges it would not draw.
function nodesOf(graph) {
  const nodes = new Graph({ type: graph.type, multi: graph.multi, allowSelfLoops: true });
  graph.forEachNode((node, attributes) => nodes.addNode(node, { ...attributes }));
  return nodes;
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
    this.graph = buildNodes(data);
    this.edgeCount = data.edges.length / 2;
    this.highlight = new Highlight(this.graph);
    this.hovered = null;
    this.found = null;
    this.legendButtons = [];
    this.layout = null;
    this.layoutDone = !!data.positions;
    this.layoutWanted = !this.layoutDone;
    this.layoutStopped = [];
    this.edgesDeferred = !this.layoutDone && this.edgeCount > EDGES_DRAWN_DURING_LAYOUT;
    this.edgesShown = this.edgeCount <= EDGES_DRAWN_BY_DEFAULT;
    // The graph sigma draws: the graph itself, or its nodes alone until edges are asked for, in
    // which case the edges join the graph in the background after the page is up.
    if (this.edgesShown) {
      addEdges(this.graph, data, 0, this.edgeCount);
      this.drawn = this.graph;
    } else {
      this.drawn = nodesOf(this.graph);
    }
    this.edgesLoaded = this.edgesShown;
  }

  // Adds the edges a slice at a time, so that the page stays responsive; resolves when all are in.
  loadEdges() {
    return new Promise((resolve) => {
      let next = 0;
      const step = () => {
        const until = performance.now() + 30;
        while (next < this.edgeCount && performance.now() < until) {
          const end = Math.min(this.edgeCount, next + 2000);
          addEdges(this.graph, this.data, next, end);
          next = end;
        }
        if (this.layoutWanted) $("layout-progress").value = next / this.edgeCount;
        if (next < this.edgeCount) {
          setTimeout(step, 0);
          return;
        }
        this.edgesLoaded = true;
        this.showEdgesState();
        resolve();
      };
      setTimeout(step, 0);
    });
  }

  start() {
    const order = this.graph.order;
    // While the camera moves the renderer shows its last frame moved, edges and labels included.
    this.renderer = new GlidingSigma(this.drawn, $("graph"), {
      defaultEdgeType: this.data.directed && this.edgeCount <= 2000 ? "arrow" : "line",
      defaultEdgeColor: PLAIN_EDGE,
      labelRenderedSizeThreshold: order <= 100 ? 0 : 7,
      // A very small graph has room for every label; sigma's default keeps one per grid cell.
      labelDensity: order <= 40 ? 4 : 1,
      labelFont: getComputedStyle(document.documentElement).fontFamily,
      labelSize: 13,
      zIndex: true,
      nodeProgramClasses: order > NODES_AS_POINTS ? { circle: NodePointProgram } : {},
      edgeProgramClasses: this.edgeCount > EDGES_AS_LINES ? { line: EdgeLineProgram } : {},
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
    const edgesReady = this.edgesLoaded ? Promise.resolve() : this.loadEdges();
    if (this.layoutDone) return;
    $("layout").hidden = false;
    this.setLayoutRunning(true);
    edgesReady.then(() => (this.layoutWanted ? this.runLayout() : this.layoutFinished()));
  }

  // Sigma hands the reducers a copy of the attributes, which they may change in place.
  reduceNode(node, attributes) {
    const marked = node === this.hovered || node === this.found;
    // A node under the pointer or found by search shows its own colour and label, dimmed or not.
    const shown = marked || this.highlight.nodeShown(node, attributes);
    if (!shown) {
      attributes.color = DIMMED_NODE;
      attributes.label = "";
      attributes.zIndex = 0;
    } else if (this.highlight.row) {
      attributes.zIndex = 1;
    }
    if (marked) attributes.highlighted = true;
    return attributes;
  }

  reduceEdge(edge, attributes) {
    if (this.edgesDeferred || !this.edgesShown) attributes.hidden = true;
    else if (!this.highlight.edgeShown(edge, attributes)) {
      attributes.color = DIMMED_EDGE;
      attributes.zIndex = -1;
    }
    return attributes;
  }

  describe() {
    const data = this.data;
    document.title = data.title ? `${data.title} — graph view` : "Graph view";
    $("title").textContent = data.title || "Graph view";
    const nodes = this.graph.order.toLocaleString("en");
    const edges = this.edgeCount.toLocaleString("en");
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
    // Edges change only where they are drawn; sparing them keeps a large graph responsive.
    if (this.edgesVisible()) this.renderer.refresh();
    else this.renderer.refresh({ partialGraph: { nodes: this.drawn.nodes() } });
  }

  edgesVisible() {
    return this.edgesShown && !this.edgesDeferred;
  }

  // Redraws after a change of which edges are drawn.
  setEdgesDrawn(change) {
    const before = this.edgesVisible();
    change();
    if (this.edgesVisible() === before) return;
    if (this.drawn !== this.graph) {
      // From now on sigma draws the whole graph, and the reducer hides its edges when asked to.
      this.drawn = this.graph;
      this.renderer.setGraph(this.graph);
    } else {
      this.renderer.refresh({ partialGraph: { edges: this.graph.edges() } });
    }
  }

  // Only the nodes whose marking changed are reduced again.
  redrawMarked(previous) {
    const nodes = [...new Set([previous.hovered, previous.found, this.hovered, this.found])].filter(
      (node) => node !== null && node !== undefined,
    );
    this.renderer.refresh({ partialGraph: { nodes }, skipIndexation: true });
  }

  hover(node) {
    const previous = { hovered: this.hovered, found: this.found };
    this.hovered = node;
    this.showTooltip(node || this.found);
    this.redrawMarked(previous);
  }

  select(node) {
    const previous = { hovered: this.hovered, found: this.found };
    this.found = node;
    this.showTooltip(this.hovered || node);
    this.redrawMarked(previous);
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
    // Where the node is now, also while the renderer moves its last frame.
    const point = this.renderer.framedGraphToViewport(display, { cameraState: this.renderer.getCamera().getState() });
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

  // The current view as one PNG: every layer sigma draws, over white, drawn first where the camera
  // is (the layers keep their pixels after a frame).
  snapshot() {
    this.renderer.settle();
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
    const edgesButton = $("edges-toggle");
    edgesButton.hidden = this.edgeCount === 0;
    this.showEdgesState();
    edgesButton.addEventListener("click", () => {
      if (!this.edgesShown && this.drawn !== this.graph) {
        // Indexing many edges takes a while: say so, and let the page show it before starting.
        edgesButton.textContent = `Drawing ${this.edgeCount.toLocaleString("en")} edges…`;
        edgesButton.disabled = true;
        setTimeout(() => {
          this.setEdgesDrawn(() => (this.edgesShown = true));
          edgesButton.disabled = false;
          this.showEdgesState();
        }, 50);
        return;
      }
      this.setEdgesDrawn(() => (this.edgesShown = !this.edgesShown));
      this.showEdgesState();
    });
  }

  showEdgesState() {
    const button = $("edges-toggle");
    button.setAttribute("aria-pressed", String(this.edgesShown));
    button.disabled = !this.edgesLoaded;
    if (!this.edgesLoaded) button.textContent = "Reading edges…";
    else button.textContent = this.edgesShown ? "Hide edges" : `Show ${this.edgeCount.toLocaleString("en")} edges`;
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
    this.layoutDone = false;
    this.layoutWanted = true;
    this.setEdgesDrawn(() => (this.edgesDeferred = this.edgeCount > EDGES_DRAWN_DURING_LAYOUT));
    this.layout = new PacedLayout(this.graph, settings, this.renderer, {
      // Positions go into the drawn graph too while it is a copy of the nodes.
      mirror: () => (this.drawn === this.graph ? null : this.drawn),
      onIteration: (count) => this.layoutStep(count),
      onStopped: () => this.layoutFinished(),
    });
    this.setLayoutRunning(true);
    this.layout.start();
  }

  layoutStep(count) {
    this.layoutIterations = count;
    const done = count / this.layoutTarget;
    $("layout-progress").value = Math.min(1, done);
    if (done >= 1) this.finishLayout();
  }

  toggleLayout() {
    if (!this.layout) {
      // The edges are still being read: the layout is not to start once they are in, or, once
      // the page has settled without it, it starts now.
      if (!this.edgesLoaded) this.finishLayout();
      else this.runLayout();
      return;
    }
    if (this.layout.isRunning()) {
      this.finishLayout();
      return;
    }
    this.layoutDone = false;
    this.layoutTarget = this.layoutIterations + Math.max(50, Math.round(this.layoutTarget / 2));
    $("layout-progress").value = this.layoutIterations / this.layoutTarget;
    this.setEdgesDrawn(() => (this.edgesDeferred = this.edgeCount > EDGES_DRAWN_DURING_LAYOUT));
    this.setLayoutRunning(true);
    this.layout.start();
  }

  // Asks the worker to stop; the positions of its last iteration then land in layoutFinished.
  finishLayout() {
    if (!this.layout) {
      if (!this.layoutDone) {
        this.layoutWanted = false;
        $("layout-label").textContent = "Reading edges; no layout";
      }
      return this.whenLayoutStopped();
    }
    if (!this.layout.isRunning()) return this.whenLayoutStopped();
    $("layout-label").textContent = "Stopping the layout";
    this.layout.stop();
    return this.whenLayoutStopped();
  }

  whenLayoutStopped() {
    if (this.layoutDone) return Promise.resolve();
    return new Promise((resolve) => this.layoutStopped.push(resolve));
  }

  layoutFinished() {
    this.layoutDone = true;
    this.setEdgesDrawn(() => (this.edgesDeferred = false));
    this.setLayoutRunning(false);
    this.renderer.getCamera().animatedReset({ duration: 300 });
    for (const resolve of this.layoutStopped.splice(0)) resolve();
  }

  setLayoutRunning(running) {
    const label = $("layout-label");
    const button = $("layout-stop");
    if (running) {
      if (!this.edgesLoaded) label.textContent = "Reading edges";
      else label.textContent = this.edgesDeferred ? "Laying out (edges appear when done)" : "Laying out";
      button.textContent = "Stop layout";
    } else {
      label.textContent = `Layout: ${this.layoutIterations || 0} iterations`;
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
  // Milliseconds since navigation at each stage of opening, for the benchmark.
  const timings = {};
  try {
    if (!webglAvailable()) {
      fail("This view draws with WebGL, which this browser has turned off or does not offer.");
      return;
    }
    const data = readData();
    timings.parsed = performance.now();
    view = new View(data);
    timings.built = performance.now();
    view.start();
    timings.started = performance.now();
    requestAnimationFrame(() => (timings.firstFrame = performance.now()));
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
    edgesLoaded: () => view.edgesLoaded,
    // Resolves once the layout has stopped and its last positions are drawn.
    stopLayout: () => view.finishLayout(),
    timings,
    ready: true,
  };
}

main();
