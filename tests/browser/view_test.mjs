// The interactive view in a real browser: grivane writes pages, headless Chromium opens them with
// the network shut, and the tests read what the page shows from its graphology graph, its sigma
// renderer and its pixels.
//
//   node view_test.mjs GRIVANE EXAMPLES_DIRECTORY
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { launchChromium, offlinePage, openView } from "./chromium.mjs";

const [grivane, examples] = process.argv.slice(2);
if (!grivane || !examples) {
  console.error("usage: node view_test.mjs GRIVANE EXAMPLES_DIRECTORY");
  process.exit(2);
}

let work;
let chromium;

before(async () => {
  work = await mkdtemp(join(tmpdir(), "grivane-view-"));
  chromium = await launchChromium({ width: 1280, height: 800 });
});

after(async () => {
  await chromium?.close();
  await rm(work, { recursive: true, force: true });
});

async function run(...args) {
  await promisify(execFile)(grivane, args, { maxBuffer: 1 << 26 });
}

async function apply(...args) {
  await run("apply", "Tintspread", ...args);
}

// kind,value,color,count rows as the command writes them, colours as the page writes them.
async function readLegend(path) {
  const lines = (await readFile(path, "utf8")).trim().split("\n").slice(1);
  return lines.map((line) => {
    const [kind, value, color, count] = line.split(",");
    return { kind, value, color: color.endsWith("ff") ? color.slice(0, 7) : color, count: Number(count) };
  });
}

function hexToRgb(hex) {
  return [1, 3, 5].map((start) => parseInt(hex.slice(start, start + 2), 16));
}

function assertColourNear(actual, expectedHex, what) {
  const expected = hexToRgb(expectedHex);
  const distance = Math.max(...expected.map((channel, index) => Math.abs(channel - actual[index])));
  assert.ok(distance <= 6, `${what}: pixel ${actual} is not ${expectedHex}`);
}

// The colour of PNG pixels, read by the browser itself from the image's bytes.
async function pixelsOf(page, png, points) {
  return page.evaluate(
    async (base64, wanted) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      return wanted.map(({ x, y }) => [...context.getImageData(Math.round(x), Math.round(y), 1, 1).data].slice(0, 3));
    },
    Buffer.from(png).toString("base64"),
    points,
  );
}

// Where nodes are on the screen, in CSS pixels, with their colour and drawn size.
async function screenNodes(page) {
  return page.evaluate(() => {
    const { graph, renderer } = window.grivane;
    return graph.mapNodes((node, attributes) => {
      const display = renderer.getNodeDisplayData(node);
      const point = renderer.framedGraphToViewport(display);
      return { node, x: point.x, y: point.y, color: attributes.color, size: display.size };
    });
  });
}

// Nodes that no other node, edge end or label can cover at their centre: far from every other node.
function isolatedNodes(nodes, count) {
  const stage = { width: 1280 - 330, height: 800 };
  const chosen = nodes.filter((candidate) => {
    if (candidate.x < 20 || candidate.y < 20 || candidate.x > stage.width - 20 || candidate.y > stage.height - 20)
      return false;
    return nodes.every(
      (other) => other === candidate || Math.hypot(other.x - candidate.x, other.y - candidate.y) > 4 * candidate.size,
    );
  });
  return chosen.slice(0, count);
}

test("Les Misérables by degree: every node in its legend colour, offline and without errors", async () => {
  const page = join(work, "les.html");
  const legendFile = join(work, "les.csv");
  await apply(join(examples, "lesmiserables.graphml"), "--measure", "degree", "-o", page, "--legend", legendFile);
  const legend = await readLegend(legendFile);
  const graphml = await readFile(join(examples, "lesmiserables.graphml"), "utf8");
  const ids = [...graphml.matchAll(/<node id="([^"]*)"/g)].map((match) => match[1]);
  assert.equal(ids.length, 77);

  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  const shown = await tab.evaluate(() =>
    window.grivane.graph.mapNodes((node, attributes) => ({ node, color: attributes.color, degree: window.grivane.graph.degree(node) })),
  );
  assert.deepEqual(shown.map((entry) => entry.node).sort(), [...ids].sort());
  const colourOfDegree = new Map(legend.map((row) => [row.value, row.color]));
  for (const { node, color, degree } of shown)
    assert.equal(color, colourOfDegree.get(String(degree)), `colour of ${node}, degree ${degree}`);
  const legendRows = await tab.$$eval(".legend-row", (rows) =>
    rows.map((row) => ({ value: row.querySelector(".value").textContent, count: Number(row.querySelector(".count").textContent) })),
  );
  assert.deepEqual(legendRows, legend.map((row) => ({ value: row.value, count: row.count })));

  // Hover: the tooltip names the node, its measure and its colour.
  const nodes = await screenNodes(tab);
  const valjean = nodes.find((entry) => entry.node === "Valjean");
  await tab.mouse.move(valjean.x, valjean.y);
  await tab.waitForSelector("#tooltip:not([hidden])");
  const tooltip = await tab.$eval("#tooltip", (box) => box.textContent);
  assert.match(tooltip, /Valjean/);
  assert.match(tooltip, /degree\s*36/);
  assert.ok(tooltip.includes(colourOfDegree.get("36")), tooltip);
  await tab.mouse.move(1, 1);
  await tab.waitForSelector("#tooltip", { hidden: true });

  // The screenshot shows three nodes that nothing covers in their own colour.
  const three = isolatedNodes(nodes, 3);
  assert.equal(three.length, 3, "three uncovered nodes to check");
  const screenshot = await tab.screenshot({ type: "png" });
  const pixels = await pixelsOf(tab, screenshot, three);
  three.forEach((entry, index) => assertColourNear(pixels[index], entry.color, `screenshot at ${entry.node}`));

  // Saving the view writes a PNG of the same picture.
  const downloads = join(work, "downloads");
  const session = await tab.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await tab.click("#save-png");
  let saved = [];
  for (let tries = 0; tries < 100 && !saved.some((name) => name.endsWith(".png")); tries++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    saved = await readdir(downloads).catch(() => []);
  }
  assert.deepEqual(saved, ["lesmiserables.png"]);
  const png = await readFile(join(downloads, "lesmiserables.png"));
  const savedPixels = await pixelsOf(tab, png, three);
  three.forEach((entry, index) => assertColourNear(savedPixels[index], entry.color, `saved PNG at ${entry.node}`));

  // A legend row highlights its group and dims the rest; the second click clears it.
  const displayed = (node) => tab.evaluate((id) => window.grivane.renderer.getNodeDisplayData(id).color, node);
  const loner = shown.find((entry) => entry.degree === 1);
  await tab.click(".legend-row[data-index='0']");
  assert.equal(await tab.$eval(".legend-row[data-index='0']", (row) => row.getAttribute("aria-pressed")), "true");
  assert.equal(await displayed(loner.node), loner.color);
  assert.notEqual(await displayed("Valjean"), valjean.color);
  await tab.mouse.move(valjean.x, valjean.y);
  await tab.waitForSelector("#tooltip:not([hidden])");
  assert.equal(await displayed("Valjean"), valjean.color, "a hovered node shows its own colour");
  await tab.mouse.move(1, 1);
  await tab.waitForSelector("#tooltip", { hidden: true });
  assert.notEqual(await displayed("Valjean"), valjean.color);
  await tab.click(".legend-row[data-index='0']");
  assert.equal(await tab.$eval(".legend-row[data-index='0']", (row) => row.getAttribute("aria-pressed")), "false");
  assert.equal(await displayed("Valjean"), valjean.color);

  // From the keyboard: Tab reaches the legend, Enter toggles a row.
  await tab.focus("#save-png");
  await tab.keyboard.press("Tab");
  assert.equal(await tab.evaluate(() => document.activeElement.dataset.index), "0");
  await tab.keyboard.press("Enter");
  assert.equal(await tab.$eval(".legend-row[data-index='0']", (row) => row.getAttribute("aria-pressed")), "true");
  await tab.keyboard.press("Enter");

  // Search by id, and a clear answer for an id that no node has.
  await tab.type("#search-input", "Gavroche");
  await tab.keyboard.press("Enter");
  await tab.waitForSelector("#tooltip:not([hidden])");
  assert.match(await tab.$eval("#tooltip .id", (box) => box.textContent), /^Gavroche$/);
  await tab.$eval("#search-input", (input) => (input.value = ""));
  await tab.type("#search-input", "Nobody");
  await tab.keyboard.press("Enter");
  assert.match(await tab.$eval("#search-result", (box) => box.textContent), /No node has the id "Nobody"/);

  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("ids and texts from the file stay text: nothing in them runs, loads or breaks the page", async () => {
  const hostile = [
    "</script><script>window.injected = 1</script>",
    '<img src="http://example.invalid/x.png" onerror="window.injected = 2">',
    "<!-- a & b -->",
    "line\u2028separator",
    "plain",
  ];
  const escapeXml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  const graphml =
    '<?xml version="1.0" encoding="UTF-8"?>\n<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n' +
    '<key id="w" for="node" attr.name="weight" attr.type="double"/>\n<graph edgedefault="undirected">\n' +
    hostile.map((id, index) => `<node id="${escapeXml(id)}"><data key="w">${index % 2}</data></node>\n`).join("") +
    hostile.slice(1).map((id, index) => `<edge source="${escapeXml(hostile[index])}" target="${escapeXml(id)}"/>\n`).join("") +
    "</graph>\n</graphml>\n";
  const input = join(work, "hostile.graphml");
  const page = join(work, "hostile.html");
  await writeFile(input, graphml);
  await apply(input, "--param", "metric=weight", "-o", page);

  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  const ids = await tab.evaluate(() => window.grivane.graph.nodes());
  assert.deepEqual([...ids].sort(), [...hostile].sort());
  assert.equal(await tab.evaluate(() => window.injected), undefined);
  assert.equal(await tab.$$eval("img", (images) => images.length), 0);
  const found = await tab.evaluate((id) => window.grivane.findNode(id), hostile[1]);
  assert.equal(found, hostile[1]);
  assert.equal(await tab.$eval("#tooltip .id", (box) => box.textContent), hostile[1]);
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("an empty graph's page says it has no nodes, and waits for no layout", async () => {
  const input = join(work, "empty.graphml");
  const page = join(work, "empty.html");
  await writeFile(input, '<graphml xmlns="http://graphml.graphdrawing.org/xmlns"><graph/></graphml>\n');
  await apply(input, "--measure", "degree", "-o", page);
  const { page: tab, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  assert.equal(await tab.$eval("#layout-label", (label) => label.textContent), "The graph has no nodes");
  assert.equal(await tab.evaluate(() => window.grivane.layoutDone()), true);
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("a graph too large for Graphviz is laid out in the page, with progress and a stop button", async () => {
  // Communities of 50 nodes, densely linked inside and sparsely between, of uneven degrees.
  const count = 2500;
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">',
    '<key id="c" for="node" attr.name="community" attr.type="int"/>',
    '<graph edgedefault="undirected">',
  ];
  for (let index = 0; index < count; index++) lines.push(`<node id="n${index}"><data key="c">${Math.floor(index / 50)}</data></node>`);
  for (let index = 0; index < count; index++) {
    lines.push(`<edge source="n${index}" target="n${index - (index % 50) + ((index * 7 + 3) % 50)}"/>`);
    lines.push(`<edge source="n${index}" target="n${(index * 37 + 11) % count}"/>`);
    if (index % 3 === 0) lines.push(`<edge source="n${index}" target="n${(index * 11 + 5) % count}"/>`);
  }
  lines.push("</graph>", "</graphml>");
  const input = join(work, "communities.graphml");
  const page = join(work, "communities.html");
  await writeFile(input, lines.join("\n"));
  await apply(input, "--measure", "degree", "--param", "edges=true", "-o", page);

  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  assert.equal(await tab.evaluate(() => window.grivane.data.positions), null);
  await tab.waitForSelector("#layout:not([hidden])");
  await tab.waitForFunction(() => document.getElementById("layout-progress").value > 0);
  await tab.click("#layout-stop");
  await tab.waitForFunction(() => window.grivane.layoutDone());
  assert.match(await tab.$eval("#layout-stop", (button) => button.textContent), /Continue/);
  // The first node starts at the spiral's centre, (sqrt(0.5), 0); the layout moved it.
  const moved = await tab.evaluate(() => window.grivane.graph.getNodeAttributes("n0"));
  assert.ok(Number.isFinite(moved.x) && Number.isFinite(moved.y));
  assert.ok(Math.hypot(moved.x - Math.SQRT1_2, moved.y) > 1e-3, `n0 at ${moved.x}, ${moved.y}`);

  // Node rows and edge rows both highlight their own elements.
  const kinds = await tab.$$eval(".legend-kind", (headings) => headings.map((heading) => heading.textContent));
  assert.deepEqual(kinds, ["Nodes", "Edges"]);
  const edgeRow = await tab.$eval(".legend-row[data-kind='edge']", (row) => Number(row.dataset.index));
  await tab.evaluate((index) => window.grivane.toggleGroup("edge", index), edgeRow);
  const counts = await tab.evaluate((index) => {
    const { graph, renderer } = window.grivane;
    let kept = 0;
    let dimmed = 0;
    graph.forEachEdge((edge, attributes) => {
      const same = renderer.getEdgeDisplayData(edge).color === attributes.color;
      if (attributes.group === index) assert(same);
      same ? kept++ : dimmed++;
    });
    function assert(condition) {
      if (!condition) throw new Error("an edge of the highlighted group is dimmed");
    }
    return { kept, dimmed };
  }, edgeRow);
  assert.ok(counts.kept > 0 && counts.dimmed > 0, JSON.stringify(counts));
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("a moving camera moves the last frame as one picture; the graph is drawn properly where it rests", async () => {
  const page = join(work, "les-moving.html");
  await apply(join(examples, "lesmiserables.graphml"), "--measure", "degree", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  const uncovered = isolatedNodes(await screenNodes(tab), Infinity);

  // The camera zooms in a little off centre; the frame after that shows the picture of the last
  // frame drawn, placed where the camera now shows each node, and hides sigma's layers.
  const moved = await tab.evaluate(async (nodes) => {
    const { renderer } = window.grivane;
    const camera = renderer.getCamera();
    const state = camera.getState();
    camera.setState({ x: state.x + 0.03, y: state.y - 0.02, ratio: state.ratio * 0.9 });
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const picture = document.querySelector(".sigma-picture");
    const matrix = new DOMMatrix(getComputedStyle(picture).transform);
    const context = picture.getContext("2d");
    const scale = window.devicePixelRatio;
    const layers = Object.entries(renderer.getCanvases()).filter(([name]) => name !== "mouse");
    return {
      pictureShown: !picture.hidden,
      layersHidden: layers.every(([, layer]) => getComputedStyle(layer).visibility === "hidden"),
      nodes: nodes.map((entry) => {
        const display = renderer.getNodeDisplayData(entry.node);
        const now = renderer.framedGraphToViewport(display, { cameraState: camera.getState() });
        const placed = matrix.transformPoint(new DOMPoint(entry.x, entry.y));
        const pixel = context.getImageData(Math.round(entry.x * scale), Math.round(entry.y * scale), 1, 1).data;
        return { ...entry, x: now.x, y: now.y, placedX: placed.x, placedY: placed.y, pixel: [...pixel].slice(0, 3) };
      }),
    };
  }, uncovered);
  assert.ok(moved.pictureShown && moved.layersHidden, JSON.stringify(moved));
  for (const entry of moved.nodes) {
    const off = Math.hypot(entry.placedX - entry.x, entry.placedY - entry.y);
    assert.ok(off < 0.5, `${entry.node} placed at ${entry.placedX}, ${entry.placedY}, not ${entry.x}, ${entry.y}`);
    assertColourNear(entry.pixel, entry.color, `the picture at ${entry.node}`);
  }

  // Once the camera rests, the layers draw the graph where the camera is, and hovering works.
  await tab.waitForFunction(() => document.querySelector(".sigma-picture").hidden);
  const inside = moved.nodes.filter((entry) => entry.x > 20 && entry.y > 20 && entry.x < 1280 - 350 && entry.y < 780);
  const three = inside.slice(0, 3);
  assert.equal(three.length, 3, "three uncovered nodes still in view");
  const pixels = await pixelsOf(tab, await tab.screenshot({ type: "png" }), three);
  three.forEach((entry, index) => assertColourNear(pixels[index], entry.color, `screenshot at rest at ${entry.node}`));
  await tab.mouse.move(three[0].x, three[0].y);
  await tab.waitForSelector("#tooltip:not([hidden])");
  assert.match(await tab.$eval("#tooltip .id", (box) => box.textContent), new RegExp(`^${three[0].node}$`));
  await tab.mouse.move(1, 1);
  await tab.waitForSelector("#tooltip", { hidden: true });

  // Saving while the picture moves draws the graph properly first.
  const saved = await tab.evaluate(async () => {
    const camera = window.grivane.renderer.getCamera();
    camera.setState({ ...camera.getState(), ratio: camera.getState().ratio / 0.9 });
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const gliding = !document.querySelector(".sigma-picture").hidden;
    return { gliding, png: window.grivane.snapshot(), after: !document.querySelector(".sigma-picture").hidden };
  });
  assert.ok(saved.gliding && !saved.after, JSON.stringify({ gliding: saved.gliding, after: saved.after }));
  const atRest = isolatedNodes(await screenNodes(tab), 3);
  const savedPixels = await pixelsOf(tab, Buffer.from(saved.png.split(",")[1], "base64"), atRest);
  atRest.forEach((entry, index) => assertColourNear(savedPixels[index], entry.color, `saved PNG at ${entry.node}`));
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("a colour map's legend is the picture's bar with its ticks, and the missing group below it", async () => {
  // A path of 30 nodes, 24 of them weighed, each weight its own group.
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">',
    '<key id="w" for="node" attr.name="weight" attr.type="double"/>',
    '<graph edgedefault="undirected">',
  ];
  for (let index = 0; index < 30; index++)
    lines.push(index < 24 ? `<node id="n${index}"><data key="w">${(index * index) / 7}</data></node>` : `<node id="n${index}"/>`);
  for (let index = 1; index < 30; index++) lines.push(`<edge source="n${index - 1}" target="n${index}"/>`);
  lines.push("</graph>", "</graphml>");
  const input = join(work, "weighed.graphml");
  await writeFile(input, lines.join("\n"));
  const colourMap = ["apply", "Palette", input, "--param", "metric=weight", "--param", "palette=viridis"];
  const page = join(work, "weighed.html");
  const picture = join(work, "weighed.svg");
  const legendFile = join(work, "weighed.csv");
  await run(...colourMap, "-o", page, "--legend", legendFile);
  await run(...colourMap, "-o", picture);
  const legend = await readLegend(legendFile);
  const weighed = legend.filter((row) => row.value !== "missing");
  assert.equal(weighed.length, 24);
  // The picture's legend: its title, the bar's blank cells, the five ticks, then the missing table.
  const svg = await readFile(picture, "utf8");
  const texts = [...svg.slice(svg.indexOf("<title>legend</title>")).matchAll(/<text[^>]*>([^<]*)<\/text>/g)]
    .map((match) => match[1])
    .filter((text) => text.trim() !== "");
  assert.equal(texts[0], "weight");
  const pictureTicks = texts.slice(1, 6);

  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  assert.deepEqual(await tab.$$eval(".legend-gradient .tick", (ticks) => ticks.map((tick) => tick.textContent)), pictureTicks);
  const rows = await tab.$$eval(".legend-row", (buttons) =>
    buttons.map((row) => ({ value: row.querySelector(".value").textContent, count: Number(row.querySelector(".count").textContent) })),
  );
  assert.deepEqual(rows, [{ value: "missing", count: 6 }], "only the group without a value is a row");
  assert.match(await tab.$eval("#legend-hint", (hint) => hint.textContent), /along the bar/);

  // The bar's ends and middle in the colours of the lowest, the middle and the highest group.
  const parts = await tab.$$eval(".legend-gradient .shade", (shades) =>
    shades.map((shade) => {
      const box = shade.getBoundingClientRect();
      return { left: box.left, right: box.right, y: box.top + box.height / 2 };
    }),
  );
  assert.equal(parts.length, 5);
  const points = [
    { x: parts[0].left + 1, y: parts[0].y },
    { x: (parts[2].left + parts[2].right) / 2, y: parts[2].y },
    { x: parts[4].right - 1, y: parts[4].y },
  ];
  const pixels = await pixelsOf(tab, await tab.screenshot({ type: "png" }), points);
  assertColourNear(pixels[0], weighed[0].color, "the bar's low end");
  assertColourNear(pixels[1], weighed[Math.floor(0.5 * 23 + 0.5)].color, "the bar's middle");
  assertColourNear(pixels[2], weighed[23].color, "the bar's high end");

  // The missing row highlights the nodes without a weight.
  const displayed = (node) => tab.evaluate((id) => window.grivane.renderer.getNodeDisplayData(id).color, node);
  const own = (node) => tab.evaluate((id) => window.grivane.graph.getNodeAttribute(id, "color"), node);
  await tab.click(".legend-row");
  assert.equal(await tab.$eval(".legend-row", (row) => row.getAttribute("aria-pressed")), "true");
  assert.equal(await displayed("n27"), await own("n27"));
  assert.notEqual(await displayed("n3"), await own("n3"));
  await tab.click(".legend-row");
  assert.equal(await displayed("n3"), await own("n3"));
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("a page whose data the script does not know says which field is wrong", async () => {
  const page = join(work, "karate.html");
  await apply(join(examples, "karate.graphml"), "--measure", "degree", "-o", page);
  const text = await readFile(page, "utf8");
  const broken = join(work, "karate-broken.html");
  await writeFile(broken, text.replace(/,\n"gradient":null\}/, "}"));
  const { page: tab, attempts } = await offlinePage(chromium.browser);
  await tab.goto(`file://${broken}`, { waitUntil: "load" });
  await tab.waitForSelector("#message:not([hidden])");
  assert.equal(
    await tab.$eval("#message", (box) => box.textContent),
    `The graph could not be shown: the page's data lacks the field "gradient"`,
  );
  assert.equal(await tab.evaluate(() => window.grivane), undefined);
  assert.deepEqual(attempts, [], "network requests");
  await tab.close();
});
