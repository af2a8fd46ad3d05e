// A screenshot of the interactive view as it opens, for the README: opens an HTML view written
// by the command in headless Chromium with the network shut, waits until the graph and its edges
// are drawn, and saves the window as PNG.
//
//   node scripts/view_screenshot.mjs VIEW.html OUTPUT.png [WIDTH] [HEIGHT]
import { launchChromium, offlinePage } from "../tests/browser/chromium.mjs";

const [view, output, width = "1200", height = "760"] = process.argv.slice(2);
if (!view || !output) {
  console.error("usage: node scripts/view_screenshot.mjs VIEW.html OUTPUT.png [WIDTH] [HEIGHT]");
  process.exit(2);
}
const chromium = await launchChromium({ width: Number(width), height: Number(height) });
try {
  const { page, attempts, errors } = await offlinePage(chromium.browser);
  await page.goto(new URL(view, `file://${process.cwd()}/`).href, { waitUntil: "load", timeout: 120000 });
  await page.waitForFunction(() => window.grivane && window.grivane.ready, { timeout: 120000 });
  await page.waitForFunction(() => window.grivane.edgesLoaded(), { timeout: 120000, polling: 100 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.screenshot({ path: output });
  if (attempts.length > 0 || errors.length > 0) {
    console.error("the page reached for the network or logged errors:", attempts, errors);
    process.exitCode = 1;
  }
} finally {
  await chromium.close();
}
