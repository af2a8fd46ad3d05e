// The box beside the node under the pointer or found by search: its label, its id, every
// attribute the file gave it (the page carries them up to a size), its measure and colour, kept
// beside the node while the camera moves.
import { $, element } from "./dom.js";

// A node's measure as the page holds it: a number, or NaN where it has none.
function formatValue(value) {
  return Number.isNaN(value) ? "none" : String(value);
}

export class Tooltip {
  constructor(view) {
    this.view = view;
    this.node = null;
  }

  details(node) {
    const { graph, data } = this.view;
    const attributes = graph.getNodeAttributes(node);
    const row = attributes.group >= 0 ? data.legend[attributes.group] : null;
    const index = Number(node);
    return {
      label: attributes.label,
      id: this.view.idOf(node),
      attributes: data.attributes
        .filter((column) => column.values[index] !== null)
        .map((column) => [column.name, column.values[index]]),
      value: row ? row.label : formatValue(data.value[index]),
      color: attributes.color,
    };
  }

  show(node) {
    const tooltip = $("tooltip");
    this.node = node;
    if (!node) {
      tooltip.hidden = true;
      return;
    }
    const details = this.details(node);
    const swatch = element("span", "swatch");
    swatch.style.background = details.color;
    const colour = element("dd");
    colour.append(swatch, document.createTextNode(` ${details.color}`));
    const list = element("dl");
    if (details.label !== details.id) list.append(element("dt", "", "id"), element("dd", "", details.id));
    for (const [name, value] of details.attributes) list.append(element("dt", "", name), element("dd", "", value));
    list.append(
      element("dt", "", this.view.data.measure || "measure"),
      element("dd", "", details.value),
      element("dt", "", "colour"),
      colour,
    );
    tooltip.replaceChildren(element("div", "name", details.label), list);
    tooltip.hidden = false;
    this.place();
  }

  place() {
    const node = this.node;
    if (!node) return;
    const renderer = this.view.renderer;
    const tooltip = $("tooltip");
    const display = renderer.getNodeDisplayData(node);
    if (!display) return;
    // Where the node is now, also while the renderer moves its last frame.
    const point = renderer.framedGraphToViewport(display, { cameraState: renderer.getCamera().getState() });
    const stage = $("stage").getBoundingClientRect();
    const offset = 14;
    let left = point.x + offset;
    let top = point.y + offset;
    if (left + tooltip.offsetWidth > stage.width) left = Math.max(0, point.x - offset - tooltip.offsetWidth);
    if (top + tooltip.offsetHeight > stage.height) top = Math.max(0, point.y - offset - tooltip.offsetHeight);
    tooltip.style.left = `${left}px`;
    tooltip.style.top = `${top}px`;
  }
}
