// The interactive view of a coloured graph: reads the graph that the command embedded in the page,
// draws it with sigma over a graphology graph, and wires the legend, search, hover and export.
// Node ids and attribute texts come from the user's file: they only ever reach the page as text.
import { EdgeLineProgram, NodePointProgram } from "sigma/rendering";
import { readData } from "./data.js";
import { $ } from "./dom.js";
import { GlidingSigma } from "./gliding.js";
import { addEdges, buildNodes, neighbourIndex, nodesOf } from "./graph.js";
import { EDGES_DRAWN_DURING_LAYOUT, LayoutControl } from "./layoutControl.js";
import { LegendPanel } from "./legend.js";
import { rowFilteredPoints, RowFilter } from "./rowFilter.js";
import { Search } from "./search.js";
import { drawScene, labelWidth, sceneOfPositions } from "./picture.js";
import { savePicture, savePng, snapshot } from "./snapshot.js";
import { baseSizeFor, labelledSizeFor, sizeMeasure, sizeOf } from "./sizes.js";
import { paddingFor } from "./room.js";
import { applyTheme, BorderedDisc } from "./theme.js";
import { Tooltip } from "./tooltip.js";

// Above these counts nodes are drawn as points and edges as one-pixel lines: software WebGL
// (no graphics card) draws sigma's instanced discs and quads a hundred times slower than plain
// points and lines.
const NODES_AS_POINTS = 2000;
const EDGES_AS_LINES = 20000;
// Above this many edges they are drawn only on request: every still frame draws all of them,
// which without a graphics card (software WebGL) takes seconds.
const EDGES_DRAWN_BY_DEFAULT = 100000;
// Above this many nodes a change of what stands out redraws the nodes where they are, without
// sigma indexing them again: that takes seconds at a million nodes. Highlighted nodes then keep
// their place in the drawing order rather than coming to the front. The pass that finds the node
// under the pointer is then drawn only when the pointer asks.
const REINDEXED_REDRAW = 50000;
// Above this many nodes the canvases keep one pixel per CSS pixel on high-density screens: the
// nodes are points of a pixel or two, and software WebGL draws each pixel more.
const SCREEN_PIXELS = 100000;
// Above this many nodes the node program applies the legend's selection of node rows itself: a
// click changes the rows' states and draws a frame, without reducing every node again.
const ROWS_FILTERED_WHEN_DRAWN = 200000;

// The graph, what is drawn of it and how; the panel's parts each in a module of their own.
class View {
  constructor(data) {
    this.data = data;
    this.sizes = sizeMeasure(data);
    this.graph = buildNodes(data, this.sizes);
    this.edgeCount = data.edges.length / 2;
    this.quickRedraw = this.graph.order > REINDEXED_REDRAW;
    this.rowFilter = this.graph.order > ROWS_FILTERED_WHEN_DRAWN ? new RowFilter(data.legend.length) : null;
    // Each node's neighbours, read from the page's edges when first needed.
    this.neighbours = null;
    this.hovered = null;
    this.found = null;
    // The node whose neighbourhood stands out, and that node with its neighbours.
    this.focus = null;
    this.neighbourhood = null;
    this.legend = new LegendPanel(this);
    this.tooltip = new Tooltip(this);
    this.search = new Search(this);
    this.layout = new LayoutControl(this, !!data.positions);
    this.themeName = data.dark ? "dark" : "light";
    this.theme = applyTheme(null, this.themeName);
    this.edgesDeferred = !this.layout.done && this.edgeCount > EDGES_DRAWN_DURING_LAYOUT;
    this.edgesShown = this.edgeCount <= EDGES_DRAWN_BY_DEFAULT;
    // The graph sigma draws. Many edges join the graph only when something needs them: when they
    // are shown, or, for the page's own layout, in the background after the page is up, while
    // sigma draws a copy of the nodes alone.
    this.drawn = this.graph;
    if (this.edgesShown) addEdges(this.graph, data, 0, this.edgeCount);
    else if (this.layout.wanted) this.drawn = nodesOf(this.graph);
    this.edgesLoaded = this.edgesShown;
    this.nodeById = null;
  }

  // The id of a node of the graph, as the file named it.
  idOf(node) {
    return this.data.ids[Number(node)];
  }

  // The node of an id, or null; the index of ids is made on first use.
  nodeOf(id) {
    if (!this.nodeById) this.nodeById = new Map(this.data.ids.map((each, index) => [each, String(index)]));
    return this.nodeById.get(id) ?? null;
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
        if (this.layout.wanted) $("layout-progress").value = next / this.edgeCount;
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
    const edgesReady = this.edgesLoaded || !this.layout.wanted ? Promise.resolve() : this.loadEdges();
    // The layout's box shows before the first frame, which leaves room for it.
    this.layout.startWhen(edgesReady);
    // While the camera moves the renderer shows its last frame moved, edges and labels included.
    this.renderer = new GlidingSigma(this.drawn, $("graph"), {
      defaultEdgeType: this.data.directed && this.edgeCount <= 2000 ? "arrow" : "line",
      defaultEdgeColor: this.theme.plainEdge,
      labelColor: { color: this.theme.label },
      labelRenderedSizeThreshold: labelledSizeFor(order),
      // A very small graph has room for every label; sigma's default keeps one per grid cell.
      labelDensity: order <= 40 ? 4 : 1,
      labelFont: getComputedStyle(document.documentElement).fontFamily,
      labelSize: 13,
      zIndex: true,
      // Points have no border: above that size they are too small to carry one.
      nodeProgramClasses: { circle: this.nodeProgram() },
      edgeProgramClasses: this.edgeCount > EDGES_AS_LINES ? { line: EdgeLineProgram } : {},
      pickOnDemand: this.quickRedraw,
      largestPixelRatio: order > SCREEN_PIXELS ? 1 : null,
      roomFor: (renderer) => paddingFor(renderer, $("stage"), this.largestRadius()),
      nodeReducer: (node, attributes) => this.reduceNode(node, attributes),
      edgeReducer: (edge, attributes) => this.reduceEdge(edge, attributes),
    });
    this.renderer.on("enterNode", ({ node }) => this.hover(node));
    this.renderer.on("leaveNode", () => this.hover(null));
    this.renderer.on("clickNode", ({ node }) => this.select(node));
    this.renderer.on("clickStage", () => this.select(null));
    this.renderer.getCamera().on("updated", () => this.tooltip.place());
    for (const canvas of Object.values(this.renderer.getCanvases()))
      canvas.addEventListener("webglcontextlost", () =>
        fail("The browser took back the graphics context this view draws with (WebGL), so the graph is no longer drawn. Reloading the page draws it again."),
      );
    // The stage or a box over it changing size (the window, the phone's panel, the layout's box
    // saying something new) may need another padding.
    const room = new ResizeObserver(() => this.renderer.roomChanged());
    for (const box of [$("stage"), ...document.querySelectorAll("#stage > .overlay")]) room.observe(box);
    this.describe();
    this.legend.build();
    this.wireControls();
  }

  // The radius of the largest disc, at the fitted camera.
  largestRadius() {
    const base = baseSizeFor(this.graph.order);
    return this.sizes ? sizeOf(this.sizes, this.sizes.high, base) : base;
  }

  nodeProgram() {
    if (this.rowFilter) return rowFilteredPoints(this.rowFilter, () => this.theme.dimmedNode);
    return this.graph.order > NODES_AS_POINTS ? NodePointProgram : BorderedDisc;
  }

  // Whether the legend's selection is left to the node program.
  rowsFilteredWhenDrawn() {
    return this.rowFilter !== null && this.legend.highlight.kind !== "edge";
  }

  // Sigma hands the reducers a copy of the attributes, which they may change in place.
  reduceNode(node, attributes) {
    const marked = node === this.hovered || node === this.found;
    const highlight = this.legend.highlight;
    const near = !this.neighbourhood || this.neighbourhood.has(node);
    const inRows = this.rowsFilteredWhenDrawn() || highlight.nodeShown(node, attributes);
    // A node under the pointer or found by search shows its own colour and label, dimmed or not.
    const shown = marked || (near && inRows);
    if (!shown && highlight.hiding && !inRows) {
      attributes.hidden = true;
    } else if (!shown) {
      attributes.color = this.theme.dimmedNode;
      attributes.label = "";
      if (!this.quickRedraw) attributes.zIndex = 0;
    } else if (highlight.active && !this.quickRedraw) {
      attributes.zIndex = 1;
    }
    if (marked) attributes.highlighted = attributes.marked = true;
    attributes.borderColor = this.theme.border;
    return attributes;
  }

  reduceEdge(edge, attributes) {
    const highlight = this.legend.highlight;
    if (this.edgesDeferred || !this.edgesShown) attributes.hidden = true;
    else if (highlight.hiding && !highlight.edgeShown(edge, attributes)) attributes.hidden = true;
    else if (!highlight.edgeShown(edge, attributes) || !this.touchesFocus(edge)) {
      attributes.color = this.theme.dimmedEdge;
      attributes.zIndex = -1;
    }
    return attributes;
  }

  touchesFocus(edge) {
    if (this.focus === null) return true;
    return this.graph.source(edge) === this.focus || this.graph.target(edge) === this.focus;
  }

  // Reduces every node again, and every edge where edges are drawn; sparing undrawn edges keeps a
  // large graph responsive.
  redrawAll() {
    if (!this.renderer) return;
    if (this.quickRedraw) {
      const edges = this.edgesVisible() ? this.drawn.edges() : [];
      this.renderer.refresh({ partialGraph: { nodes: this.drawn.nodes(), edges }, skipIndexation: true });
    } else if (this.edgesVisible()) this.renderer.refresh();
    else this.renderer.refresh({ partialGraph: { nodes: this.drawn.nodes() } });
  }

  // Draws the legend's new selection. Where the node program applies it, the rows' states change
  // and a frame is drawn, with the edges reduced again where they are drawn; a selection of edge
  // rows, or the change from one, reduces every node.
  legendChanged(previousKind) {
    if (!this.renderer) return;
    if (!this.rowFilter) {
      this.redrawAll();
      return;
    }
    this.rowFilter.set(this.legend.highlight);
    if (previousKind === "edge" || !this.rowsFilteredWhenDrawn()) this.redrawAll();
    else if (this.edgesVisible()) this.renderer.refresh({ partialGraph: { edges: this.drawn.edges() }, skipIndexation: true });
    else this.renderer.scheduleRender();
  }

  // The keys of a node's neighbours.
  neighboursOf(node) {
    if (!this.neighbours) this.neighbours = neighbourIndex(this.data);
    return this.neighbours(Number(node));
  }

  // Adds every edge to the graph sigma draws, at once: sigma takes them in with one indexing
  // rather than one edge at a time.
  addAllEdges() {
    this.renderer.unbindGraphHandlers();
    addEdges(this.graph, this.data, 0, this.edgeCount);
    this.renderer.bindGraphHandlers();
    this.edgesLoaded = true;
  }

  // Without WebGL the graph cannot be drawn live: the panel shows what the graph is and its
  // colours. Returns whether the page has the positions for a still picture of the graph.
  startWithoutDrawing() {
    this.describe();
    this.legend.build();
    for (const id of ["search", "actions", "legend-controls", "legend-hint"]) $(id).hidden = true;
    for (const button of document.querySelectorAll(".legend-row")) button.disabled = true;
    // The message then sits above the picture rather than over it.
    $("stage").classList.add("still");
    return !!this.data.positions && this.graph.order > 0;
  }

  // The still picture, in the room the stage leaves below the message.
  drawStill() {
    const holder = $("graph");
    const { width, height } = holder.getBoundingClientRect();
    const canvas = document.createElement("canvas");
    canvas.id = "still-picture";
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", "A still picture of the graph");
    const scale = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
    holder.append(canvas);
    const context = canvas.getContext("2d");
    context.scale(scale, scale);
    context.fillStyle = this.theme.background;
    context.fillRect(0, 0, width, height);
    drawScene(context, sceneOfPositions(this, width, height, labelWidth(context)), this.theme);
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
    this.tooltip.show(node || this.found);
    this.redrawAround(previous);
  }

  // A clicked or found node stays highlighted with its neighbours until the canvas is clicked.
  select(node) {
    const previous = { hovered: this.hovered, found: this.found };
    this.found = node;
    this.tooltip.show(this.hovered || node);
    this.redrawAround(previous);
  }

  // The node under the pointer, else the selected one, shows its neighbours and dims the rest.
  redrawAround(previous) {
    const focus = this.hovered ?? this.found;
    if (focus === this.focus) {
      this.redrawMarked(previous);
      return;
    }
    this.focus = focus;
    this.neighbourhood = focus === null ? null : new Set([focus, ...this.neighboursOf(focus)]);
    this.redrawAll();
  }

  setTheme(name) {
    this.themeName = name;
    this.theme = applyTheme(this.renderer, name);
    const button = $("theme-toggle");
    button.setAttribute("aria-pressed", String(name === "dark"));
    this.redrawAll();
  }

  fit() {
    this.renderer.getCamera().animatedReset({ duration: 300 });
  }

  wireControls() {
    this.search.wire();
    this.legend.wire();
    this.layout.wire();
    $("fit").addEventListener("click", () => this.fit());
    $("panel-toggle").addEventListener("click", () => {
      const open = document.body.classList.toggle("panel-open");
      $("panel-toggle").setAttribute("aria-expanded", String(open));
      $("panel-toggle").textContent = open ? "Hide details" : "Details";
      // The stage changed its height: the renderer takes its new size and the graph is fitted in.
      this.renderer.refresh();
      this.fit();
    });
    $("save-png").addEventListener("click", () => savePng(this.renderer, this.data.title, this.theme.background));
    $("save-png-2x").addEventListener("click", () => savePicture(this, 2));
    $("save-png-4x").addEventListener("click", () => savePicture(this, 4));
    $("save-svg").addEventListener("click", () => savePicture(this, null));
    $("theme-toggle").setAttribute("aria-pressed", String(this.themeName === "dark"));
    $("theme-toggle").addEventListener("click", () => this.setTheme(this.themeName === "dark" ? "light" : "dark"));
    $("stage").addEventListener("keydown", (event) => this.key(event));
    const edgesButton = $("edges-toggle");
    edgesButton.hidden = this.edgeCount === 0;
    this.showEdgesState();
    edgesButton.addEventListener("click", () => {
      if (!this.edgesShown && (this.drawn !== this.graph || !this.edgesLoaded)) {
        // Indexing many edges takes a while: say so, and let the page show it before starting.
        edgesButton.textContent = `Drawing ${this.edgeCount.toLocaleString("en")} edges…`;
        edgesButton.disabled = true;
        setTimeout(() => {
          if (!this.edgesLoaded) {
            this.addAllEdges();
            this.edgesShown = true;
            this.renderer.refresh();
          } else this.setEdgesDrawn(() => (this.edgesShown = true));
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
    // Edges still joining the graph for the layout cannot be shown yet.
    const reading = !this.edgesLoaded && this.drawn !== this.graph;
    button.disabled = reading;
    if (reading) button.textContent = "Reading edges…";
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
      this.legend.clear();
      this.select(null);
    } else return;
    event.preventDefault();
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
    const data = readData();
    timings.parsed = performance.now();
    view = new View(data);
    if (!webglAvailable()) {
      const drawn = view.startWithoutDrawing();
      fail(
        "The graph cannot be drawn here: this view draws with WebGL, which this browser has turned off or does not offer, so it cannot be panned, zoomed or filtered. " +
          (drawn
            ? "Below is a still picture of it; the panel shows the summary and the legend."
            : "The panel shows the summary and the legend; a still picture needs the positions the command gives graphs it lays out."),
      );
      if (drawn) view.drawStill();
      return;
    }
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
    toggleGroup: (kind, index) => view.legend.toggleGroup(kind, index),
    findNode: (query) => {
      const node = view.search.find(query);
      return node === null ? null : view.idOf(node);
    },
    nodeOf: (id) => view.nodeOf(id),
    idOf: (node) => view.idOf(node),
    snapshot: () => snapshot(view.renderer, view.theme.background).toDataURL("image/png"),
    setTheme: (name) => view.setTheme(name),
    layoutDone: () => view.layout.done,
    edgesLoaded: () => view.edgesLoaded,
    // Resolves once the layout has stopped and its last positions are drawn.
    stopLayout: () => view.layout.finish(),
    timings,
    ready: true,
  };
}

main();
