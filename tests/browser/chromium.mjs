// Starts Debian's Chromium headless and offline through puppeteer-core, for the view's tests and
// its benchmark. Every request that is not for a local file (or data the page made itself) is
// refused and remembered, so that a caller can fail on any attempt to reach the network.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { accessSync, constants } from "node:fs";
import puppeteer from "puppeteer-core";

// The browser: GRIVANE_CHROMIUM when set, else the first chromium on PATH.
export function findChromium() {
  const chosen = process.env.GRIVANE_CHROMIUM;
  if (chosen) return chosen;
  for (const directory of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = join(directory, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // Not here; keep looking.
      }
    }
  }
  throw new Error("no chromium on PATH; install Debian's chromium or set GRIVANE_CHROMIUM");
}

const LOCAL_SCHEMES = ["file:", "data:", "blob:"];

export async function launchChromium({ width = 1280, height = 800 } = {}) {
  const profile = await mkdtemp(join(tmpdir(), "grivane-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-dev-shm-usage",
    // WebGL without a GPU: Chromium's software renderer, which it only offers when asked.
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    `--user-data-dir=${profile}`,
    `--window-size=${width},${height}`,
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    defaultViewport: { width, height },
    // The test times itself out; the default would kill a slow software-rendered start.
    protocolTimeout: 300000,
  });
  const close = async () => {
    await browser.close();
    await rm(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page that refuses every non-local request and records console errors and page errors.
export async function offlinePage(browser) {
  const page = await browser.newPage();
  const attempts = [];
  const errors = [];
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    const url = request.url();
    if (LOCAL_SCHEMES.some((scheme) => url.startsWith(scheme))) request.continue();
    else {
      attempts.push(url);
      request.abort("blockedbyclient");
    }
  });
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  return { page, attempts, errors };
}

// Opens a written view and waits until it has drawn its graph.
export async function openView(page, file, timeout = 60000) {
  await page.goto(`file://${file}`, { waitUntil: "load", timeout });
  await page.waitForFunction(() => window.grivane && window.grivane.ready, { timeout });
}
