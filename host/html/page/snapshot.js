// The current view as pictures: one PNG of what the screen shows, to hand to the page's caller or
// to save as a file, and the larger PNGs and the SVG with the title and legend (picture.js).
import { pictureCanvas, pictureSvg } from "./picture.js";

// Every layer sigma draws, over the page's background, drawn first where the camera is (the
// layers keep their pixels after a frame).
export function snapshot(renderer, background) {
  renderer.settle();
  const layers = renderer.getCanvases();
  const first = Object.values(layers)[0];
  const canvas = document.createElement("canvas");
  canvas.width = first.width;
  canvas.height = first.height;
  const context = canvas.getContext("2d");
  context.fillStyle = background;
  context.fillRect(0, 0, canvas.width, canvas.height);
  for (const layer of Object.values(layers)) context.drawImage(layer, 0, 0, canvas.width, canvas.height);
  return canvas;
}

// The file name for a picture of the graph, after the graph's file.
function baseName(title) {
  const base = (title || "graph").replace(/\.[^.]*$/, "").replace(/[^\w.-]+/g, "_");
  return base || "graph";
}

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// Downloads the snapshot, named after the graph's file.
export function savePng(renderer, title, background) {
  const canvas = snapshot(renderer, background);
  canvas.toBlob((blob) => download(blob, `${baseName(title)}.png`), "image/png");
}

// Downloads the view with its title and legend: a PNG `scale` times the screen's size, or SVG
// when `scale` is null.
export function savePicture(view, scale) {
  const base = baseName(view.data.title);
  if (scale === null) {
    download(new Blob([pictureSvg(view)], { type: "image/svg+xml" }), `${base}.svg`);
    return;
  }
  pictureCanvas(view, scale).toBlob((blob) => download(blob, `${base}@${scale}x.png`), "image/png");
}
