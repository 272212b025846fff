// Takes the README's picture of the viewer: the example table at a desktop window size checked
// against an EN 1998-1 spectrum, periods on a log axis (where the short periods, with the
// largest accelerations, get room), and the readout filled in at 1 s.
//
//   node test/screenshot.mjs [OUT.png]     default docs/viewer.png at the top of the project
import { join, resolve } from 'node:path';
import { fixtures, launch, openPage, pickFile, viewerDir } from './harness.mjs';

const out = resolve(process.argv[2] || join(viewerDir, '..', 'docs', 'viewer.png'));
const browser = await launch();
try {
  const { page, errors } = await openPage(browser, { width: 1440, height: 900 });
  await page.select('#target-source', 'ec8');
  if ((await pickFile(page, join(fixtures, 'example-spectra.csv'))) !== 'shown') {
    throw new Error('the example table was not shown');
  }
  await page.select('#axes', 'logx');
  // The cursor at 1 s, high in the Acc panel where no line is near enough to be picked out.
  const left = await page.evaluate(() => window.spectraViewer.state.charts.Acc.valToPos(1, 'x'));
  const box = await (await page.$('.panel[data-quantity="Acc"] .u-over')).boundingBox();
  await page.mouse.move(box.x + left, box.y + 8);
  await page.screenshot({ path: out });
  if (errors.length) throw new Error(`the page reported errors: ${errors.join('; ')}`);
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
}
