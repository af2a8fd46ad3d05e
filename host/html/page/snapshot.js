// The current view as one PNG, to hand to the page's caller or to save as a file.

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

// Downloads the snapshot, named after the graph's file.
export function savePng(renderer, title, background) {
  const canvas = snapshot(renderer, background);
  const base = (title || "graph").replace(/\.[^.]*$/, "").replace(/[^\w.-]+/g, "_");
  canvas.toBlob((blob) => {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = `${base || "graph"}.png`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }, "image/png");
}
