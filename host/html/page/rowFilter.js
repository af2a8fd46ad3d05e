// The legend's selection applied by the node program on the graphics side: each point carries its
// legend row, and a small texture holds each row's state, shown, dimmed or hidden. A legend click
// then changes the texture and draws one frame, with no pass over the nodes in JavaScript: at a
// million nodes that pass, its garbage and the upload of every node's data again took longer than
// the frame itself. Hidden points are placed outside the clip volume, so the picking pass cannot
// find them either.
import { drawDiscNodeLabel, NodePointProgram } from "sigma/rendering";
import { colorToArray } from "sigma/utils";

export const SHOWN = 0;
export const DIMMED = 1;
export const HIDDEN = 2;
// The row of a point that shows its own colour whatever the legend selects: the node under the
// pointer or found by search.
const MARKED_ROW = -2;
// The row of a node in no legend row.
const UNLISTED_ROW = -1;
// Rows per texture line; a long legend takes several lines.
const ROWS_PER_LINE = 1024;

const VERTEX_SHADER = /*glsl*/ `
attribute vec4 a_id;
attribute vec4 a_color;
attribute vec2 a_position;
attribute float a_size;
attribute float a_row;

uniform float u_sizeRatio;
uniform float u_pixelRatio;
uniform mat3 u_matrix;
uniform sampler2D u_rows;
uniform vec2 u_rowsSize;
uniform float u_unlisted;
uniform vec4 u_dimmed;

varying vec4 v_color;
varying float v_border;

const float bias = 255.0 / 254.0;

void main() {
  // 0 shown, 0.5 dimmed, 1 hidden.
  float state = 0.0;
  if (a_row >= 0.0) {
    vec2 cell = vec2(mod(a_row, u_rowsSize.x), floor(a_row / u_rowsSize.x));
    state = texture2D(u_rows, (cell + 0.5) / u_rowsSize).r;
  } else if (a_row > -1.5) {
    state = u_unlisted;
  }
  if (state > 0.75) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    gl_PointSize = 0.0;
    v_color = vec4(0.0);
    v_border = 0.0;
    return;
  }
  gl_Position = vec4((u_matrix * vec3(a_position, 1)).xy, 0, 1);
  gl_PointSize = a_size / u_sizeRatio * u_pixelRatio * 2.0;
  v_border = (0.5 / a_size) * u_sizeRatio;
  #ifdef PICKING_MODE
  v_color = a_id;
  #else
  v_color = state > 0.25 ? u_dimmed : a_color;
  #endif
  v_color.a *= bias;
}
`;

// Each legend row's state, and the textures that hold it, one per graphics context.
export class RowFilter {
  constructor(rowCount) {
    this.states = new Uint8Array(Math.max(1, rowCount));
    this.unlisted = SHOWN;
    this.version = 0;
    this.textures = new WeakMap();
  }

  // Follows the legend's selection of node rows; a selection of edge rows leaves every row shown,
  // for the renderer's reducer to apply.
  set(highlight) {
    const byNodes = highlight.active && highlight.kind === "node";
    const other = highlight.hiding ? HIDDEN : DIMMED;
    for (let row = 0; row < this.states.length; row++) this.states[row] = !byNodes || highlight.rows.has(row) ? SHOWN : other;
    this.unlisted = byNodes ? other : SHOWN;
    this.version++;
  }

  // The state of a node as sigma holds its display data.
  stateOf(display) {
    if (display.marked) return SHOWN;
    const row = display.group;
    return row >= 0 && row < this.states.length ? this.states[row] : this.unlisted;
  }

  // Binds the rows' texture to the first texture unit, uploading it when the states changed.
  bind(gl, uniforms) {
    let held = this.textures.get(gl);
    if (!held) {
      held = { texture: gl.createTexture(), version: -1 };
      this.textures.set(gl, held);
    }
    const width = Math.min(this.states.length, ROWS_PER_LINE);
    const height = Math.ceil(this.states.length / width);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, held.texture);
    if (held.version !== this.version) {
      const texels = new Uint8Array(width * height);
      for (let row = 0; row < this.states.length; row++) texels[row] = this.states[row] * 127.5;
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, width, height, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, texels);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
      for (const parameter of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, parameter, gl.NEAREST);
      for (const wrap of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, wrap, gl.CLAMP_TO_EDGE);
      held.version = this.version;
    }
    gl.uniform1i(uniforms.u_rows, 0);
    gl.uniform2f(uniforms.u_rowsSize, width, height);
    gl.uniform1f(uniforms.u_unlisted, this.unlisted / 2);
  }
}

// sigma's point program, with each point's legend row and the rows' states from `filter`;
// `dimmedColour()` is the theme's colour of dimmed nodes.
export function rowFilteredPoints(filter, dimmedColour) {
  return class RowFilteredPoints extends NodePointProgram {
    getDefinition() {
      const definition = super.getDefinition();
      return {
        ...definition,
        VERTEX_SHADER_SOURCE: VERTEX_SHADER,
        UNIFORMS: [...definition.UNIFORMS, "u_rows", "u_rowsSize", "u_unlisted", "u_dimmed"],
        ATTRIBUTES: [...definition.ATTRIBUTES, { name: "a_row", size: 1, type: WebGLRenderingContext.FLOAT }],
      };
    }

    // After sigma's position, size, colour and id, the row.
    processVisibleItem(nodeIndex, startIndex, display) {
      super.processVisibleItem(nodeIndex, startIndex, display);
      const row = display.group >= 0 ? display.group : UNLISTED_ROW;
      this.array[startIndex + 5] = display.marked ? MARKED_ROW : row;
    }

    setUniforms(params, programInfo) {
      super.setUniforms(params, programInfo);
      const { gl, uniformLocations } = programInfo;
      filter.bind(gl, uniformLocations);
      const [red, green, blue, alpha] = colorToArray(dimmedColour());
      gl.uniform4f(uniformLocations.u_dimmed, red / 255, green / 255, blue / 255, alpha / 255);
    }

    // Dimmed and hidden nodes carry no label, as on a graph whose reducer dims them.
    drawLabel(context, display, settings) {
      if (filter.stateOf(display) === SHOWN) drawDiscNodeLabel(context, display, settings);
    }
  };
}
