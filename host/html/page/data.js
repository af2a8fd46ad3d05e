// The graph the command embedded in the page.
import { $ } from "./dom.js";

export function readData() {
  const holder = $("grivane-data");
  if (!holder) throw new Error("the page holds no graph");
  return JSON.parse(holder.textContent);
}
