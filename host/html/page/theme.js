// The page's two backgrounds, light and dark: the colours the canvas draws with on each, and the
// node program that rings every disc with a thin border, so that pale colours stay visible on
// white and dark ones on black.
import { createNodeBorderProgram } from "@sigma/node-border";
import { drawDiscNodeHover, drawDiscNodeLabel } from "sigma/rendering";

export const THEMES = {
  light: {
    background: "#ffffff",
    label: "#1d1d1f",
    plainEdge: "#b9bec7",
    dimmedNode: "#e4e6ea",
    dimmedEdge: "#f1f2f4",
    border: "#70757c",
  },
  dark: {
    background: "#15171a",
    label: "#e8eaed",
    plainEdge: "#4d535c",
    dimmedNode: "#30343a",
    dimmedEdge: "#24272c",
    border: "#9aa0a8",
  },
};

// The hover box is white on either background: its label is drawn dark on it.
function drawHover(context, data, settings) {
  drawDiscNodeHover(context, data, { ...settings, labelColor: { color: THEMES.light.label } });
}

export const BorderedDisc = createNodeBorderProgram({
  borders: [
    // The program draws no border of a pixel or less.
    { size: { value: 1.5, mode: "pixels" }, color: { attribute: "borderColor" } },
    { size: { fill: true }, color: { attribute: "color" } },
  ],
  drawLabel: drawDiscNodeLabel,
  drawHover,
});

// The theme's colours into the renderer's settings and the page's style.
export function applyTheme(renderer, name) {
  const theme = THEMES[name];
  document.documentElement.dataset.theme = name;
  if (!renderer) return theme;
  renderer.setSetting("labelColor", { color: theme.label });
  renderer.setSetting("defaultEdgeColor", theme.plainEdge);
  return theme;
}
