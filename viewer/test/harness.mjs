// Shared by the browser tests and the screenshot script: Debian's Chromium driven headless by
// puppeteer-core, with the built page opened from disk as a user would open it.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { fixtures, viewerDir } from './harness-paths.mjs';

export { fixtures, viewerDir };
export const pageFile = join(viewerDir, 'spectra.html');
export const chromiumPath = process.env.CHROMIUM_PATH || '/usr/bin/chromium';

// Where screenshots and saved pictures go: $SPECTRA_ARTIFACT_DIR (run_browser_tests.sh sets it
// from its argument), else viewer/test-output/.
export function artifactDir() {
  const dir = resolve(process.env.SPECTRA_ARTIFACT_DIR || join(viewerDir, 'test-output'));
  mkdirSync(dir, { recursive: true });
  return dir;
}

export async function launch() {
  // A profile of its own each time, removed afterwards, so that no run sees another's state.
  const profile = mkdtempSync(join(tmpdir(), 'spectra-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      // Containers often give /dev/shm only a few megabytes, too few for Chromium's renderers.
      '--disable-dev-shm-usage',
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens the page at a desktop size and collects anything it throws, so that a test can say the
// page raised no error.
export async function openPage(browser, { width = 1440, height = 900, scale = 1 } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  // The page must work with no network at all; any request that is not file:// is a fault.
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    if (req.url().startsWith('file:') || req.url().startsWith('blob:') || req.url().startsWith('data:')) {
      req.continue();
    } else {
      errors.push(`network request: ${req.url()}`);
      req.abort();
    }
  });
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  await page.goto(pathToFileURL(pageFile).href, { waitUntil: 'load' });
  return { page, errors };
}

// Picks a file with the page's file input, as a user would, and waits until the page has
// either drawn it or refused it. Returns the page's status: 'shown' or 'refused'.
export async function pickFile(page, path) {
  const before = Number(await page.$eval('body', (b) => b.dataset.loads));
  const input = await page.$('#file');
  await input.uploadFile(path);
  await page.waitForFunction(
    (n) => Number(document.body.dataset.loads) > n,
    { timeout: 20000 },
    before
  );
  return page.$eval('body', (b) => b.dataset.status);
}

// The colour of one canvas pixel of a panel's chart, at an x value of its axis and near the top
// or the middle of the plot: where only the picture shows a fault (a lost band, a missing line),
// a pixel at a computed place says more than a whole screenshot, which changes with fonts and
// Chromium versions. Returns [r, g, b, a].
export async function pixelAt(page, panel, x, where = 'top') {
  return page.evaluate(
    (panel, x, where) => {
      const u = window.spectraViewer.state.charts[panel];
      const ratio = u.ctx.canvas.width / u.width;
      const px = Math.round(u.valToPos(x, 'x', true));
      const py = Math.round(where === 'top' ? u.bbox.top + 3 * ratio : u.bbox.top + u.bbox.height / 2);
      return [...u.ctx.getImageData(px, py, 1, 1).data];
    },
    panel,
    x,
    where
  );
}

// The band's translucent orange as the chart's canvas holds it (the canvas itself is clear, the
// page's white shows through): rgb near (255, 170, 0) with some opacity.
export function isBand([r, g, b, a]) {
  return a > 20 && r > 200 && g > 120 && g < 220 && b < 60;
}
