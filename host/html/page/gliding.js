// sigma's renderer, except that while the camera moves it does not draw the graph again: it shows
// the last frame it drew as one picture, moved and scaled with a CSS transform, which the
// browser's compositor does without the page, and draws the graph properly once the camera has
// rested. Without a graphics card, WebGL is done in software: a frame of 100,000 nodes takes
// several times a frame's time, and even a small graph's frame, its WebGL layers copied back for
// the software compositor, stays near 35 a second; a moved picture keeps pace with the screen.
//
// With the setting `pickOnDemand`, a frame draws the nodes once, for the screen, and leaves out
// the second pass sigma makes into its picking layer, which tells what node is under the pointer:
// that pass is drawn when the pointer first asks after a frame. In software WebGL each pass over
// a million nodes takes a second or more, and most frames (a legend click, the camera at rest) are
// looked at before anything is pointed at. With `largestPixelRatio`, the layers have at most that
// many pixels per CSS pixel, whatever the screen's density: a frame of a million points on a
// high-density screen then costs what it costs on a plain one.
//
// sigma sorts every cell of its label grid by size whenever it indexes the nodes, which takes a
// second at a million nodes. Here a cell is sorted only when a frame needs more than its largest
// node, on zooming in; until then each cell's largest is found in one pass and kept. The labels
// drawn are the same.
//
// With the setting `roomFor`, a function of the renderer, the stage's padding is what it returns,
// before the first frame and again on roomChanged().
import Sigma from "sigma";

// How long the camera stays still before the graph is drawn properly again: longer than the
// pauses inside one gesture (wheel notches, pointer moves), short enough not to be noticed.
const REST_MS = 150;

function sameState(a, b) {
  return a.x === b.x && a.y === b.y && a.ratio === b.ratio && a.angle === b.angle;
}

// Makes sigma's label grid `grid` sort its cells only when a frame needs more than one label of a
// cell: sigma asks for ceil(density / ratio²) labels a cell, the first of its cell sorted.
function sortWhenNeeded(grid) {
  const organize = grid.organize;
  const labelsToDisplay = grid.getLabelsToDisplay;
  let sorted = false;
  let largest = null;
  grid.organize = () => {
    sorted = false;
    largest = null;
  };
  grid.getLabelsToDisplay = (ratio, density) => {
    if (sorted || Math.ceil(density / ratio / ratio) > 1) {
      if (!sorted) organize.call(grid);
      sorted = true;
      return labelsToDisplay.call(grid, ratio, density);
    }
    if (!largest) {
      largest = [];
      for (const cell of Object.values(grid.cells)) {
        const compare = cell[0].constructor.compare;
        let first = cell[0];
        for (let index = 1; index < cell.length; index++) if (compare(cell[index], first) < 0) first = cell[index];
        largest.push(first.key);
      }
    }
    return largest.slice();
  };
  grid.sortsWhenNeeded = true;
  return grid;
}

export class GlidingSigma extends Sigma {
  constructor(graph, container, settings) {
    super(graph, container, settings);
    // The camera of the frame the layers hold, which the moved picture shows.
    this.drawnState = this.camera.getState();
    this.picture = document.createElement("canvas");
    this.picture.className = "sigma-picture";
    this.picture.hidden = true;
    Object.assign(this.picture.style, { position: "absolute", left: "0", top: "0", transformOrigin: "0 0" });
    // Under the mouse layer, which takes the pointer's events.
    this.elements.mouse.before(this.picture);
    this.gliding = false;
    this.restTimer = null;
  }

  // sigma makes a new label grid whenever it forgets its nodes; each is made to sort when needed.
  process() {
    if (!this.labelGrid.sortsWhenNeeded) sortWhenNeeded(this.labelGrid);
    return super.process();
  }

  // The layers keep their pixels after the browser has shown them, so that the last frame can be
  // taken as the picture whenever the camera starts to move.
  createWebGLContext(id, options = {}) {
    return super.createWebGLContext(id, { ...options, preserveDrawingBuffer: true });
  }

  render() {
    // sigma's constructor draws the first frame before this class has set itself up.
    if (this.drawnState === undefined) {
      this.makeRoom();
      return this.drawLayers();
    }
    if (!this.gliding && sameState(this.camera.getState(), this.drawnState)) return this.draw();
    // While the picture moves, the graph is not drawn: whatever asked for a frame gets the one
    // drawn when the camera rests.
    if (this.renderFrame) {
      cancelAnimationFrame(this.renderFrame);
      this.renderFrame = null;
    }
    if (!this.gliding) this.startGliding();
    this.movePicture();
    return this;
  }

  // Takes the stage's padding from the setting `roomFor(renderer)`, when given; whether it changed.
  // sigma reads its padding at every frame, so a change needs no new indexing.
  makeRoom() {
    if (!this.settings.roomFor) return false;
    const padding = this.settings.roomFor(this);
    if (padding === this.settings.stagePadding) return false;
    this.settings.stagePadding = padding;
    return true;
  }

  // Draws the next frame at a new padding, when the room the stage leaves has changed.
  roomChanged() {
    if (this.makeRoom()) this.scheduleRender();
  }

  draw() {
    this.drawLayers();
    this.drawnState = this.camera.getState();
    return this;
  }

  // sigma's frame, without its picking pass when that is drawn on demand.
  drawLayers() {
    if (this.settings.largestPixelRatio && !this.ratioLimited) this.limitPixelRatio(this.settings.largestPixelRatio);
    if (!this.settings.pickOnDemand) return super.render();
    const programs = Object.values(this.nodePrograms);
    const picking = programs.map((program) => program.pickProgram);
    for (const program of programs) program.pickProgram = null;
    try {
      super.render();
    } finally {
      programs.forEach((program, index) => (program.pickProgram = picking[index]));
    }
    // The frame's camera and sizes, for the picking pass when it is drawn; sigma has just cleared
    // the picking layer.
    this.pickingParams = this.getRenderParams();
    return this;
  }

  // sigma reads the screen's density whenever it sizes its layers: from now on it reads at most
  // `largest`, and the layers are sized again before the first frame.
  limitPixelRatio(largest) {
    this.ratioLimited = true;
    let ratio = this.pixelRatio;
    Object.defineProperty(this, "pixelRatio", {
      get: () => Math.min(ratio, largest),
      set: (value) => (ratio = value),
      configurable: true,
    });
    this.pickingDownSizingRatio = 2 * this.pixelRatio;
    this.resize(true);
  }

  // The picking pass of the last frame, as sigma's programs draw it: into the smaller picking
  // layer, each node in the colour of its index.
  drawPicking() {
    const params = this.pickingParams;
    this.pickingParams = null;
    const ratio = params.pixelRatio / params.downSizingRatio;
    for (const program of Object.values(this.nodePrograms)) {
      const picking = program.pickProgram;
      if (!picking || program.hasNothingToRender()) continue;
      picking.gl.viewport(0, 0, params.width * ratio, params.height * ratio);
      program.bindProgram(picking);
      program.renderProgram({ ...params, pixelRatio: ratio }, picking);
      program.unbindProgram(picking);
    }
  }

  startGliding() {
    const picture = this.picture;
    const layers = Object.entries(this.getCanvases()).filter(([name]) => name !== "mouse");
    picture.width = this.width * this.pixelRatio;
    picture.height = this.height * this.pixelRatio;
    picture.style.width = `${this.width}px`;
    picture.style.height = `${this.height}px`;
    const context = picture.getContext("2d");
    for (const [, layer] of layers) {
      context.drawImage(layer, 0, 0, picture.width, picture.height);
      layer.style.visibility = "hidden";
    }
    picture.hidden = false;
    this.gliding = true;
  }

  // Places the picture where the camera now shows what it holds, and waits for the camera to rest.
  movePicture() {
    const now = this.camera.getState();
    const then = this.drawnState;
    const place = (point) =>
      this.framedGraphToViewport(this.viewportToFramedGraph(point, { cameraState: then }), { cameraState: now });
    const origin = place({ x: 0, y: 0 });
    const right = place({ x: this.width, y: 0 });
    const down = place({ x: 0, y: this.height });
    const matrix = [
      (right.x - origin.x) / this.width,
      (right.y - origin.y) / this.width,
      (down.x - origin.x) / this.height,
      (down.y - origin.y) / this.height,
      origin.x,
      origin.y,
    ];
    this.picture.style.transform = `matrix(${matrix.join(",")})`;
    // For whoever counts the frames shown, as "afterRender" counts those drawn.
    this.emit("afterGlide");
    clearTimeout(this.restTimer);
    this.restTimer = setTimeout(() => this.settle(), REST_MS);
  }

  // Draws the graph properly now, where the camera is; if the picture was moving, the layers come
  // back in its place, reaching the screen together with the new frame.
  settle() {
    clearTimeout(this.restTimer);
    this.restTimer = null;
    const wasGliding = this.gliding;
    this.gliding = false;
    this.draw();
    if (!wasGliding) return this;
    for (const [name, layer] of Object.entries(this.getCanvases())) if (name !== "mouse") layer.style.visibility = "";
    this.picture.hidden = true;
    return this;
  }

  // The picking layer matches the last frame drawn, not the moved picture: nothing is under the
  // pointer while the picture moves.
  getNodeAtPosition(position) {
    if (this.gliding) return null;
    if (this.pickingParams) this.drawPicking();
    return super.getNodeAtPosition(position);
  }

  kill() {
    clearTimeout(this.restTimer);
    this.picture.remove();
    return super.kill();
  }
}
