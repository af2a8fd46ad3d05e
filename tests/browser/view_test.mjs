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
    // A value with a comma is quoted, as a class range is.
    const [kind, value, color, count] = [...line.matchAll(/"((?:[^"]|"")*)"|([^,]*)/g)]
      .filter((match) => match.index === 0 || line[match.index - 1] === ",")
      .map((match) => (match[1] !== undefined ? match[1].replace(/""/g, '"') : match[2]));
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

// Where nodes are on the screen, in CSS pixels, with their key, id, colour and drawn size.
async function screenNodes(page) {
  return page.evaluate(() => {
    const { graph, renderer, idOf } = window.grivane;
    return graph.mapNodes((node, attributes) => {
      const display = renderer.getNodeDisplayData(node);
      const point = renderer.framedGraphToViewport(display);
      return { node, id: idOf(node), x: point.x, y: point.y, color: attributes.color, size: display.size };
    });
  });
}

// Nodes that no other node, edge end or label can cover at their centre: far from every other node.
function isolatedNodes(nodes, count) {
  const stage = { width: 1280 - 330, height: 800 };
  const chosen = nodes.filter((candidate) => {
    if (candidate.x < 20 || candidate.y < 20 || candidate.x > stage.width - 20 || candidate.y > stage.height - 20)
      return false;
    // A label starts right of its node and runs about 8 pixels a character at 13 pixels high.
    const underLabel = (other) =>
      candidate.x + candidate.size > other.x &&
      candidate.x - candidate.size < other.x + other.size + 4 + 8 * other.id.length &&
      Math.abs(candidate.y - other.y) < 9 + candidate.size;
    return nodes.every(
      (other) =>
        other === candidate ||
        (Math.hypot(other.x - candidate.x, other.y - candidate.y) > 4 * candidate.size && !underLabel(other)),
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
    window.grivane.graph.mapNodes((node, attributes) => ({
      node: window.grivane.idOf(node),
      color: attributes.color,
      degree: window.grivane.graph.degree(node),
    })),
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
  const valjean = nodes.find((entry) => entry.id === "Valjean");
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
  const displayed = (id) => tab.evaluate((id) => window.grivane.renderer.getNodeDisplayData(window.grivane.nodeOf(id)).color, id);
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

  // From the keyboard: Tab reaches the legend's switch, then its rows; Enter toggles a row.
  await tab.focus("#theme-toggle");
  await tab.keyboard.press("Tab");
  assert.equal(await tab.evaluate(() => document.activeElement.id), "legend-hide");
  await tab.keyboard.press("Tab");
  assert.equal(await tab.evaluate(() => document.activeElement.dataset.index), "0");
  await tab.keyboard.press("Enter");
  assert.equal(await tab.$eval(".legend-row[data-index='0']", (row) => row.getAttribute("aria-pressed")), "true");
  await tab.keyboard.press("Enter");

  // Search by id, and a clear answer for an id that no node has.
  await tab.type("#search-input", "Gavroche");
  await tab.keyboard.press("Enter");
  await tab.waitForSelector("#tooltip:not([hidden])");
  assert.match(await tab.$eval("#tooltip .name", (box) => box.textContent), /^Gavroche$/);
  await tab.$eval("#search-input", (input) => (input.value = ""));
  await tab.type("#search-input", "Nobody");
  await tab.keyboard.press("Enter");
  assert.match(await tab.$eval("#search-result", (box) => box.textContent), /No node has the label or id "Nobody"/);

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
  const ids = await tab.evaluate(() => window.grivane.graph.nodes().map(window.grivane.idOf));
  assert.deepEqual([...ids].sort(), [...hostile].sort());
  assert.equal(await tab.evaluate(() => window.injected), undefined);
  assert.equal(await tab.$$eval("img", (images) => images.length), 0);
  const found = await tab.evaluate((id) => window.grivane.findNode(id), hostile[1]);
  assert.equal(found, hostile[1]);
  assert.equal(await tab.$eval("#tooltip .name", (box) => box.textContent), hostile[1]);
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("ids named as Object.prototype's members are nodes like any other, edges between them included", async () => {
  const names = Object.getOwnPropertyNames(Object.prototype).sort();
  assert.ok(names.includes("__proto__") && names.includes("constructor"));
  const ids = [...names, "plain"];
  // A path through every id, a chord from each to the one three further on, and one parallel edge.
  const edges = [];
  for (let index = 1; index < ids.length; index++) edges.push([ids[index - 1], ids[index]]);
  for (let index = 0; index + 3 < ids.length; index++) edges.push([ids[index], ids[index + 3]]);
  edges.push([ids[0], ids[1]]);
  const dot = `graph members {\n${ids.map((id) => `  "${id}";\n`).join("")}${edges.map(([a, b]) => `  "${a}" -- "${b}";\n`).join("")}}\n`;
  const input = join(work, "members.dot");
  const page = join(work, "members.html");
  await writeFile(input, dot);
  await apply(input, "--measure", "degree", "-o", page);

  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  const shown = await tab.evaluate(() => {
    const { graph, idOf } = window.grivane;
    return {
      ids: graph.mapNodes((node, attributes) => ({ id: idOf(node), label: attributes.label, degree: graph.degree(node) })),
      edges: graph.mapEdges((edge, attributes, source, target) => [idOf(source), idOf(target)]),
    };
  });
  assert.deepEqual(shown.ids.map((entry) => entry.id).sort(), [...ids].sort());
  for (const entry of shown.ids) assert.equal(entry.label, entry.id);
  const key = ([a, b]) => [a, b].sort().join(" -- ");
  assert.deepEqual(shown.edges.map(key).sort(), edges.map(key).sort());
  assert.equal(shown.ids.find((entry) => entry.id === ids[0]).degree, 3);

  // Search finds them and the tooltip shows each id as text.
  for (const id of ["__proto__", "constructor", "toString", "hasOwnProperty"]) {
    assert.equal(await tab.evaluate((text) => window.grivane.findNode(text), id), id);
    assert.equal(await tab.$eval("#tooltip .name", (box) => box.textContent), id);
  }
  assert.equal(await tab.$eval("#message", (box) => box.hidden), true);
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("a hovered or clicked node shows its neighbours and dims the rest; a click on the canvas clears", async () => {
  const page = join(work, "karate-neighbours.html");
  await apply(join(examples, "karate.graphml"), "--measure", "degree", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  // For every node and edge: whether it is drawn in its own colour.
  const drawnOwn = () =>
    tab.evaluate(() => {
      const { graph, renderer } = window.grivane;
      const nodes = {};
      graph.forEachNode((node, attributes) => (nodes[node] = renderer.getNodeDisplayData(node).color === attributes.color));
      const edges = graph.mapEdges((edge, attributes, source, target) => ({
        source,
        target,
        own: renderer.getEdgeDisplayData(edge).color !== "#f1f2f4",
      }));
      return { nodes, edges };
    });
  const chosen = isolatedNodes(await screenNodes(tab), Infinity);
  const centre = chosen[0];
  const neighbours = new Set(await tab.evaluate((node) => window.grivane.graph.neighbors(node), centre.node));
  assert.ok(neighbours.size > 0 && neighbours.size < 33, `${neighbours.size} neighbours`);
  const assertAround = (drawn, what) => {
    for (const [node, own] of Object.entries(drawn.nodes))
      assert.equal(own, node === centre.node || neighbours.has(node), `${what}: node ${node}`);
    for (const edge of drawn.edges)
      assert.equal(edge.own, edge.source === centre.node || edge.target === centre.node, `${what}: edge ${edge.source}-${edge.target}`);
  };
  const assertAllOwn = (drawn, what) => {
    assert.ok(Object.values(drawn.nodes).every(Boolean), `${what}: every node in its own colour`);
    assert.ok(drawn.edges.every((edge) => edge.own), `${what}: every edge in its own colour`);
  };

  await tab.mouse.move(centre.x, centre.y);
  await tab.waitForSelector("#tooltip:not([hidden])");
  assertAround(await drawnOwn(), "hovered");
  await tab.mouse.move(3, 3);
  await tab.waitForSelector("#tooltip", { hidden: true });
  assertAllOwn(await drawnOwn(), "after the pointer left");

  await tab.mouse.click(centre.x, centre.y);
  await tab.mouse.move(3, 3);
  assertAround(await drawnOwn(), "clicked, pointer away");
  // Two clicks closer together than this are a double click to sigma, which zooms.
  await new Promise((resolve) => setTimeout(resolve, 400));
  await tab.mouse.click(3, 3);
  assertAllOwn(await drawnOwn(), "after a click on the canvas");
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("legend rows filter: several rows by Ctrl and Shift, the others dimmed or hidden, and Show all", async () => {
  const page = join(work, "les-bins.html");
  const legendFile = join(work, "les-bins.csv");
  await apply(join(examples, "lesmiserables.graphml"), "--measure", "betweenness", "--bins", "5", "-o", page, "--legend", legendFile);
  const legend = await readLegend(legendFile);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  // Class ranges are the rows, with the labels the command rounded.
  const labels = await tab.$$eval(".legend-row .value", (values) => values.map((value) => value.textContent));
  assert.deepEqual(labels, legend.map((row) => row.value));
  assert.equal(labels.length, 5);

  // How each node and edge is drawn: "own" colour, "dimmed" or "hidden", by the group of its ends.
  const drawn = () =>
    tab.evaluate(() => {
      const { graph, renderer } = window.grivane;
      const state = (display, own) => (display.hidden ? "hidden" : display.color === own ? "own" : "dimmed");
      return {
        nodes: graph.mapNodes((node, attributes) => ({
          group: attributes.group,
          state: state(renderer.getNodeDisplayData(node), attributes.color),
        })),
        edges: graph.mapEdges((edge, attributes, source, target) => ({
          groups: [graph.getNodeAttribute(source, "group"), graph.getNodeAttribute(target, "group")],
          state: state(renderer.getEdgeDisplayData(edge), renderer.getSetting("defaultEdgeColor")),
        })),
      };
    });
  const assertSelected = async (groups, others, what) => {
    const { nodes, edges } = await drawn();
    for (const node of nodes) assert.equal(node.state, groups.includes(node.group) ? "own" : others, `${what}: a node of ${node.group}`);
    for (const edge of edges)
      assert.equal(edge.state, edge.groups.every((group) => groups.includes(group)) ? "own" : others, `${what}: an edge of ${edge.groups}`);
    const pressed = await tab.$$eval(".legend-row", (rows) => rows.map((row) => row.getAttribute("aria-pressed") === "true"));
    assert.deepEqual(pressed, labels.map((label, index) => groups.includes(index)), `${what}: pressed rows`);
    assert.equal(await tab.$eval("#legend-all", (button) => button.hidden), groups.length === 0, `${what}: Show all`);
  };
  const row = (index) => `.legend-row[data-index='${index}']`;
  const withKey = async (key, action) => {
    await tab.keyboard.down(key);
    await action();
    await tab.keyboard.up(key);
  };

  await assertSelected([], "own", "at first");
  await tab.click(row(1));
  await assertSelected([1], "dimmed", "one row");
  await withKey("Control", () => tab.click(row(3)));
  await assertSelected([1, 3], "dimmed", "Ctrl adds a row");
  await withKey("Shift", () => tab.click(row(4)));
  await assertSelected([3, 4], "dimmed", "Shift selects from the last row chosen");
  await withKey("Control", () => tab.click(row(3)));
  await assertSelected([4], "dimmed", "Ctrl takes a row out");
  await withKey("Control", () => tab.click(row(0)));
  await tab.click("#legend-hide");
  await assertSelected([0, 4], "hidden", "the others hidden");
  await tab.click("#legend-all");
  await assertSelected([], "own", "Show all");
  await tab.click(row(2));
  await assertSelected([2], "hidden", "hiding stays chosen");
  await tab.click(row(2));
  await assertSelected([], "own", "the same row alone again");
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("nodes are labelled by the file's label or name, found by label or id, and the tooltip shows every attribute", async () => {
  // A DOT graph whose nodes have labels, and a GraphML graph as igraph writes it, with names.
  const dot = join(work, "labels.dot");
  // Graphviz's escapes: "\\N" stands for the id, "\\n" breaks a line; an HTML label is markup.
  await writeFile(
    dot,
    'graph { node [label="\\N"]; a [label="Anna Berg", role=chair]; b [label="Anton\\nBerg"]; c [label="Carl"]; d; e [label=<<b>E</b>>]; a -- b -- c -- d -- e }\n',
  );
  const graphml = join(work, "names.graphml");
  await writeFile(
    graphml,
    '<?xml version="1.0" encoding="UTF-8"?>\n<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n' +
      '<key id="v_name" for="node" attr.name="name" attr.type="string"/>\n' +
      '<key id="v_year" for="node" attr.name="year" attr.type="double"/>\n<graph id="G" edgedefault="undirected">\n' +
      '<node id="n0"><data key="v_name">Ada</data><data key="v_year">1815</data></node>\n' +
      '<node id="n1"><data key="v_name">Alan</data></node>\n<node id="n2"/>\n' +
      '<edge source="n0" target="n1"/>\n<edge source="n1" target="n2"/>\n</graph>\n</graphml>\n',
  );
  const pages = { dot: join(work, "labels.html"), graphml: join(work, "names.html") };
  await apply(dot, "--measure", "degree", "-o", pages.dot);
  await apply(graphml, "--measure", "degree", "-o", pages.graphml);

  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  const labels = () => tab.evaluate(() => window.grivane.graph.mapNodes((node, attributes) => [window.grivane.idOf(node), attributes.label]));
  await openView(tab, pages.graphml);
  assert.deepEqual(await labels(), [["n0", "Ada"], ["n1", "Alan"], ["n2", "n2"]]);
  await tab.evaluate(() => window.grivane.findNode("Ada"));
  const tooltip = await tab.$eval("#tooltip", (box) =>
    [box.querySelector(".name").textContent, ...[...box.querySelectorAll("dt")].map((term) => `${term.textContent}=${term.nextElementSibling.textContent}`)],
  );
  assert.deepEqual(tooltip.slice(0, 4), ["Ada", "id=n0", "name=Ada", "year=1815"]);
  assert.match(tooltip[4], /^degree=1$/);

  await openView(tab, pages.dot);
  assert.deepEqual(await labels(), [["a", "Anna Berg"], ["b", "Anton Berg"], ["c", "Carl"], ["d", "d"], ["e", "e"]]);
  const search = async (text) => {
    await tab.$eval("#search-input", (input) => (input.value = ""));
    await tab.type("#search-input", text);
    await tab.keyboard.press("Enter");
    return {
      result: await tab.$eval("#search-result", (box) => box.textContent),
      matches: await tab.$$eval("#search-matches button", (buttons) => buttons.map((button) => button.textContent)),
    };
  };
  // By the whole label, by id, by a unique part of a label.
  assert.deepEqual(await search("Carl"), { result: "Found Carl (c).", matches: [] });
  assert.deepEqual(await search("b"), { result: "Found Anton Berg (b).", matches: [] });
  assert.deepEqual(await search("nna"), { result: "Found Anna Berg (a).", matches: [] });
  // A prefix of several labels lists them, and choosing one finds it.
  assert.deepEqual(await search("an"), { result: "2 nodes match:", matches: ["Anna Berg (a)", "Anton Berg (b)"] });
  await tab.click("#search-matches li:nth-child(2) button");
  assert.equal(await tab.$eval("#search-result", (box) => box.textContent), "Found Anton Berg (b).");
  assert.equal(await tab.$eval("#tooltip .name", (box) => box.textContent), "Anton Berg");
  assert.deepEqual(await search("Berg"), { result: "2 nodes match:", matches: ["Anna Berg (a)", "Anton Berg (b)"] });
  assert.deepEqual(await search("zz"), { result: 'No node has the label or id "zz".', matches: [] });
  await tab.evaluate(() => window.grivane.findNode("a"));
  const terms = await tab.$$eval("#tooltip dt", (list) => list.map((term) => `${term.textContent}=${term.nextElementSibling.textContent}`));
  assert.deepEqual(terms.slice(0, 3), ["id=a", "label=Anna Berg", "role=chair"]);
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("labels other tools keep: yEd's NodeLabel and GEXF's label", async () => {
  const cases = [
    {
      name: "yed.graphml",
      text:
        '<?xml version="1.0" encoding="UTF-8"?>\n<graphml xmlns="http://graphml.graphdrawing.org/xmlns" xmlns:y="http://www.yworks.com/xml/graphml">\n' +
        '<key id="d0" for="node" yfiles.type="nodegraphics"/>\n<graph edgedefault="directed">\n' +
        '<node id="n0"><data key="d0"><y:ShapeNode><y:NodeLabel>Hub &amp; co</y:NodeLabel></y:ShapeNode></data></node>\n' +
        '<node id="n1"><data key="d0"><y:ShapeNode><y:NodeLabel>Leaf</y:NodeLabel></y:ShapeNode></data></node>\n' +
        '<node id="n2"/>\n<edge source="n0" target="n1"/>\n<edge source="n0" target="n2"/>\n</graph>\n</graphml>\n',
      labels: [["n0", "Hub & co"], ["n1", "Leaf"], ["n2", "n2"]],
    },
    {
      name: "labels.gexf",
      text:
        '<?xml version="1.0" encoding="UTF-8"?>\n<gexf xmlns="http://gexf.net/1.3" version="1.3">\n<graph defaultedgetype="undirected">\n' +
        '<nodes><node id="a" label="Alpha"/><node id="b" label="Beta"/><node id="c"/></nodes>\n' +
        '<edges><edge id="0" source="a" target="b"/><edge id="1" source="b" target="c"/></edges>\n</graph>\n</gexf>\n',
      labels: [["a", "Alpha"], ["b", "Beta"], ["c", "c"]],
    },
  ];
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  for (const { name, text, labels } of cases) {
    const input = join(work, name);
    const page = join(work, `${name}.html`);
    await writeFile(input, text);
    await apply(input, "--measure", "degree", "-o", page);
    await openView(tab, page);
    const shown = await tab.evaluate(() => window.grivane.graph.mapNodes((node, attributes) => [window.grivane.idOf(node), attributes.label]));
    assert.deepEqual(shown, labels, name);
    assert.equal(await tab.evaluate((label) => window.grivane.findNode(label), labels[1][1]), labels[1][0], name);
  }
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

// The displayed size of every node, by id.
function displayedSizes(tab) {
  return tab.evaluate(() => {
    const { graph, renderer, idOf } = window.grivane;
    return Object.fromEntries(graph.mapNodes((node) => [idOf(node), renderer.getNodeDisplayData(node).size]));
  });
}

test("--size sizes the nodes by a measure, from the usual size to four times it, with a size legend", async () => {
  const page = join(work, "karate-sized.html");
  await apply(join(examples, "karate.graphml"), "--measure", "degree", "--size", "betweenness", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  const sizes = await displayedSizes(tab);
  const betweenness = await tab.evaluate(() => Object.fromEntries(window.grivane.data.ids.map((id, index) => [id, window.grivane.data.size[index]])));
  const ids = Object.keys(sizes);
  const [low, high] = [Math.min(...Object.values(betweenness)), Math.max(...Object.values(betweenness))];
  const smallest = Math.min(...Object.values(sizes));
  for (const id of ids)
    assert.ok(Math.abs(sizes[id] / smallest - (1 + (3 * (betweenness[id] - low)) / (high - low))) < 1e-6, `size of ${id}`);
  // Node 0 and node 33 carry most shortest paths, the leaves none.
  assert.ok(sizes["0"] > 3 * sizes["11"] && sizes["33"] > 2 * sizes["11"], JSON.stringify(sizes));
  const legend = await tab.$eval(".size-legend", (box) => ({
    title: box.querySelector(".size-title").textContent,
    values: [...box.querySelectorAll(".size-value")].map((value) => value.textContent),
    discs: [...box.querySelectorAll(".size-disc")].map((disc) => disc.getBoundingClientRect().width),
  }));
  assert.equal(legend.title, "Size: betweenness");
  assert.equal(legend.values.length, 3);
  assert.equal(legend.values[0], "0");
  assert.ok(legend.discs[0] < legend.discs[1] && legend.discs[1] < legend.discs[2], JSON.stringify(legend.discs));

  // A graph of more than 1,000 nodes is sized by degree unless told otherwise; a smaller one not.
  const star = join(work, "star.dot");
  await writeFile(star, `graph { ${Array.from({ length: 1200 }, (_, index) => `h${index % 3} -- n${index};`).join(" ")} }\n`);
  const starPage = join(work, "star.html");
  await apply(star, "--measure", "degree", "-o", starPage);
  await openView(tab, starPage);
  const starSizes = await displayedSizes(tab);
  assert.ok(Math.abs(starSizes.h0 / starSizes.n5 - 4) < 1e-6, `hub ${starSizes.h0}, leaf ${starSizes.n5}`);
  assert.equal(await tab.$eval(".size-legend .size-title", (title) => title.textContent), "Size: degree");
  await openView(tab, page.replace("karate-sized", "karate-neighbours"));
  assert.equal(await tab.$(".size-legend"), null);
  assert.equal(new Set(Object.values(await displayedSizes(tab))).size, 1);
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

// Waits for one file to appear in `directory` and returns its name.
async function downloaded(directory, before) {
  for (let tries = 0; tries < 200; tries++) {
    const names = (await readdir(directory).catch(() => [])).filter((name) => !before.includes(name) && !name.endsWith(".crdownload"));
    if (names.length > 0) return names[0];
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`nothing downloaded into ${directory}`);
}

test("the view saves as PNG at 2x and 4x and as SVG, each with its title and legend", async () => {
  const page = join(work, "les-export.html");
  const legendFile = join(work, "les-export.csv");
  await apply(join(examples, "lesmiserables.graphml"), "--measure", "degree", "--size", "degree", "-o", page, "--legend", legendFile);
  const legend = await readLegend(legendFile);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  const directory = join(work, "exports");
  const session = await tab.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: directory });
  const stage = await tab.evaluate(() => window.grivane.renderer.getDimensions());
  // The picture: the title's band of 36 pixels above the graph, the legend's column of 240 beside it.
  const size = { width: stage.width + 240, height: stage.height + 36 };
  const uncovered = isolatedNodes(await screenNodes(tab), 3);
  assert.equal(uncovered.length, 3);
  for (const scale of [2, 4]) {
    const before = await readdir(directory).catch(() => []);
    await tab.click(`#save-png-${scale}x`);
    const name = await downloaded(directory, before);
    assert.equal(name, `lesmiserables@${scale}x.png`);
    const png = await readFile(join(directory, name));
    const dimensions = await tab.evaluate(async (base64) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: "image/png" }));
      return { width: bitmap.width, height: bitmap.height };
    }, png.toString("base64"));
    assert.deepEqual(dimensions, { width: size.width * scale, height: size.height * scale });
    // Nodes where the screen shows them, below the title; the first legend row's swatch beside.
    const points = uncovered.map((node) => ({ x: node.x * scale, y: (node.y + 36) * scale }));
    points.push({ x: (stage.width + 18) * scale, y: (36 + 8 + 20 + 10) * scale });
    const pixels = await pixelsOf(tab, png, points);
    uncovered.forEach((node, index) => assertColourNear(pixels[index], node.color, `${scale}x PNG at ${node.id}`));
    assertColourNear(pixels[3], legend[0].color, `${scale}x PNG's first legend row`);
  }
  const before = await readdir(directory);
  await tab.click("#save-svg");
  const name = await downloaded(directory, before);
  assert.equal(name, "lesmiserables.svg");
  const svg = await readFile(join(directory, name), "utf8");
  assert.match(svg, new RegExp(`^<svg [^>]*width="${size.width}" height="${size.height}"`));
  assert.match(svg, />lesmiserables\.graphml<\/text>/);
  assert.match(svg, />Legend: degree<\/text>/);
  assert.match(svg, />Size: degree<\/text>/);
  // The labels the view shows, Valjean's among them: the largest node's.
  const shownLabels = await tab.evaluate(() => [...window.grivane.renderer.getNodeDisplayedLabels()].map(window.grivane.idOf));
  assert.ok(shownLabels.includes("Valjean"), JSON.stringify(shownLabels));
  for (const label of shownLabels) assert.ok(svg.includes(`>${label}</text>`), `the SVG labels ${label}`);
  assert.ok(svg.includes(`fill="${legend[0].color}" stroke=`), "the first legend row's swatch");
  const radii = [...svg.matchAll(/<circle [^>]*r="([0-9.]+)"/g)].map((match) => Number(match[1]));
  assert.equal(radii.length, 77 + 3, "every node in view and the three size discs");
  // The size legend's discs are as large as the nodes of the lowest and the highest degree drawn.
  const drawn = radii.slice(0, 77);
  const discs = radii.slice(77);
  assert.ok(Math.abs(discs[0] - Math.min(...drawn)) < 0.05 && Math.abs(discs[2] - Math.max(...drawn)) < 0.05, JSON.stringify({ discs, drawn }));
  assert.ok([...svg.matchAll(/<line /g)].length > 0, "edges");
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("a run for a dark background opens dark, the switch changes it, and every disc has a thin border", async () => {
  const page = join(work, "les-dark.html");
  await run("apply", "Palette", join(examples, "lesmiserables.graphml"), "--measure", "degree", "--param", "palette=viridis", "--param", "dark=true", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  const luminance = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
  // Pixels from a node's centre leftwards, away from its label: fill, border, background.
  const across = async () => {
    const [node] = isolatedNodes(await screenNodes(tab), 1);
    const points = [];
    for (let step = 0; step <= 4 * node.size; step += 0.5) points.push({ x: node.x - step, y: node.y });
    return { node, pixels: await pixelsOf(tab, await tab.screenshot({ type: "png" }), points) };
  };
  const state = () =>
    tab.evaluate(() => ({
      theme: document.documentElement.dataset.theme,
      pressed: document.getElementById("theme-toggle").getAttribute("aria-pressed"),
      label: window.grivane.renderer.getSetting("labelColor").color,
    }));
  assert.deepEqual(await state(), { theme: "dark", pressed: "true", label: "#e8eaed" });
  const dark = await across();
  const darkBackground = dark.pixels[dark.pixels.length - 1];
  assert.ok(luminance(darkBackground) < 40, `dark background ${darkBackground}`);
  assertColourNear(dark.pixels[0], dark.node.color, "the disc's fill");
  // A ring between the fill and the background, of neither colour, that stands out from the background.
  const differs = (a, b) => Math.max(...a.map((channel, index) => Math.abs(channel - b[index]))) > 20;
  assert.ok(
    dark.pixels.some((pixel) => differs(pixel, dark.pixels[0]) && luminance(pixel) > luminance(darkBackground) + 60),
    `a border lighter than the background: ${JSON.stringify(dark.pixels)}`,
  );

  await tab.click("#theme-toggle");
  assert.deepEqual(await state(), { theme: "light", pressed: "false", label: "#1d1d1f" });
  const light = await across();
  const lightBackground = light.pixels[light.pixels.length - 1];
  assert.deepEqual(lightBackground, [255, 255, 255]);
  assert.ok(
    light.pixels.some((pixel) => differs(pixel, light.pixels[0]) && luminance(pixel) < 255 - 60),
    `a border darker than the background: ${JSON.stringify(light.pixels)}`,
  );
  // A saved picture has the background of the page.
  await tab.click("#theme-toggle");
  const png = await tab.evaluate(() => window.grivane.snapshot());
  const [corner] = await pixelsOf(tab, Buffer.from(png.split(",")[1], "base64"), [{ x: 2, y: 2 }]);
  assert.ok(luminance(corner) < 40, `saved corner ${corner}`);
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("on a phone the graph takes the screen and the side panel opens on request below it", async () => {
  const page = join(work, "les-phone.html");
  await apply(join(examples, "lesmiserables.graphml"), "--measure", "degree", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  const layout = () =>
    tab.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const shown = (id) => getComputedStyle(document.getElementById(id)).display !== "none";
      const canvas = window.grivane.renderer.getDimensions();
      return {
        panel: shown("panel"),
        toggle: shown("panel-toggle"),
        stage: [box("stage").width, box("stage").height],
        canvas: [canvas.width, canvas.height],
        panelTop: box("panel").top,
      };
    });
  await tab.setViewport({ width: 1280, height: 800 });
  await openView(tab, page);
  const wide = await layout();
  assert.equal(wide.panel, true);
  assert.equal(wide.toggle, false);

  await tab.setViewport({ width: 390, height: 800 });
  await openView(tab, page);
  const closed = await layout();
  assert.deepEqual({ panel: closed.panel, toggle: closed.toggle, stage: closed.stage }, { panel: false, toggle: true, stage: [390, 800] });
  await tab.click("#panel-toggle");
  const open = await layout();
  assert.equal(open.panel, true);
  assert.equal(open.stage[0], 390);
  assert.ok(open.stage[1] < 800 && Math.abs(open.panelTop - open.stage[1]) < 1, JSON.stringify(open));
  assert.deepEqual(open.canvas, open.stage, "the renderer takes the stage's new size");
  assert.equal(await tab.$eval("#panel-toggle", (button) => button.getAttribute("aria-expanded")), "true");
  // The panel works as on a wide screen.
  await tab.click(".legend-row[data-index='0']");
  assert.equal(await tab.$eval(".legend-row[data-index='0']", (row) => row.getAttribute("aria-pressed")), "true");
  await tab.click("#panel-toggle");
  assert.equal((await layout()).panel, false);
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("the fitted graph leaves room for the boxes over the canvas: no node's disc under one at any window size", async () => {
  const page = join(work, "karate-room.html");
  await apply(join(examples, "karate.graphml"), "--measure", "degree", "--seed", "7", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  // Each visible box over the stage, and each disc the renderer drew, in the page's pixels.
  const covered = () =>
    tab.evaluate(() => {
      const { graph, renderer, idOf } = window.grivane;
      const stage = document.getElementById("stage").getBoundingClientRect();
      const boxes = [...document.querySelectorAll("#stage > *")]
        .filter((box) => box.id !== "graph" && box.id !== "tooltip" && box.getClientRects().length > 0)
        .map((box) => ({ id: box.id, rect: box.getBoundingClientRect() }));
      const under = [];
      graph.forEachNode((node) => {
        const display = renderer.getNodeDisplayData(node);
        const centre = renderer.framedGraphToViewport(display);
        const [x, y, radius] = [stage.left + centre.x, stage.top + centre.y, display.size];
        for (const { id, rect } of boxes)
          if (x + radius > rect.left && x - radius < rect.right && y + radius > rect.top && y - radius < rect.bottom)
            under.push(`${idOf(node)} under #${id}`);
      });
      return { boxes: boxes.map((box) => box.id), under };
    });
  const sizes = [
    { width: 1200, height: 760 },
    { width: 1280, height: 800 },
    { width: 1366, height: 768 },
    { width: 390, height: 800 },
  ];
  for (const size of sizes) {
    await tab.setViewport(size);
    await openView(tab, page);
    // The first frame is drawn as the page opens, with the camera where fitting put it.
    const first = await covered();
    assert.ok(first.boxes.includes("layout"), `${size.width}×${size.height}: the layout box shows`);
    assert.deepEqual(first.under, [], `${size.width}×${size.height}`);
  }
  // The phone's panel, opened, leaves the stage less room.
  await tab.click("#panel-toggle");
  await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.deepEqual((await covered()).under, [], "390×800 with the panel open");
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("Continue layout on a page laid out by the command reads the edges it held back, then lays out by them", async () => {
  // More edges than the page draws by default, so that it opens with none of them in its graph.
  const count = 2500;
  const lines = ['<graphml xmlns="http://graphml.graphdrawing.org/xmlns">', '<graph edgedefault="undirected">'];
  for (let index = 0; index < count; index++) lines.push(`<node id="n${index}"/>`);
  for (let step = 1; step <= 41; step++)
    for (let index = 0; index < count; index++) lines.push(`<edge source="n${index}" target="n${(index + step * step) % count}"/>`);
  lines.push("</graph>", "</graphml>");
  const input = join(work, "many-edges.graphml");
  const page = join(work, "many-edges.html");
  await writeFile(input, lines.join("\n"));
  await apply(input, "--measure", "degree", "-o", page);

  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page);
  await tab.waitForSelector("#layout:not([hidden])");
  assert.equal(await tab.evaluate(() => window.grivane.edgesLoaded()), false);
  const place = () => tab.evaluate(() => window.grivane.graph.getNodeAttributes(window.grivane.nodeOf("n0")));
  const start = await place();

  await tab.click("#layout-stop");
  await tab.waitForFunction(() => document.getElementById("layout-progress").value > 0, { timeout: 60000 });
  assert.equal(await tab.evaluate(() => window.grivane.graph.size), 41 * count);
  await tab.click("#layout-stop");
  await tab.waitForFunction(() => window.grivane.layoutDone());
  const moved = await place();
  assert.ok(Math.hypot(moved.x - start.x, moved.y - start.y) > 1e-3, `n0 at ${moved.x}, ${moved.y}`);
  // The edges were read for the layout, not shown: the button still offers them.
  assert.match(await tab.$eval("#edges-toggle", (button) => button.textContent), /^Show 102,500 edges$/);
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

test("a graph too large for Graphviz opens laid out by the command; Continue layout refines it in the page", async () => {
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
  const given = await tab.evaluate(() => Array.from(window.grivane.data.positions));
  assert.equal(given.length, 2 * count);
  const place = () => tab.evaluate(() => window.grivane.graph.getNodeAttributes(window.grivane.nodeOf("n0")));
  const start = await place();
  assert.deepEqual([start.x, start.y], given.slice(0, 2));
  // Nothing runs until asked.
  await tab.waitForSelector("#layout:not([hidden])");
  assert.equal(await tab.evaluate(() => window.grivane.layoutDone()), true);
  assert.match(await tab.$eval("#layout-stop", (button) => button.textContent), /Continue/);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepEqual(await place(), start);

  await tab.click("#layout-stop");
  await tab.waitForFunction(() => document.getElementById("layout-progress").value > 0);
  await tab.click("#layout-stop");
  await tab.waitForFunction(() => window.grivane.layoutDone());
  assert.match(await tab.$eval("#layout-stop", (button) => button.textContent), /Continue/);
  const moved = await place();
  assert.ok(Number.isFinite(moved.x) && Number.isFinite(moved.y));
  assert.ok(Math.hypot(moved.x - start.x, moved.y - start.y) > 1e-3, `n0 at ${moved.x}, ${moved.y}`);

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

// A GraphML path of `count` nodes whose nodes take the scores 0, 1 and 2 in turn: each node's
// neighbours have the other two.
async function scoredPath(count, name) {
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">',
    '<key id="s" for="node" attr.name="score" attr.type="int"/>',
    '<graph edgedefault="undirected">',
  ];
  for (let index = 0; index < count; index++) lines.push(`<node id="n${index}"><data key="s">${index % 3}</data></node>`);
  for (let index = 1; index < count; index++) lines.push(`<edge source="n${index - 1}" target="n${index}"/>`);
  lines.push("</graph>", "</graphml>");
  const input = join(work, name);
  await writeFile(input, lines.join("\n"));
  return input;
}

test("on a graph of 60,000 nodes, legend rows and a selected node's neighbours stand out as on a small one", async () => {
  const count = 60000;
  const input = await scoredPath(count, "path.graphml");
  const page = join(work, "path.html");
  await apply(input, "--param", "metric=score", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page, 120000);
  await tab.evaluate(() => window.grivane.stopLayout());
  const shows = (ids) =>
    tab.evaluate((ids) => {
      const { graph, renderer, nodeOf } = window.grivane;
      return ids.map((id) => {
        const display = renderer.getNodeDisplayData(nodeOf(id));
        return display.hidden ? "hidden" : display.color === graph.getNodeAttribute(nodeOf(id), "color") ? "own" : "dimmed";
      });
    }, ids);
  const ids = ["n0", "n1", "n2", "n3", "n30000", "n30001", "n59997"];
  await tab.evaluate(() => window.grivane.toggleGroup("node", 0));
  assert.deepEqual(await shows(ids), ["own", "dimmed", "dimmed", "own", "own", "dimmed", "own"]);
  await tab.click("#legend-hide");
  assert.deepEqual(await shows(ids), ["own", "hidden", "hidden", "own", "own", "hidden", "own"]);
  await tab.click("#legend-hide");
  await tab.evaluate(() => window.grivane.toggleGroup("node", 0));
  assert.deepEqual(await shows(ids), ids.map(() => "own"));
  // A node found by search keeps itself and its two neighbours in their colours.
  assert.equal(await tab.evaluate(() => window.grivane.findNode("n30000")), "n30000");
  assert.deepEqual(await shows(["n29999", "n30000", "n30001", "n30002", "n0"]), ["own", "own", "own", "dimmed", "dimmed"]);
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

// The node the pointer enters at the centre of the node `id`: whether that centre is within it
// (give or take a pixel of the picking layer, which has half the screen's resolution), and whether
// the frame hid it; null if none.
async function nodeEnteredAt(tab, id) {
  await tab.evaluate(() => {
    if (window.entered === undefined) window.grivane.renderer.on("enterNode", ({ node }) => (window.entered = node));
  });
  await tab.mouse.move(2, 2);
  await tab.evaluate(() => (window.entered = null));
  const spot = await tab.evaluate((id) => {
    const { renderer, nodeOf } = window.grivane;
    return renderer.framedGraphToViewport(renderer.getNodeDisplayData(nodeOf(id)));
  }, id);
  await tab.mouse.move(spot.x, spot.y);
  return tab.evaluate((spot) => {
    const { renderer } = window.grivane;
    if (window.entered === null) return null;
    const display = renderer.getNodeDisplayData(window.entered);
    const point = renderer.framedGraphToViewport(display);
    const reach = renderer.scaleSize(display.size) + 2;
    return { within: Math.hypot(point.x - spot.x, point.y - spot.y) <= reach, hidden: display.hidden };
  }, spot);
}

test("on a graph of 60,000 nodes the pointer finds a node the last frame drew, never one it hid", async () => {
  // Sized by score, the nodes scoring 2 are large enough to point at.
  const input = await scoredPath(60000, "sized-path.graphml");
  const page = join(work, "sized-path.html");
  await apply(input, "--param", "metric=score", "--size", "score", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page, 120000);
  const row = (index) => `.legend-row[data-index="${index}"]`;
  const frames = [
    { what: "as opened", click: [], at: "n2", hidden: false },
    { what: "the row of 2 shown", click: [row(2)], at: "n5", hidden: false },
    { what: "the row of 0 alone, the others hidden", click: [row(0), "#legend-hide"], at: "n8", hidden: true },
    { what: "all shown again", click: ["#legend-all"], at: "n11", hidden: false },
  ];
  for (const { what, click, at, hidden } of frames) {
    for (const selector of click) await tab.click(selector);
    const found = await nodeEnteredAt(tab, at);
    if (hidden) assert.ok(found === null || (found.within && !found.hidden), `${what}: ${JSON.stringify(found)}`);
    else assert.deepEqual(found, { within: true, hidden: false }, what);
  }
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("on a graph of 200,001 nodes a legend click dims or hides a node's row on the screen, and shows it again", async () => {
  const input = await scoredPath(200001, "filtered-path.graphml");
  const page = join(work, "filtered-path.html");
  await apply(input, "--param", "metric=score", "--size", "score", "-o", page);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  await openView(tab, page, 180000);
  await tab.evaluate(() => window.grivane.stopLayout());
  // The camera so close to n5, which scores 2, that its disc covers the middle of the stage.
  const { centre, own } = await tab.evaluate(async () => {
    const { renderer, nodeOf, graph } = window.grivane;
    const display = renderer.getNodeDisplayData(nodeOf("n5"));
    renderer.getCamera().setState({ x: display.x, y: display.y, ratio: 1e-5 });
    return { centre: renderer.framedGraphToViewport(display), own: graph.getNodeAttribute(nodeOf("n5"), "color") };
  });
  const drawn = async () => {
    const png = await tab.evaluate(async () => {
      await new Promise((resolve) => setTimeout(resolve, 300));
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return window.grivane.snapshot();
    });
    const [pixel] = await pixelsOf(tab, Buffer.from(png.split(",")[1], "base64"), [centre]);
    return pixel;
  };
  const row = (index) => `.legend-row[data-index="${index}"]`;
  // The light background's colours.
  const shade = { dimmed: "#e4e6ea", background: "#ffffff" };
  const cases = [
    { what: "as opened", click: [], colour: own },
    { what: "the row of 0 alone", click: [row(0)], colour: "dimmed" },
    { what: "the others hidden", click: ["#legend-hide"], colour: "background" },
    { what: "the row of 2 alone", click: [row(2)], colour: own },
    { what: "all shown again", click: ["#legend-all", "#legend-hide"], colour: own },
  ];
  for (const { what, click, colour } of cases) {
    for (const selector of click) await tab.click(selector);
    assertColourNear(await drawn(), shade[colour] ?? colour, what);
  }
  assert.deepEqual(attempts, [], "network requests");
  assert.deepEqual(errors, [], "console errors");
  await tab.close();
});

test("on a high-density screen a small graph is drawn at the screen's density, one of 100,001 nodes at one pixel per CSS pixel", async () => {
  const large = join(work, "dense-path.html");
  await apply(await scoredPath(100001, "dense-path.graphml"), "--param", "metric=score", "--size", "score", "-o", large);
  const small = join(work, "dense-karate.html");
  await apply(join(examples, "karate.graphml"), "--measure", "degree", "-o", small);
  const cases = [
    { page: small, pixels: 2, at: "1" },
    { page: large, pixels: 1, at: "n2" },
  ];
  for (const { page, pixels, at } of cases) {
    const { page: tab, errors } = await offlinePage(chromium.browser);
    await tab.setViewport({ width: 1280, height: 800, deviceScaleFactor: 2 });
    await openView(tab, page, 120000);
    const layers = await tab.$$eval("#graph canvas:not(.sigma-picture)", (canvases) =>
      canvases.map((canvas) => canvas.width / canvas.getBoundingClientRect().width),
    );
    assert.deepEqual(new Set(layers), new Set([pixels]), `${page}: pixels per CSS pixel of each layer`);
    // The node under the pointer is still found where it is drawn.
    assert.deepEqual(await nodeEnteredAt(tab, at), { within: true, hidden: false }, page);
    assert.deepEqual(errors, [], "console errors");
    await tab.close();
  }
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
  assert.match(await tab.$eval("#tooltip .name", (box) => box.textContent), new RegExp(`^${three[0].id}$`));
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
  const displayed = (id) => tab.evaluate((id) => window.grivane.renderer.getNodeDisplayData(window.grivane.nodeOf(id)).color, id);
  const own = (id) => tab.evaluate((id) => window.grivane.graph.getNodeAttribute(window.grivane.nodeOf(id), "color"), id);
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

test("without WebGL the page shows the summary, the legend and why the graph is not drawn; a lost context is reported", async () => {
  const page = join(work, "les-nowebgl.html");
  const legendFile = join(work, "les-nowebgl.csv");
  await apply(join(examples, "lesmiserables.graphml"), "--measure", "degree", "-o", page, "--legend", legendFile);
  const legend = await readLegend(legendFile);
  const { page: tab, attempts, errors } = await offlinePage(chromium.browser);
  // A browser that offers no WebGL.
  await tab.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
  });
  await tab.goto(`file://${page}`, { waitUntil: "load" });
  await tab.waitForSelector("#message:not([hidden])");
  assert.match(await tab.$eval("#message", (box) => box.textContent), /cannot be drawn here: this view draws with WebGL/);
  assert.equal(await tab.$eval("#summary", (box) => box.textContent), "77 nodes, 254 edges (undirected), coloured by degree");
  const rows = await tab.$$eval(".legend-row", (buttons) => buttons.map((row) => [row.querySelector(".value").textContent, Number(row.querySelector(".count").textContent)]));
  assert.deepEqual(rows, legend.map((row) => [row.value, row.count]));
  assert.deepEqual(await tab.$$eval("#search, #actions", (parts) => parts.map((part) => part.hidden)), [true, true]);
  assert.equal(await tab.evaluate(() => window.grivane), undefined);
  // Beside the panel, a still picture of the graph in the legend's colours.
  assert.match(await tab.$eval("#message", (box) => box.textContent), /Below is a still picture of it/);
  const colours = await tab.$eval("#still-picture", (canvas) => {
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    const seen = new Set();
    for (let at = 0; at < data.length; at += 4) seen.add(`#${[0, 1, 2].map((k) => data[at + k].toString(16).padStart(2, "0")).join("")}`);
    return [...seen];
  });
  const drawn = legend.filter((row) => colours.includes(row.color));
  assert.equal(drawn.length, legend.length, `legend colours drawn: ${drawn.map((row) => row.value)}`);
  // The message says the picture is below it: it must not cover the picture, which keeps most of the stage.
  const [message, picture, stage] = await tab.evaluate(() =>
    ["message", "still-picture", "stage"].map((id) => {
      const { left, right, top, bottom } = document.getElementById(id).getBoundingClientRect();
      return { left, right, top, bottom };
    }),
  );
  const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
  assert.ok(apart(message, picture), `message ${JSON.stringify(message)} over picture ${JSON.stringify(picture)}`);
  assert.ok(picture.bottom - picture.top > (stage.bottom - stage.top) / 2, `picture ${JSON.stringify(picture)} in stage ${JSON.stringify(stage)}`);
  assert.deepEqual(errors.filter((error) => !/cannot be drawn here/.test(error)), [], "console errors");
  await tab.close();

  // WebGL taken back while the graph is shown.
  const { page: second, errors: later } = await offlinePage(chromium.browser);
  await openView(second, page);
  await second.evaluate(() => {
    const canvas = window.grivane.renderer.getCanvases().nodes;
    const context = canvas.getContext("webgl2") || canvas.getContext("webgl");
    context.getExtension("WEBGL_lose_context").loseContext();
  });
  await second.waitForSelector("#message:not([hidden])");
  assert.match(await second.$eval("#message", (box) => box.textContent), /took back the graphics context.*Reloading the page draws it again/);
  assert.ok(later.some((error) => /took back the graphics context/.test(error)), JSON.stringify(later));
  assert.deepEqual(attempts, [], "network requests");
  await second.close();
});

test("without WebGL the still picture labels the largest nodes as the live view does, no label over another", async () => {
  const page = join(work, "les-still-labels.html");
  await apply(join(examples, "lesmiserables.graphml"), "--measure", "degree", "--size", "degree", "-o", page);
  // The labels the live view shows, the largest node's among them.
  const { page: live } = await offlinePage(chromium.browser);
  await openView(live, page);
  const { shown, labels, largest } = await live.evaluate(() => {
    const { graph, renderer } = window.grivane;
    const labelOf = (node) => graph.getNodeAttribute(node, "label");
    const nodes = graph.nodes().sort((a, b) => graph.getNodeAttribute(b, "size") - graph.getNodeAttribute(a, "size"));
    return { shown: [...renderer.getNodeDisplayedLabels()].map(labelOf), labels: nodes.map(labelOf), largest: labelOf(nodes[0]) };
  });
  await live.close();
  assert.ok(shown.includes(largest), `the live view labels ${largest}`);

  // Without WebGL: every text the still picture's canvas writes, with its box as drawn.
  const { page: tab, errors } = await offlinePage(chromium.browser);
  await tab.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
    window.written = [];
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text, x, y, ...rest) {
      const size = parseFloat(this.font);
      window.written.push({ text, left: x, right: x + this.measureText(text).width, top: y - size, bottom: y + size / 4 });
      return fillText.call(this, text, x, y, ...rest);
    };
  });
  await tab.goto(`file://${page}`, { waitUntil: "load" });
  await tab.waitForSelector("#still-picture");
  const { written, stage } = await tab.evaluate(() => {
    const { width, height } = document.getElementById("graph").getBoundingClientRect();
    return { written: window.written, stage: { width, height } };
  });
  const texts = written.map((label) => label.text);
  assert.ok(texts.includes(largest), `the still picture labels ${largest}: ${texts}`);
  for (const text of texts) assert.ok(labels.includes(text), `${text} is a node's label`);
  for (const label of written) {
    assert.ok(label.left >= 0 && label.top >= 0 && label.right <= stage.width && label.bottom <= stage.height, `${label.text} within the picture`);
    for (const other of written) {
      if (other === label) continue;
      const apart = label.right <= other.left || other.right <= label.left || label.bottom <= other.top || other.bottom <= label.top;
      assert.ok(apart, `${label.text} over ${other.text}`);
    }
  }
  assert.deepEqual(errors.filter((error) => !/cannot be drawn here/.test(error)), [], "console errors");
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
