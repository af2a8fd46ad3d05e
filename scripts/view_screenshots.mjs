// Draws the README's pictures of the interactive view: the karate club coloured by degree, and a
// 10,000-node graph of 24 communities coloured by community with one community highlighted.
// Each page is written by grivane and photographed in headless Chromium, offline.
//
//   node scripts/view_screenshots.mjs GRIVANE OUTPUT_DIRECTORY
import { execFile } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { launchChromium, offlinePage, openView } from "../tests/browser/chromium.mjs";

const run = promisify(execFile);
const [grivane, output] = process.argv.slice(2);
if (!grivane || !output) {
  console.error("usage: node scripts/view_screenshots.mjs GRIVANE OUTPUT_DIRECTORY");
  process.exit(2);
}

// Communities of uneven sizes, densely linked inside and thinly between; a fixed generator
// keeps the picture the same from run to run.
function communityGraph(nodes, communities) {
  let state = 12345;
  const random = () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state / 4294967296;
  };
  const community = [];
  for (let index = 0; index < nodes; index++) community.push(Math.floor(Math.pow(random(), 1.6) * communities));
  const members = Array.from({ length: communities }, () => []);
  community.forEach((group, index) => members[group].push(index));
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">',
    '<key id="c" for="node" attr.name="community" attr.type="int"/>',
    '<graph edgedefault="undirected">',
  ];
  community.forEach((group, index) => lines.push(`<node id="n${index}"><data key="c">${group}</data></node>`));
  community.forEach((group, index) => {
    const own = members[group];
    for (let link = 0; link < 2; link++) lines.push(`<edge source="n${index}" target="n${own[Math.floor(random() * own.length)]}"/>`);
    if (random() < 0.15) lines.push(`<edge source="n${index}" target="n${Math.floor(random() * nodes)}"/>`);
  });
  lines.push("</graph>", "</graphml>");
  return lines.join("\n");
}

const work = await mkdtemp(join(tmpdir(), "grivane-screenshots-"));
const chromium = await launchChromium({ width: 1280, height: 760 });
try {
  const karate = join(work, "karate.html");
  await run(grivane, ["apply", "Tintspread", "--measure", "degree", "--seed", "7", "-o", karate]);
  const { page, attempts, errors } = await offlinePage(chromium.browser);
  await openView(page, karate);
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.screenshot({ path: join(output, "view-karate.png") });

  const input = join(work, "communities.graphml");
  const communities = join(work, "communities.html");
  await writeFile(input, communityGraph(10000, 24));
  await run(grivane, ["apply", "Tintspread", input, "--param", "metric=community", "--seed", "3", "-o", communities]);
  await openView(page, communities);
  await page.waitForFunction(() => window.grivane.layoutDone(), { timeout: 240000, polling: 500 });
  await new Promise((resolve) => setTimeout(resolve, 800));
  await page.click(".legend-row[data-index='4']");
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.screenshot({ path: join(output, "view-communities.png") });

  if (attempts.length > 0 || errors.length > 0) {
    console.error("the pages reached for the network or logged errors:", attempts, errors);
    process.exitCode = 1;
  }
} finally {
  await chromium.close();
  await rm(work, { recursive: true, force: true });
}
