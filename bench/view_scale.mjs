// How the interactive view copes with a large graph: writes a GraphML graph of NODES nodes and
// EDGES edges (make_large_graph.py), colours it into an HTML view, opens the view in headless
// Chromium with the network shut, and reports the file sizes, the time until the page has drawn
// the graph and answers input, the frame rate while panning and zooming, where each frame's time
// goes, how soon after the camera stops the graph is drawn properly again, and how long a click on
// a legend row takes to show its group. The layout's time in the command is the view's writing
// time less that of the coloured GraphML, which the same reading and run precede; beside the
// figures stand those of the page that laid graphs out itself.
//
//   node bench/view_scale.mjs GRIVANE [NODES] [EDGES] [--positions] [--open-only]
//
// NODES and EDGES default to 100000 and 500000. --positions writes positions into the page's data
// where the command gave none, as a finished layout would, so that the page opens on them and lays
// nothing out; --open-only leaves out panning and zooming.
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { launchChromium, offlinePage } from "../tests/browser/chromium.mjs";

const run = promisify(execFile);

// The page that laid large graphs out itself, measured the same way: page size, first frame, and
// how long its layout took (at 1e6 nodes it had not finished).
const inPageLayout = {
  5000: { htmlBytes: 389e3, openToInteractiveSeconds: 0.6, layoutSeconds: 97, layoutIn: "page" },
  100000: { htmlBytes: 4.4e6, openToInteractiveSeconds: 1.0, layoutSeconds: 217, layoutIn: "page" },
  1000000: { htmlBytes: 47.6e6, openToInteractiveSeconds: 8.0, layoutSeconds: "1 of 150 iterations after 180 s", layoutIn: "page" },
};
// This page at a million nodes before its frames there left out the picking pass and kept one
// pixel per CSS pixel, measured the same way: opening and a legend click, over several runs.
const previousPage = {
  1000000: { openToInteractiveSeconds: "9.8 to 10.5", legendClickMs: "2900 to 3800" },
};
// This page at a million nodes while a legend click reduced every node again and the label grid
// was sorted before the first frame, over four runs taken in turn with the present page's on a
// loaded machine (pinned to two cores): the present page's were 9.4 to 12.0 s and 1150 to
// 1550 ms.
const reducingPage = {
  1000000: { openToInteractiveSeconds: "9.7 to 12.3", legendClickMs: "2045 to 2245" },
};
// This page before its numeric arrays came packed (above 50,000 nodes), over five runs taken in
// turn with the present page's on a loaded machine (pinned to two cores, the same written pages
// opened each time; medians in brackets). The present page's were: at 1e4, 1.97 to 2.81 s (2.53),
// first frame 1.76 s, clicks 346 to 522 ms (419); at 1e5, 8.7 MB, 1.95 to 2.48 s (2.14), first
// frame 1.55 s, clicks 238 to 399 ms (276); at 1e6, 84.9 MB, 8.58 to 10.56 s (10.01), first frame
// 8.16 s, clicks 990 to 1761 ms (1535), while points of under three pixels were filled whole, which
// showed no steady gain in a frame's time and was dropped.
const unpackedPage = {
  10000: { htmlBytes: 1163199, openToInteractiveSeconds: "1.94 to 3.03 (2.34)", firstFrameSeconds: 1.55, legendClickMs: "394 to 716 (496)" },
  100000: { htmlBytes: 9228462, openToInteractiveSeconds: "2.10 to 3.34 (2.56)", firstFrameSeconds: 1.99, legendClickMs: "227 to 336 (294)" },
  1000000: { htmlBytes: 100355969, openToInteractiveSeconds: "10.84 to 13.31 (11.78)", firstFrameSeconds: 10.1, legendClickMs: "1092 to 1821 (1308)" },
};
const here = dirname(fileURLToPath(import.meta.url));
const flags = process.argv.slice(2).filter((argument) => argument.startsWith("--"));
const [grivane, nodes = "100000", edges = String(5 * Number(nodes))] = process.argv
  .slice(2)
  .filter((argument) => !argument.startsWith("--"));
const givePositions = flags.includes("--positions");
const openOnly = flags.includes("--open-only");
if (!grivane || flags.some((flag) => flag !== "--positions" && flag !== "--open-only")) {
  console.error("usage: node bench/view_scale.mjs GRIVANE [NODES] [EDGES] [--positions] [--open-only]");
  process.exit(2);
}

// Where a frame's time goes, from the trace: milliseconds per drawn frame that the page's main
// thread was busy, and of that, waiting to copy WebGL layers back for the software compositor
// (ReadPixels); that the GPU process's main thread was busy (SwiftShader's WebGL); and that the
// display compositor spent drawing frames.
function frameBreakdown(events) {
  const threads = new Map();
  for (const event of events) if (event.name === "thread_name") threads.set(`${event.pid}:${event.tid}`, event.args.name);
  const drawn = events.filter((event) => event.name === "DrawFrame");
  const pagePid = drawn.length > 0 ? drawn[0].pid : null;
  const busy = { pageMainThread: 0, readPixels: 0, gpuMainThread: 0, compositorDraw: 0 };
  for (const event of events) {
    if (event.ph !== "X" || !event.dur) continue;
    const thread = threads.get(`${event.pid}:${event.tid}`);
    const ms = event.dur / 1000;
    if (event.name === "ThreadControllerImpl::RunTask") {
      if (thread === "CrRendererMain" && event.pid === pagePid) busy.pageMainThread += ms;
      else if (thread === "CrGpuMain") busy.gpuMainThread += ms;
    } else if (event.name === "GLES2::ReadPixels" && event.pid === pagePid) busy.readPixels += ms;
    else if (event.name === "DirectRenderer::DrawFrame") busy.compositorDraw += ms;
  }
  const perFrame = {};
  for (const [name, ms] of Object.entries(busy)) perFrame[name] = Number((ms / Math.max(1, drawn.length)).toFixed(1));
  return { frames: drawn.length, msPerFrame: perFrame };
}

// Frames per second while the camera moves: first dragging and wheeling as a user does, then a
// camera animation alone. Counted three ways: the frames Chromium's compositor draws (its
// DrawFrame trace events); the page's new views, each a proper sigma render or its last frame
// moved to where the camera now is ("afterGlide"); and sigma's renders alone.
async function measureMotion(page, trace) {
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.evaluate(() => {
    window.benchRenders = 0;
    window.benchGlides = 0;
    // A render's pixels are on screen once the frame after it has been committed.
    const twoFrames = (then) => requestAnimationFrame(() => requestAnimationFrame(then));
    window.grivane.renderer.on("afterRender", () => {
      window.benchRenders++;
      twoFrames(() => (window.benchDrawnAt = performance.now()));
    });
    window.grivane.renderer.on("afterGlide", () => window.benchGlides++);
  });
  const rates = {};
  for (const kind of ["dragAndWheel", "cameraAnimation"]) {
    await page.evaluate(() => {
      window.benchRenders = 0;
      window.benchGlides = 0;
      window.benchDrawnAt = 0;
    });
    const categories = ["disabled-by-default-devtools.timeline.frame", "toplevel", "gpu", "viz"];
    await page.tracing.start({ path: trace, categories });
    const start = performance.now();
    if (kind === "dragAndWheel") {
      const centre = { x: 500, y: 400 };
      await page.mouse.move(centre.x, centre.y);
      for (let round = 0; round < 4; round++) {
        await page.mouse.down();
        for (let step = 0; step <= 30; step++) {
          const angle = (step / 30) * 2 * Math.PI;
          await page.mouse.move(centre.x + 150 * Math.sin(angle), centre.y + 100 * (1 - Math.cos(angle)));
        }
        await page.mouse.up();
        for (let notch = 0; notch < 10; notch++) await page.mouse.wheel({ deltaY: round % 2 ? 60 : -60 });
      }
    } else {
      await page.evaluate(async () => {
        const camera = window.grivane.renderer.getCamera();
        for (const ratio of [0.4, 1.2, 0.6, 1]) await camera.animate({ ratio, x: 0.3 + ratio / 3 }, { duration: 750 });
      });
    }
    const stopped = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
    const seconds = (performance.now() - start) / 1000;
    await page.tracing.stop();
    // From the end of the motion until the graph has been drawn properly where the camera rests.
    await page.waitForFunction(() => !window.grivane.renderer.gliding, { polling: "raf", timeout: 120000 });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const { renders, glides, drawnAt } = await page.evaluate(() => ({
      renders: window.benchRenders,
      glides: window.benchGlides,
      drawnAt: window.benchDrawnAt,
    }));
    const { frames, msPerFrame } = frameBreakdown(JSON.parse(await readFile(trace, "utf8")).traceEvents);
    const perSecond = (count) => Number((count / seconds).toFixed(1));
    rates[kind] = {
      seconds: Number(seconds.toFixed(2)),
      chromiumFramesPerSecond: perSecond(frames),
      viewsPerSecond: perSecond(renders + glides),
      sigmaRendersPerSecond: perSecond(renders),
      msPerFrame,
      drawnAfterSeconds: Number((Math.max(0, drawnAt - stopped) / 1000).toFixed(2)),
    };
  }
  return rates;
}

// Gives the page positions where the command wrote none: a sunflower spiral, which spreads the
// nodes evenly as a finished layout would.
async function writePositions(html, count) {
  const text = await readFile(html, "utf8");
  const empty = ',\n"positions":null,';
  if (!text.includes(empty)) return;
  const coordinates = new Array(2 * count);
  for (let index = 0; index < count; index++) {
    const angle = index * 2.399963229728653;
    const radius = 10 * Math.sqrt(index + 0.5);
    coordinates[2 * index] = (radius * Math.cos(angle)).toFixed(2);
    coordinates[2 * index + 1] = (radius * Math.sin(angle)).toFixed(2);
  }
  await writeFile(html, text.replace(empty, `,\n"positions":[${coordinates.join(",")}],`));
}

// Milliseconds from a click on the first legend row until the frame that shows its group alone
// has been drawn; the median of three clicks that select and three that clear.
async function legendClick(page) {
  const times = [];
  for (let round = 0; round < 6; round++) {
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
    times.push(
      await page.evaluate(async () => {
        const row = document.querySelector(".legend-row");
        const start = performance.now();
        row.click();
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        return performance.now() - start;
      }),
    );
  }
  times.sort((a, b) => a - b);
  return Number(((times[2] + times[3]) / 2).toFixed(0));
}

const work = await mkdtemp(join(tmpdir(), "grivane-view-bench-"));
const graphml = join(work, "large.graphml");
const html = join(work, "large.html");
const coloured = join(work, "large-coloured.graphml");
try {
  await run("/usr/bin/python3", [join(here, "make_large_graph.py"), nodes, graphml, edges]);
  let started = performance.now();
  await run(grivane, ["apply", "Tintspread", graphml, "--param", "metric=score", "-o", html]);
  const writeSeconds = (performance.now() - started) / 1000;
  if (givePositions) await writePositions(html, Number(nodes));
  started = performance.now();
  await run(grivane, ["apply", "Tintspread", graphml, "--param", "metric=score", "-o", coloured]);
  const graphmlSeconds = (performance.now() - started) / 1000;
  const sizes = {
    input: (await stat(graphml)).size,
    colouredGraphml: (await stat(coloured)).size,
    html: (await stat(html)).size,
  };

  const chromium = await launchChromium({ width: 1366, height: 768 });
  try {
    const { page, attempts, errors } = await offlinePage(chromium.browser);
    started = performance.now();
    await page.goto(`file://${html}`, { waitUntil: "load", timeout: 120000 });
    await page.waitForFunction(() => window.grivane && window.grivane.ready, { timeout: 120000, polling: 50 });
    // Interactive: the graph is drawn and the page answers an evaluation after its next frame.
    // The edges may still be joining the graph in the background then.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const readySeconds = (performance.now() - started) / 1000;
    const firstFrame = await page.evaluate(() => window.grivane.timings.firstFrame);

    // Only the camera moves from here on.
    // Edges join the graph in the background only for the page's own layout.
    await page.waitForFunction(() => window.grivane.edgesLoaded() || window.grivane.data.positions !== null, {
      timeout: 120000,
      polling: 100,
    });
    const edgesInSeconds = (performance.now() - started) / 1000;
    await page.evaluate(() => window.grivane.stopLayout());
    const legendClickMs = await legendClick(page);
    let large = null;
    let baseline = null;
    if (!openOnly) {
      large = await measureMotion(page, join(work, "trace-large.json"));
      // The same on a 77-node page: what the browser itself allows on this machine.
      const small = join(work, "small.html");
      await run(grivane, ["apply", "Tintspread", join(here, "../examples/lesmiserables.graphml"), "--measure", "degree", "-o", small]);
      await page.goto(`file://${small}`, { waitUntil: "load" });
      await page.waitForFunction(() => window.grivane && window.grivane.ready);
      baseline = await measureMotion(page, join(work, "trace-small.json"));
    }
    const report = {
      nodes: Number(nodes),
      edges: Number(edges),
      writeSeconds: Number(writeSeconds.toFixed(2)),
      layoutInCommandSeconds: Number(Math.max(0, writeSeconds - graphmlSeconds).toFixed(2)),
      pageThatLaidOutItself: inPageLayout[Number(nodes)] ?? null,
      previousPage: previousPage[Number(nodes)] ?? null,
      pageThatReducedEveryNode: reducingPage[Number(nodes)] ?? null,
      pageBeforePackedArrays: unpackedPage[Number(nodes)] ?? null,
      bytes: sizes,
      htmlToInputGraphml: Number((sizes.html / sizes.input).toFixed(2)),
      htmlToColouredGraphml: Number((sizes.html / sizes.colouredGraphml).toFixed(2)),
      positionsGiven: givePositions,
      openToInteractiveSeconds: Number(readySeconds.toFixed(2)),
      firstFrameSeconds: Number((firstFrame / 1000).toFixed(2)),
      legendClickMs,
      allEdgesInSeconds: Number(edgesInSeconds.toFixed(2)),
      panZoom: large,
      panZoomOf77Nodes: baseline,
      networkRequests: attempts.length,
      consoleErrors: errors,
    };
    console.log(JSON.stringify(report, null, 2));
    if (attempts.length > 0 || errors.length > 0) process.exitCode = 1;
  } finally {
    await chromium.close();
  }
} finally {
  await rm(work, { recursive: true, force: true });
}
