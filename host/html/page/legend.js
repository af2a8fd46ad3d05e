// The legend beside the graph, drawn from the legend the command made: one row per group. A row
// highlights its group and dims the rest; the same row again clears it.
import { $, element } from "./dom.js";

// Legend rows drawn at first and on each "show more", so that a measure with many distinct values
// does not build thousands of buttons up front.
const LEGEND_PAGE = 200;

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

export class LegendPanel {
  constructor(view) {
    this.view = view;
    this.highlight = new Highlight(view.graph);
    this.buttons = [];
  }

  build() {
    const { legend: rows, measure } = this.view.data;
    const holder = $("legend-groups");
    $("legend-title").textContent = measure ? `Legend: ${measure}` : "Legend";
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
      this.appendRows(section, list, ofKind, 0);
    }
  }

  appendRows(section, list, rows, from) {
    const to = Math.min(rows.length, from + LEGEND_PAGE);
    for (let position = from; position < to; position++) list.append(this.button(rows[position]));
    if (to < rows.length) {
      const more = element("button", "more", `Show ${Math.min(LEGEND_PAGE, rows.length - to)} more of ${rows.length - to}`);
      more.type = "button";
      more.addEventListener("click", () => {
        more.remove();
        this.appendRows(section, list, rows, to);
      });
      section.append(more);
    }
  }

  button(row) {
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
    this.buttons.push(button);
    return button;
  }

  // Highlights one legend row's group and dims the rest; the same row again clears it.
  toggleGroup(kind, index) {
    const view = this.view;
    const current = this.highlight.row;
    const same = current && current.kind === kind && current.index === index;
    this.highlight.set(same ? null : { kind, index });
    for (const button of this.buttons) {
      const pressed = !same && button.dataset.kind === kind && Number(button.dataset.index) === index;
      button.setAttribute("aria-pressed", String(pressed));
    }
    // Edges change only where they are drawn; sparing them keeps a large graph responsive.
    if (view.edgesVisible()) view.renderer.refresh();
    else view.renderer.refresh({ partialGraph: { nodes: view.drawn.nodes() } });
  }

  // Clears the highlight, if any.
  clear() {
    const row = this.highlight.row;
    if (row) this.toggleGroup(row.kind, row.index);
  }
}
