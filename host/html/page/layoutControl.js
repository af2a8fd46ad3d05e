// The page's own layout: ForceAtlas2 in a worker, for a fixed number of iterations that shrinks
// as the graph grows; the panel shows how far it is and can stop it early or continue it. A graph
// that came with positions is shown as laid out, and refined only when the user asks.
import forceAtlas2 from "graphology-layout-forceatlas2";
import { $ } from "./dom.js";
import { PacedLayout } from "./layout.js";

// Above this many edges they are left out while ForceAtlas2 moves the nodes: redrawing them on
// every step would take the page's whole time, and a moving hairball shows nothing anyway.
export const EDGES_DRAWN_DURING_LAYOUT = 50000;

export class LayoutControl {
  // `laidOut`: the page came with positions, and lays nothing out unless asked to.
  constructor(view, laidOut) {
    this.view = view;
    this.layout = null;
    this.done = laidOut;
    this.wanted = !laidOut;
    this.stopped = [];
    this.iterations = 0;
    this.target = 0;
  }

  wire() {
    $("layout-stop").addEventListener("click", () => this.toggle());
  }

  // Once the edges are in, runs the layout, unless it was stopped while they were being read.
  startWhen(edgesReady) {
    if (this.view.graph.order === 0) {
      // Nothing to lay out: the panel says so instead of waiting.
      this.done = true;
      $("layout").hidden = false;
      $("layout-label").textContent = "The graph has no nodes";
      $("layout-stop").hidden = true;
      $("layout-progress").hidden = true;
      return;
    }
    if (this.done) {
      // The page lays nothing out, so the edges it would pull by are not waited for.
      $("layout").hidden = false;
      $("layout-label").textContent = "Laid out by the command";
      $("layout-progress").hidden = true;
      $("layout-stop").textContent = "Continue layout";
      return;
    }
    $("layout").hidden = false;
    this.setRunning(true);
    edgesReady.then(() => (this.wanted ? this.run() : this.finished()));
  }

  run() {
    const view = this.view;
    const order = view.graph.order;
    const settings = forceAtlas2.inferSettings(view.graph);
    this.target = order <= 1000 ? 600 : order <= 20000 ? 300 : 150;
    this.iterations = 0;
    this.done = false;
    this.wanted = true;
    view.setEdgesDrawn(() => (view.edgesDeferred = view.edgeCount > EDGES_DRAWN_DURING_LAYOUT));
    this.layout = new PacedLayout(view.graph, settings, view.renderer, {
      // Positions go into the drawn graph too while it is a copy of the nodes.
      mirror: () => (view.drawn === view.graph ? null : view.drawn),
      onIteration: (count) => this.step(count),
      onStopped: () => this.finished(),
    });
    $("layout-progress").hidden = false;
    this.setRunning(true);
    this.layout.start();
  }

  step(count) {
    this.iterations = count;
    const done = count / this.target;
    $("layout-progress").value = Math.min(1, done);
    if (done >= 1) this.finish();
  }

  toggle() {
    const view = this.view;
    if (!this.layout) {
      if (this.done && !view.edgesLoaded) this.readEdgesAndRun();
      // The edges are still being read: the layout is not to start once they are in, or, once
      // the page has settled without it, it starts now.
      else if (!view.edgesLoaded) this.finish();
      else this.run();
      return;
    }
    if (this.layout.isRunning()) {
      this.finish();
      return;
    }
    this.done = false;
    this.target = this.iterations + Math.max(50, Math.round(this.target / 2));
    $("layout-progress").value = this.iterations / this.target;
    view.setEdgesDrawn(() => (view.edgesDeferred = view.edgeCount > EDGES_DRAWN_DURING_LAYOUT));
    this.setRunning(true);
    this.layout.start();
  }

  // A page laid out by the command keeps many edges out of its graph until they are asked for;
  // the layout pulls by them, so they join it first, in one indexing, which the page shows.
  readEdgesAndRun() {
    const view = this.view;
    const button = $("layout-stop");
    $("layout-label").textContent = "Reading edges";
    button.disabled = true;
    setTimeout(() => {
      view.addAllEdges();
      view.renderer.refresh();
      view.showEdgesState();
      button.disabled = false;
      this.run();
    }, 50);
  }

  // Asks the worker to stop; the positions of its last iteration then land in finished().
  finish() {
    if (!this.layout) {
      if (!this.done) {
        this.wanted = false;
        $("layout-label").textContent = "Reading edges; no layout";
      }
      return this.whenStopped();
    }
    if (!this.layout.isRunning()) return this.whenStopped();
    $("layout-label").textContent = "Stopping the layout";
    this.layout.stop();
    return this.whenStopped();
  }

  whenStopped() {
    if (this.done) return Promise.resolve();
    return new Promise((resolve) => this.stopped.push(resolve));
  }

  finished() {
    const view = this.view;
    this.done = true;
    view.setEdgesDrawn(() => (view.edgesDeferred = false));
    this.setRunning(false);
    view.renderer.getCamera().animatedReset({ duration: 300 });
    for (const resolve of this.stopped.splice(0)) resolve();
  }

  setRunning(running) {
    const view = this.view;
    const label = $("layout-label");
    const button = $("layout-stop");
    if (running) {
      if (!view.edgesLoaded) label.textContent = "Reading edges";
      else label.textContent = view.edgesDeferred ? "Laying out (edges appear when done)" : "Laying out";
      button.textContent = "Stop layout";
    } else {
      label.textContent = `Layout: ${this.iterations} iterations`;
      button.textContent = "Continue layout";
    }
  }
}
