// Finding a node by its id: the whole id, or the one id that starts with or contains the query;
// suggestions while typing.
import { $, element } from "./dom.js";

const SUGGESTIONS = 20;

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

  find(query) {
    const view = this.view;
    const text = query.trim();
    const result = $("search-result");
    if (text === "") {
      result.textContent = "";
      view.select(null);
      return null;
    }
    let node = view.nodeOf(text);
    if (node === null) {
      const matches = this.matches(text, 2);
      if (matches.length === 1) node = matches[0];
    }
    if (node === null) {
      result.textContent = `No node has the id "${text}".`;
      return null;
    }
    result.textContent = `Found ${view.idOf(node)}.`;
    view.select(node);
    const display = view.renderer.getNodeDisplayData(node);
    view.renderer.getCamera().animate({ x: display.x, y: display.y, ratio: 0.25 }, { duration: 400 });
    return node;
  }

  // Nodes whose ids start with the query first, then those whose ids contain it; at most `limit`.
  matches(query, limit) {
    const needle = query.toLowerCase();
    const starting = [];
    const containing = [];
    const ids = this.view.data.ids;
    for (let index = 0; index < ids.length && starting.length < limit; index++) {
      const position = ids[index].toLowerCase().indexOf(needle);
      if (position === 0) starting.push(String(index));
      else if (position > 0 && containing.length < limit) containing.push(String(index));
    }
    return starting.concat(containing).slice(0, limit);
  }

  suggest(query) {
    const list = $("search-suggestions");
    const text = query.trim();
    const options = text === "" ? [] : this.matches(text, SUGGESTIONS);
    list.replaceChildren(...options.map((node) => {
      const option = element("option");
      option.value = this.view.idOf(node);
      return option;
    }));
  }
}
