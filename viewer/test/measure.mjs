// How long the page takes to read, parse, draw and check the example table (2,992 lines, 2.7 MB)
// in headless Chromium, with an EN 1998-1 target chosen before the table is picked: a fresh page
// for each of several loads, so that every figure includes a cold start, then the median. A figure to look at, not a test: machines differ too much for a
// bound to mean anything.
//
//   node test/measure.mjs [LOADS]     default 7
import { join } from 'node:path';
import { fixtures, launch, openPage, pickFile } from './harness.mjs';

const loads = Number(process.argv[2] || 7);
const browser = await launch();
const runs = [];
try {
  for (let i = 0; i < loads; i++) {
    const { page } = await openPage(browser);
    await page.select('#target-source', 'ec8');
    await pickFile(page, join(fixtures, 'example-spectra.csv'));
    runs.push(await page.evaluate(() => window.spectraViewer.state.timing));
    await page.close();
  }
} finally {
  await browser.close();
}
const median = (key) => {
  const xs = runs.map((r) => r[key]).sort((a, b) => a - b);
  return xs[Math.floor(xs.length / 2)];
};
const range = (key) => {
  const xs = runs.map((r) => r[key]);
  return `${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)}`;
};
for (const [key, what] of [
  ['readMs', 'read the file'],
  ['parseMs', 'parse'],
  ['drawMs', 'draw the seven panels and check the suite'],
  ['onScreenMs', 'from picking the table to the first frame showing the check'],
]) {
  console.log(`${what}: median ${median(key).toFixed(0)} ms (${range(key)} ms over ${loads} loads)`);
}
