// The legend beside the graph, drawn from the legend the command made: one row per group, or for
// a colour map the bar with its ticks and, below it, the groups without a value. A row highlights
// its group and dims the rest; the same row again clears it.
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

// The bar over its ticks, as the pictures draw it: each tick's column reaches halfway to its
// neighbours' positions, its label centred, the outer two flush with the ends. A label too long
// for its column widens it, and the bar's part above it with it, so that each tick stays under
// its own colour.
function gradientBar(gradient) {
  const { stops, ticks } = gradient;
  const cells = stops.length - 1;
  const holder = element("div", "legend-gradient");
  holder.setAttribute("role", "img");
  holder.setAttribute("aria-label", `colours from ${ticks[0].label} to ${ticks[ticks.length - 1].label}`);
  const cellAt = (position) => Math.round(position * cells);
  const columns = ticks.map((tick, index) => {
    const from = index === 0 ? 0 : (ticks[index - 1].position + tick.position) / 2;
    const to = index === ticks.length - 1 ? 1 : (tick.position + ticks[index + 1].position) / 2;
    return { first: cellAt(from), last: cellAt(to) };
  });
  holder.style.gridTemplateColumns = columns
    .map(({ first, last }) => `minmax(min-content, ${Math.max(last - first, 1)}fr)`)
    .join(" ");
  for (const { first, last } of columns) {
    // The stops within the column, at their places across it.
    const shades = [`${stops[first]} 0%`];
    for (let stop = first + 1; stop <= last; stop++) shades.push(`${stops[stop]} ${(100 * (stop - first)) / (last - first)}%`);
    if (last === first) shades.push(`${stops[first]} 100%`);
    const part = element("span", "shade");
    part.style.backgroundImage = `linear-gradient(to right, ${shades.join(", ")})`;
    holder.append(part);
  }
  for (const tick of ticks) holder.append(element("span", "tick", tick.label));
  return holder;
}

export class LegendPanel {
  constructor(view) {
    this.view = view;
    this.highlight = new Highlight(view.graph);
    this.buttons = [];
  }

  build() {
    const { legend: rows, measure, gradient } = this.view.data;
    const holder = $("legend-groups");
    $("legend-title").textContent = measure ? `Legend: ${measure}` : "Legend";
    if (rows.length === 0) {
      holder.append(element("p", "hint", "No measure was coloured."));
      return;
    }
    // Under a bar only the groups without a value are rows of their own.
    const listed = gradient ? new Set(gradient.missing) : null;
    if (gradient)
      $("legend-hint").textContent =
        listed.size > 0
          ? "Colours follow the measure along the bar. Select a row to highlight its group; select it again to clear."
          : "Colours follow the measure along the bar, from its lowest value to its highest.";
    const bothKinds = rows.some((row) => row.kind === "edge") && rows.some((row) => row.kind === "node");
    for (const kind of ["node", "edge"]) {
      const ofKind = rows
        .map((row, index) => ({ ...row, index }))
        .filter((row) => row.kind === kind && (!listed || listed.has(row.index)));
      const barHere = gradient && gradient.kind === kind;
      if (ofKind.length === 0 && !barHere) continue;
      const section = element("div", "legend-section");
      if (bothKinds) section.append(element("p", "legend-kind", kind === "node" ? "Nodes" : "Edges"));
      if (barHere) section.append(gradientBar(gradient));
      holder.append(section);
      if (ofKind.length === 0) continue;
      const head = element("div", "legend-head");
      head.append(element("span", "", ""), element("span", "", "value"), element("span", "", "count"));
      const list = element("div", "legend-list");
      list.setAttribute("role", "group");
      list.setAttribute("aria-label", kind === "node" ? "Node groups" : "Edge groups");
      section.append(head, list);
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
    view.redrawAll();
  }

  // Clears the highlight, if any.
  clear() {
    const row = this.highlight.row;
    if (row) this.toggleGroup(row.kind, row.index);
  }
}
