// The legend beside the graph, drawn from the legend the command made: one row per group, or for
// a colour map the bar with its ticks and, below it, the groups without a value. A row shows its
// group and dims or hides the rest; Ctrl adds or removes a row, Shift selects a run of rows, and
// the same row alone again or "Show all" clears.
import { $, element } from "./dom.js";
import { baseSizeFor, sizeLegend } from "./sizes.js";

// Legend rows drawn at first and on each "show more", so that a measure with many distinct values
// does not build thousands of buttons up front.
const LEGEND_PAGE = 200;

// Which elements the selected legend rows stand for: rows of one kind, by index; none selected
// shows everything.
class Highlight {
  constructor(data) {
    this.data = data;
    this.kind = null;
    this.rows = new Set();
    this.nodes = null;
    // Whether the elements of other rows are hidden rather than dimmed.
    this.hiding = false;
  }

  get active() {
    return this.rows.size > 0;
  }

  set(kind, rows) {
    this.kind = rows.size > 0 ? kind : null;
    this.rows = rows;
    this.nodes = null;
    if (this.kind === "edge") {
      // Read from the page's edges, which need not have joined the graph.
      const { edges: ends, edgeGroup } = this.data;
      this.nodes = new Set();
      for (let index = 0; index < edgeGroup.length; index++) {
        if (!rows.has(edgeGroup[index])) continue;
        this.nodes.add(String(ends[2 * index]));
        this.nodes.add(String(ends[2 * index + 1]));
      }
    }
  }

  nodeShown(node, attributes) {
    if (!this.active) return true;
    if (this.kind === "node") return this.rows.has(attributes.group);
    return this.nodes.has(node);
  }

  edgeShown(edge, attributes) {
    if (!this.active) return true;
    if (this.kind === "edge") return this.rows.has(attributes.group);
    const { edges: ends, group } = this.data;
    const index = Number(edge);
    return this.rows.has(group[ends[2 * index]]) && this.rows.has(group[ends[2 * index + 1]]);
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
    this.highlight = new Highlight(view.data);
    this.buttons = [];
    // The row a Shift-click selects from.
    this.anchor = null;
  }

  wire() {
    $("legend-all").addEventListener("click", () => this.select(null, new Set()));
    $("legend-hide").addEventListener("change", (event) => {
      this.highlight.hiding = event.target.checked;
      this.view.legendChanged(this.highlight.kind);
    });
  }

  build() {
    const { legend: rows, measure, gradient } = this.view.data;
    const holder = $("legend-groups");
    $("legend-title").textContent = measure ? `Legend: ${measure}` : "Legend";
    $("legend-controls").hidden = true;
    if (rows.length === 0) {
      holder.append(element("p", "hint", "No measure was coloured."));
      this.buildSizes(holder);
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
    $("legend-controls").hidden = this.buttons.length === 0;
    this.buildSizes(holder);
  }

  // What the sizes of the nodes stand for, below the colours.
  buildSizes(holder) {
    const sizes = this.view.sizes;
    if (sizes) holder.append(sizeLegend(sizes, baseSizeFor(this.view.data.ids.length)));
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
    button.addEventListener("click", (event) => this.clicked(row, event));
    this.buttons.push(button);
    return button;
  }

  clicked(row, event) {
    const { kind, rows } = this.highlight;
    if (event.shiftKey && this.anchor && this.anchor.kind === row.kind) {
      // The rows from the anchor to this one, as the list shows them.
      const ofKind = this.buttons.filter((button) => button.dataset.kind === row.kind);
      const at = (index) => ofKind.findIndex((button) => Number(button.dataset.index) === index);
      const [from, to] = [at(this.anchor.index), at(row.index)].sort((a, b) => a - b);
      const run = new Set(ofKind.slice(from, to + 1).map((button) => Number(button.dataset.index)));
      if (event.ctrlKey || event.metaKey) for (const index of kind === row.kind ? rows : []) run.add(index);
      this.select(row.kind, run, this.anchor);
    } else if (event.ctrlKey || event.metaKey) {
      this.toggleGroup(row.kind, row.index);
    } else {
      const alone = kind === row.kind && rows.size === 1 && rows.has(row.index);
      this.select(row.kind, alone ? new Set() : new Set([row.index]), row);
    }
  }

  // Adds a row to the selection or takes it out; a row of the other kind starts a new one.
  toggleGroup(kind, index) {
    const { kind: current, rows } = this.highlight;
    const chosen = new Set(current === kind ? rows : []);
    if (chosen.has(index)) chosen.delete(index);
    else chosen.add(index);
    this.select(kind, chosen, { kind, index });
  }

  select(kind, rows, anchor = null) {
    const previousKind = this.highlight.kind;
    this.highlight.set(kind, rows);
    this.anchor = rows.size > 0 ? anchor : null;
    for (const button of this.buttons) {
      const pressed = button.dataset.kind === kind && rows.has(Number(button.dataset.index));
      button.setAttribute("aria-pressed", String(pressed));
    }
    $("legend-all").hidden = rows.size === 0;
    this.view.legendChanged(previousKind);
  }

  // Clears the selection, if any.
  clear() {
    if (this.highlight.active) this.select(null, new Set());
  }
}
