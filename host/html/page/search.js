// Finding a node by its label or id: the whole label or id, or the one node whose label or id
// starts with or contains the query; several such are listed to choose from. Suggestions while
// typing.
import { $, element } from "./dom.js";

const LISTED = 20;

export class Search {
  constructor(view) {
    this.view = view;
  }

  wire() {
    $("search").addEventListener("submit", (event) => {
      event.preventDefault();
      this.find($("search-input").value);
    });
    $("search-input").addEventListener("input", (event) => this.suggest(event.target.value));
  }

  // The label of node `index`, or null when its id labels it.
  labelAt(index) {
    const labels = this.view.data.labels;
    return labels && labels[index] ? labels[index] : null;
  }

  // "label (id)", or the id alone.
  named(node) {
    const label = this.labelAt(Number(node));
    const id = this.view.idOf(node);
    return label && label !== id ? `${label} (${id})` : id;
  }

  find(query) {
    const view = this.view;
    const text = query.trim();
    const result = $("search-result");
    $("search-matches").replaceChildren();
    if (text === "") {
      result.textContent = "";
      view.select(null);
      return null;
    }
    let node = view.nodeOf(text);
    const matches = node === null ? this.matches(text, LISTED + 1) : [];
    if (matches.length === 1 || (matches.length > 1 && this.exact(matches[0], text) && !this.exact(matches[1], text)))
      node = matches[0];
    if (node !== null) {
      this.show(node);
      return node;
    }
    if (matches.length === 0) {
      result.textContent = `No node has the label or id "${text}".`;
      return null;
    }
    result.textContent =
      matches.length > LISTED ? `More than ${LISTED} nodes match; the first ${LISTED}:` : `${matches.length} nodes match:`;
    $("search-matches").replaceChildren(
      ...matches.slice(0, LISTED).map((match) => {
        const button = element("button", "match", this.named(match));
        button.type = "button";
        button.addEventListener("click", () => this.show(match));
        const item = element("li");
        item.append(button);
        return item;
      }),
    );
    view.select(null);
    return null;
  }

  exact(node, text) {
    return this.labelAt(Number(node)) === text;
  }

  show(node) {
    const view = this.view;
    $("search-result").textContent = `Found ${this.named(node)}.`;
    view.select(node);
    const display = view.renderer.getNodeDisplayData(node);
    view.renderer.getCamera().animate({ x: display.x, y: display.y, ratio: 0.25 }, { duration: 400 });
  }

  // Nodes whose whole label is the query, then those whose label or id starts with it, then those
  // whose label or id contains it; at most `limit`.
  matches(query, limit) {
    const needle = query.toLowerCase();
    const whole = [];
    const starting = [];
    const containing = [];
    const ids = this.view.data.ids;
    for (let index = 0; index < ids.length && whole.length + starting.length < limit; index++) {
      const label = this.labelAt(index);
      if (label === query) {
        whole.push(String(index));
        continue;
      }
      const positions = [ids[index], label ?? ""].map((text) => text.toLowerCase().indexOf(needle));
      if (positions.includes(0)) starting.push(String(index));
      else if (positions.some((position) => position > 0) && containing.length < limit) containing.push(String(index));
    }
    return whole.concat(starting, containing).slice(0, limit);
  }

  suggest(query) {
    const list = $("search-suggestions");
    const text = query.trim();
    const options = text === "" ? [] : this.matches(text, LISTED);
    list.replaceChildren(
      ...options.map((node) => {
        const option = element("option");
        option.value = this.labelAt(Number(node)) ?? this.view.idOf(node);
        return option;
      }),
    );
  }
}
