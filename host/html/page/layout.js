// ForceAtlas2 in a worker, as graphology-layout-forceatlas2's supervisor runs it, except that the
// positions the worker sends back reach the graph only as often as the page can redraw them:
// on a large graph each redraw takes longer than an iteration, and applying every iteration would
// leave no time for panning, zooming or the stop button.
import FA2Layout from "graphology-layout-forceatlas2/worker";
import helpers from "graphology-layout-forceatlas2/helpers.js";

export class PacedLayout extends FA2Layout {
  // `onIteration(count)` after each iteration; `onStopped()` once the positions of the last
  // iteration are in the graph after stop(). `mirror()` names another graph of the same nodes,
  // in the same order, that takes the same positions, or null.
  constructor(graph, settings, renderer, { mirror, onIteration, onStopped }) {
    super(graph, { settings });
    this.renderer = renderer;
    this.mirror = mirror;
    this.onIteration = onIteration;
    this.onStopped = onStopped;
    this.iterations = 0;
    this.stopping = false;
    this.nextApplyAt = 0;
    this.applyStartedAt = null;
    renderer.on("afterRender", () => {
      if (this.applyStartedAt === null) return;
      // Wait three times as long as the last redraw took, so that at least three quarters of the
      // page's time stay free for the user.
      const now = performance.now();
      this.nextApplyAt = now + 3 * (now - this.applyStartedAt);
      this.applyStartedAt = null;
    });
  }

  handleMessage(event) {
    if (!this.running) return;
    const matrix = new Float32Array(event.data.nodes);
    this.matrices.nodes = matrix;
    this.iterations++;
    if (this.stopping) {
      this.assign(matrix);
      this.running = false;
      this.stopping = false;
      this.onStopped();
      return;
    }
    if (this.applyStartedAt === null && performance.now() >= this.nextApplyAt) {
      this.applyStartedAt = performance.now();
      this.assign(matrix);
    }
    this.onIteration(this.iterations);
    this.askForIterations();
  }

  assign(matrix) {
    helpers.assignLayoutChanges(this.graph, matrix, null);
    const mirror = this.mirror();
    if (mirror) helpers.assignLayoutChanges(mirror, matrix, null);
  }

  // Stops after the iteration under way, whose positions then go into the graph.
  stop() {
    if (this.running) this.stopping = true;
    return this;
  }

  start() {
    this.stopping = false;
    return super.start();
  }
}
