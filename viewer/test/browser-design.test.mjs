// The design check in the built page, in headless Chromium: targets from a file and from each
// built-in code, the check's figures against design.js computed here under node, the ratio
// panel and its band, scaling, units, the tripartite plot's diagonals, wave names, the exports
// compared byte for byte with fixtures, and the print view.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { artifactDir, fixtures, isBand, launch, openPage, pickFile, pixelAt } from './harness.mjs';
import { gatherFixtures } from './harness-paths.mjs';

const require = createRequire(import.meta.url);
const table = require('../src/table.js');
const design = require('../src/design.js');
const stats = require('../src/stats.js');
const chart = require('../src/chart.js');
const files = require('../src/files.js');

const fixture = (name) => join(fixtures, name);
const expectedDir = join(fixtures, 'expected');
const manifestPath = join(gatherFixtures, 'three.waves.txt');
const out = artifactDir();
const example = table.parseTable(readFileSync(fixture('example-spectra.csv'), 'latin1')).table;
let browser;

before(async () => {
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
});

async function withPage(t, fn) {
  const { page, errors } = await openPage(browser);
  try {
    await fn(page);
    assert.deepEqual(errors, [], 'the page reported errors');
  } finally {
    await page.close();
  }
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent.trim());
const near = (a, b, tol = 1e-12, what = '') =>
  assert.ok(Math.abs(a - b) <= tol * Math.max(1, Math.abs(b)), `${what}: ${a} != ${b}`);
// The page's way of printing a figure: four significant digits.
const fmt4 = (v) => String(Number(v.toPrecision(4)));

// Sets a form field and tells the page, as typing and leaving the field would.
async function setValue(page, selector, value) {
  await page.$eval(
    selector,
    (e, v) => {
      if (e.type === 'checkbox') e.checked = v;
      else e.value = v;
      e.dispatchEvent(new Event('change', { bubbles: true }));
    },
    value
  );
}

async function pickInto(page, inputId, path, counter) {
  const before = Number(await page.$eval('body', (b, c) => b.dataset[c] || 0, counter));
  await (await page.$(inputId)).uploadFile(path);
  await page.waitForFunction((c, n) => Number(document.body.dataset[c] || 0) > n, { timeout: 20000 }, counter, before);
}

const check = (page) =>
  page.evaluate(() => {
    const c = window.spectraViewer.state.check;
    return { result: c.result, factors: c.factors, target: c.target.values, ratio: c.ratio, uncertain: c.uncertain, suite: c.suite };
  });

// What the check should find, computed here from the table with design.js: PSA with the true
// Acc at its uncertain points, in g, against `targetOf(period)` in g.
function expectedCheck(targetOf, { lo, hi, fraction, waves = null, unit = 'g' }) {
  const k = design.unitFactor('gal', unit);
  const fb = design.psaWithFallback(example.periods, example.values.Acc, example.values.Dis);
  const spectra = fb.spectra.map((w) => w.map((v) => (v === null ? null : v * k)));
  const suite = waves || spectra.map((_, w) => w);
  const target = example.periods.map(targetOf);
  const mean = stats.acrossWaves(suite.map((w) => spectra[w]), example.rows, 'arithmetic').centre;
  return {
    result: design.bandCheck(example.periods, mean, target, { lo, hi, fraction }),
    factors: design.waveFactors(example.periods, spectra, target, { lo, hi }),
    target,
    mean,
  };
}

test('EN 1998-1: the check, the ratio panel and the factors agree with design.js', async (t) => {
  await withPage(t, async (page) => {
    await page.select('#target-source', 'ec8');
    assert.equal(await pickFile(page, fixture('example-spectra.csv')), 'shown');
    const timing = await page.evaluate(() => window.spectraViewer.state.timing);
    assert.equal(timing.checked, true);
    t.diagnostic(`from picking the example table to the first frame with the check: ${timing.onScreenMs.toFixed(0)} ms`);

    const params = { type: 1, ground: 'B', ag: 0.25, damping: 0.05 };
    const want = expectedCheck((p) => design.ec8(p, params), { lo: 0.2, hi: 2, fraction: 0.9 });
    const got = await check(page);
    near(got.result.minRatio, want.result.minRatio, 1e-12, 'least ratio');
    assert.equal(got.result.atPeriod, want.result.atPeriod);
    assert.equal(got.result.pass, want.result.pass);
    near(got.result.scale, want.result.scale, 1e-12, 'suite factor');
    got.target.forEach((v, i) => (v === null ? assert.equal(want.target[i], null) : near(v, want.target[i], 1e-12, `target ${i}`)));
    const r = want.result;
    assert.equal(
      await text(page, '#check-result'),
      `${r.pass ? 'Passes' : 'Fails'}: over 0.2–2 s the suite mean of PSA (33 waves) is at least ` +
        `${fmt4(r.minRatio)} × the target, at ${r.atPeriod.toFixed(3)} s (required 0.9). Suite factor ` +
        `${fmt4(r.scale)}: the smallest common factor with which the suite passes.`
    );
    assert.equal(await page.$eval('#check-result', (e) => e.dataset.pass), String(r.pass));
    // Each wave's two factors in the readout.
    const shown = await page.$$eval('#waves-body tr', (trs) =>
      trs.map((tr) => [...tr.querySelectorAll('td.factor')].map((td) => td.textContent))
    );
    shown.forEach((f, w) => assert.deepEqual(f, [fmt4(want.factors[w].leastSquares), fmt4(want.factors[w].geometric)], `wave ${w + 1}`));
    // The notes: which quantity, the uncertain points counted, single components, the PGA
    // condition unchecked without a manifest.
    const notes = await text(page, '#check-notes');
    assert.match(notes, /codes and ground-motion models define their targets as 5 %-damped pseudo-acceleration/);
    assert.match(notes, new RegExp(`At ${got.uncertain.all.toLocaleString('en-US')} points of the suite \\(${got.uncertain.inBand} in the band\\)`));
    assert.match(notes, /ASCE 7-16\/22 scale pairs of components by their maximum-direction spectrum/);
    assert.match(notes, /ag·S = 0\.3 g\. The table starts at 0\.05 s: this condition is unchecked/);
    assert.match(notes, /EN 1998-1's spectrum is defined up to 4 s/);

    // The ratio panel: mean / target, period by period, and the fraction's line.
    const ratio = await page.evaluate(() => {
      const u = window.spectraViewer.state.charts.Ratio;
      return { ratio: u.data[1], fraction: u.data[3][0] };
    });
    want.mean.forEach((m, i) => {
      const tv = want.target[i];
      if (tv === null) assert.equal(ratio.ratio[i], null, `ratio at row ${i}`);
      else near(ratio.ratio[i], m / tv, 1e-12, `ratio at row ${i}`);
    });
    assert.equal(ratio.fraction, 0.9);
    // The band, 0.2–2 s, shaded on the ratio panel at the top of the plot, and not beyond it.
    assert.ok(isBand(await pixelAt(page, 'Ratio', 1.3, 'top')), 'shaded at 1.3 s');
    assert.ok(!isBand(await pixelAt(page, 'Ratio', 5.5, 'top')), 'not at 5.5 s');
    assert.ok(isBand(await pixelAt(page, 'PSA', 0.5, 'top')), 'shaded on the PSA panel too');
    await page.screenshot({ path: join(out, 'check-ec8.png'), fullPage: true });

    // Apply the suite factor: the scaled suite passes with its least ratio at the fraction.
    await page.click('#apply');
    const scaled = await page.evaluate(() => window.spectraViewer.state.check.scaledResult);
    near(scaled.minRatio, 0.9, 1e-12, 'scaled least ratio');
    assert.equal(scaled.pass, true);
    assert.match(await text(page, '#check-result'), /Scaled \(suite factor\): least ratio 0\.9 at \d\.\d{3} s, passes\.$/);
    const drawnScaled = await page.evaluate(() => window.spectraViewer.state.charts.Acc.data[1][0]);
    near(drawnScaled, (example.values.Acc[0][0] / 980.665) * r.scale, 1e-12, 'a drawn value scaled');
    await page.click('#unapply');
    const unscaled = await page.evaluate(() => window.spectraViewer.state.charts.Acc.data[1][0]);
    near(unscaled, example.values.Acc[0][0] / 980.665, 1e-12, 'unscaled again');

    // 10 % damping changes eta on the whole spectrum; fraction 1.0 and the ASCE 7-10 band.
    await setValue(page, '#damping', '10');
    await page.select('#band-mode', 'asce710');
    await setValue(page, '#t1', '0.8');
    await page.select('#fraction', '1');
    const want10 = expectedCheck((p) => design.ec8(p, { ...params, damping: 0.1 }), { lo: 0.16, hi: 1.2, fraction: 1 });
    const got10 = await check(page);
    near(got10.result.minRatio, want10.result.minRatio, 1e-12, 'least ratio at 10 %');
    assert.equal(got10.result.atPeriod, want10.result.atPeriod);
    assert.equal(await page.$eval('#band-hi', (e) => e.value), '1.2');
  });
});

test('ASCE 7: the design and MCE_R spectra, and the damping flag', async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    await page.select('#target-source', 'asce7');
    const p = { sds: 1.0, sd1: 0.6, tl: 8 };
    const want = expectedCheck((period) => design.asce7(period, p), { lo: 0.2, hi: 2, fraction: 0.9 });
    let got = await check(page);
    near(got.result.minRatio, want.result.minRatio, 1e-12, 'least ratio');
    assert.equal(got.result.atPeriod, want.result.atPeriod);
    // The corner periods of the table's grid: T0 = 0.12 s, TS = 0.6 s, TL = 8 s.
    for (const [period, value] of [[0.12, 1], [0.6, 1], [1, 0.6], [8, 0.075], [10, 0.048]]) {
      near(got.target[Math.round((period - 0.05) / 0.005)], value, 1e-12, `T=${period}`);
    }
    assert.doesNotMatch(await text(page, '#check-notes'), /needs? the code's modification/);
    await setValue(page, '#asce-mce', true);
    got = await check(page);
    near(got.target[Math.round((1 - 0.05) / 0.005)], 0.9, 1e-12, 'MCE_R at 1 s');
    near(got.result.minRatio, want.result.minRatio / 1.5, 1e-12, 'least ratio against MCE_R');
    await setValue(page, '#damping', '3');
    assert.match(
      await text(page, '#check-notes'),
      /The table damping is 3 %: the ASCE 7 spectrum is for 5 % damping, and other dampings need the code's modification/
    );
    // In m/s²: SDS 9.80665 m/s² is 1 g again.
    await setValue(page, '#asce-mce', false);
    await page.select('#target-unit', 'm/s2');
    await setValue(page, '#asce-sds', '9.80665');
    await setValue(page, '#asce-sd1', String(0.6 * 9.80665));
    got = await check(page);
    near(got.result.minRatio, want.result.minRatio, 1e-12, 'least ratio with SDS in m/s²');
  });
});

test('a target from a file: header lines skipped, decimal commas, log-log interpolation', async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    await page.select('#target-source', 'file');
    assert.match(await text(page, '#check-result'), /^Pick a target file/);
    await pickInto(page, '#target-file', fixture('target.txt'), 'targets');
    const points = files.parseTarget(readFileSync(fixture('target.txt'), 'latin1')).points;
    const want = expectedCheck((p) => design.interpolateLogLog(points, p), { lo: 0.2, hi: 2, fraction: 0.9 });
    const got = await check(page);
    got.target.forEach((v, i) => (v === null ? assert.equal(want.target[i], null, `row ${i}`) : near(v, want.target[i], 1e-12, `row ${i}`)));
    // Given from 0.05 s to 10 s: nothing beyond.
    assert.equal(got.target[example.rows - 1], null);
    near(got.target[Math.round((0.2 - 0.05) / 0.005)], 0.75);
    near(got.result.minRatio, want.result.minRatio, 1e-12, 'least ratio');
    // A target file that is not one: the check says why.
    const bad = join(out, 'bad-target.txt');
    writeFileSync(bad, 'T,Sa\n0.1,1\n0.2,1\nnot a line\n');
    await pickInto(page, '#target-file', bad, 'targets');
    assert.equal(await text(page, '#check-result'), 'bad-target.txt: Line 4 of the target is not a period and a value: "not a line".');
  });
});

test('units: the record unit, the display unit, and every axis labelled', async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    const labels = () =>
      page.evaluate(() => Object.fromEntries(Object.entries(window.spectraViewer.state.charts).map(([k, u]) => [k, u.axes[1].label])));
    assert.deepEqual(await labels(), {
      Acc: 'Acc (g)', Vel: 'Vel (cm/s)', Dis: 'Dis (cm)', PSA: 'PSA (g)', PSV: 'PSV (cm/s)', Tripartite: 'PSV (cm/s)',
    });
    await page.select('#display-unit', 'm/s2');
    assert.deepEqual(await labels(), {
      Acc: 'Acc (m/s²)', Vel: 'Vel (m/s)', Dis: 'Dis (m)', PSA: 'PSA (m/s²)', PSV: 'PSV (m/s)', Tripartite: 'PSV (m/s)',
    });
    const values = () => page.evaluate(() => ['Acc', 'Vel', 'Dis'].map((q) => window.spectraViewer.state.charts[q].data[1][200]));
    let v = await values();
    near(v[0], example.values.Acc[0][200] * 0.01);
    near(v[1], example.values.Vel[0][200] * 0.01);
    near(v[2], example.values.Dis[0][200] * 0.01);
    // The same table read as a record in mm/s²: a tenth of the values.
    await page.select('#record-unit', 'mm/s2');
    v = await values();
    near(v[0], example.values.Acc[0][200] * 0.001);
    near(v[2], example.values.Dis[0][200] * 0.001);
    // A record in g: the page says its table has too few digits.
    await page.select('#record-unit', 'g');
    assert.match(await text(page, '#check-notes'), /The record is in g: the table prints two decimals, so its values carry few digits/);
    assert.deepEqual(
      await page.$$eval('#readout-head th', (ths) => ths.map((th) => th.textContent)),
      ['Wave', 'Accm/s²', 'Velm/s', 'Dism', 'PSAm/s²', 'PSVm/s', 'LS', 'geo']
    );
  });
});

test("the tripartite plot's diagonals: constant Dis and PSA, labelled in the display units", async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    const labels = () => page.evaluate(() => window.spectraViewer.state.tripartiteLabels);
    const scales = () =>
      page.evaluate(() => {
        const u = window.spectraViewer.state.charts.Tripartite;
        return { xMin: u.scales.x.min, xMax: u.scales.x.max, yMin: u.scales.y.min, yMax: u.scales.y.max };
      });
    for (const [unit, dis, acc, toAcc] of [
      ['g', 'cm', 'g', 1 / 980.665],
      ['m/s2', 'm', 'm/s²', 1],
      ['gal', 'cm', 'gal', 1],
    ]) {
      await page.select('#display-unit', unit);
      const box = await scales();
      const want = chart.tripartiteLines(box, 'period', { toDis: 1, toAcc, most: 9 });
      const shown = await labels();
      assert.ok(shown.length >= 4, `${unit}: ${shown.length} labels`);
      for (const l of shown) {
        const family = want[l.family];
        assert.ok(family.some((w) => w.value === l.value), `${unit}: ${l.text} is one of the lines`);
        assert.equal(l.text, `${l.family === 'dis' ? 'Dis' : 'PSA'} ${chart.formatTick(l.value)} ${l.family === 'dis' ? dis : acc}`);
      }
      assert.ok(shown.some((l) => l.family === 'dis') && shown.some((l) => l.family === 'acc'), unit);
      // Each drawn line's ends lie on PSV = 2π·D/T (Dis) or PSV = A·T/2π (PSA) in the chart's
      // own coordinates.
      const ends = await page.evaluate(() => {
        const u = window.spectraViewer.state.charts.Tripartite;
        return window.spectraViewer.state.tripartiteLabels.map((l) => [l.family, l.value, ...[l.from, l.to].map(([x, y]) => [u.posToVal(x - u.bbox.left / devicePixelRatio, 'x'), u.posToVal(y - u.bbox.top / devicePixelRatio, 'y')])]);
      });
      for (const [family, value, ...points] of ends) {
        for (const [x, y] of points) {
          const psv = family === 'dis' ? (2 * Math.PI * value) / x : (value / toAcc) * x / (2 * Math.PI);
          near(y, psv, 0.02, `${unit} ${family} ${value}`);
        }
      }
    }
    await page.select('#display-unit', 'g');
    await page.select('#target-source', 'ec8');
    // The target drawn as PSV = PSA·T/2π, in cm/s.
    const target = await page.evaluate(() => {
      const u = window.spectraViewer.state.charts.Tripartite;
      return u.data[u.data.length - 1][200];
    });
    const period = example.periods[200];
    near(target, (design.ec8(period, { type: 1, ground: 'B', ag: 0.25, damping: 0.05 }) * 980.665 * period) / (2 * Math.PI), 1e-12);
    await (await page.$('.panel[data-panel="Tripartite"]')).screenshot({ path: join(out, 'tripartite.png') });
  });
});

test("wave names from respx_gather's manifest, from a record's titles, else wave N", async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    const manifest = files.parseManifest(readFileSync(manifestPath, 'utf8')).waves;
    await page.select('#record-unit', 'm/s2'); // the manifest sets it back to its own unit
    await page.select('#target-source', 'ec8');
    await pickInto(page, '#names-file', manifestPath, 'names');
    const names = await page.$$eval('#waves-body .name', (s) => s.map((e) => e.textContent));
    for (let w = 0; w < 33; w++) {
      const m = manifest.find((x) => x.wave === w + 1);
      assert.equal(names[w], m ? m.title : `wave ${w + 1}`);
    }
    assert.equal(await page.$eval('#record-unit', (e) => e.value), manifest[0].outputUnit);
    // The suite is the manifest's waves: the other columns of a gathered record are zeros.
    assert.equal(await text(page, '#shown-count'), `${manifest.length} of 33 waves in the suite`);
    const got = await check(page);
    assert.deepEqual(got.suite, manifest.map((m) => m.wave - 1));
    // EN 1998-1's zero-period condition from the manifest's PGAs, in g.
    const pgas = manifest.map((m) => m.pga * design.unitFactor(m.outputUnit, 'g'));
    const mean = pgas.reduce((a, b) => a + b, 0) / pgas.length;
    const pass = mean >= 0.25 * 1.2;
    assert.match(
      await text(page, '#check-notes'),
      new RegExp(`Mean peak ground acceleration of the suite \\(from the manifest\\): ${fmt4(mean).replace('.', '\\.')} g, ${pass ? 'at least' : 'below'} ag·S = 0\\.3 g`)
    );
    if (manifest.length < 3) assert.match(await text(page, '#check-notes'), /at least 3 records/);
    // A record file: only its title line is read.
    await pickInto(page, '#names-file', fixture('record-titles.csv'), 'names');
    const titles = await page.$$eval('#waves-body .name', (s) => s.map((e) => e.textContent));
    assert.deepEqual(titles, Array.from({ length: 33 }, (_, i) => `site${String(i + 1).padStart(2, '0')}_NS`));
    assert.equal(await text(page, '#sum-names'), "record-titles.csv: the record's titles");
    // Anything else: wave N.
    await pickInto(page, '#names-file', fixture('target.txt'), 'names');
    const plain = await page.$$eval('#waves-body .name', (s) => s.map((e) => e.textContent));
    assert.deepEqual(plain, Array.from({ length: 33 }, (_, i) => `wave ${i + 1}`));
  });
});

// Downloads what a click saves, and returns its name and bytes.
async function saved(page, selector) {
  const dir = mkdtempSync(join(tmpdir(), 'spectra-download-'));
  try {
    const cdp = await page.createCDPSession();
    const done = new Promise((resolve) =>
      cdp.on('Browser.downloadProgress', (e) => {
        if (e.state === 'completed' || e.state === 'canceled') resolve(e.state);
      })
    );
    let name = null;
    cdp.on('Browser.downloadWillBegin', (e) => (name = e.suggestedFilename));
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
    await page.click(selector);
    assert.equal(await done, 'completed');
    await cdp.detach();
    return { name, bytes: readFileSync(join(dir, name)) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Compares an export with its fixture; UPDATE_EXPECTED=1 writes the fixture instead (look at
// the difference before committing it).
function sameAsFixture(name, bytes) {
  const path = join(expectedDir, name);
  if (process.env.UPDATE_EXPECTED) writeFileSync(path, bytes);
  assert.ok(Buffer.compare(bytes, readFileSync(path)) === 0, `${name} differs from test/fixtures/expected/${name}`);
}

test('exports: the suite CSV and period-value files, byte for byte', async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    await page.select('#target-source', 'ec8');
    const csv = await saved(page, '#export-csv');
    assert.equal(csv.name, 'example-spectra-suite.csv');
    sameAsFixture('example-suite.csv', csv.bytes);
    // Its figures are the check's: the row of 0.5 s, against design.js.
    const want = expectedCheck((p) => design.ec8(p, { type: 1, ground: 'B', ag: 0.25, damping: 0.05 }), { lo: 0.2, hi: 2, fraction: 0.9 });
    const lines = csv.bytes.toString('latin1').split('\r\n');
    const i = Math.round((0.5 - 0.05) / 0.005);
    const row = lines[1 + i].split(',');
    assert.equal(row[0], '0.5000');
    assert.equal(row[1], files.number6(want.mean[i]));
    assert.equal(row[3], files.number6(want.target[i]));
    assert.equal(row[5], files.number6(want.mean[i] * want.result.scale));
    assert.ok(lines.includes(`least_ratio,${files.number6(want.result.minRatio)}`));
    assert.ok(lines.includes(`1,wave 1,${files.number6(want.factors[0].leastSquares)},${files.number6(want.factors[0].geometric)}`));

    await setValue(page, '#pv-comment', 'EC8 type 1 B, mean of 33 waves, PSA in g');
    const mean = await saved(page, '#export-pv');
    assert.equal(mean.name, 'example-spectra-mean-g.txt');
    sameAsFixture('example-mean-g.txt', mean.bytes);
    const pv = mean.bytes.toString('latin1').split('\r\n');
    assert.equal(pv[0], 'EC8 type 1 B, mean of 33 waves, PSA in g');
    assert.equal(pv[1 + i], `0.5000 ${files.number6(want.mean[i])}`);

    await page.select('#pv-source', '3');
    await page.select('#pv-unit', 'm/s2');
    await setValue(page, '#pv-comment', '');
    const wave = await saved(page, '#export-pv');
    assert.equal(wave.name, 'example-spectra-wave3-ms2.txt');
    sameAsFixture('example-wave3-ms2.txt', wave.bytes);
    assert.equal(wave.bytes.toString('latin1').split('\r\n').length, example.rows + 1);
  });
});

test('the print view: one page with the charts and the summary of the check', async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    await page.select('#target-source', 'ec8');
    await page.evaluate(() => {
      window.print = () => (document.body.dataset.printed = 'yes');
    });
    await page.click('#print');
    assert.equal(await page.$eval('body', (b) => b.dataset.printed), 'yes');
    const view = await text(page, '#print-view');
    for (const part of [
      'Suite check: example-spectra.csv',
      'damping0.05',
      'target descriptionEN 1998-1 type 1, ground B, ag 0.25 g',
      'band lo s0.2',
      'band hi s2',
      'fraction0.9',
      'least ratio',
      'suite factor',
      'Wave factors (least squares / geometric): wave 1 ',
      'This is a check of single components',
      'this condition is unchecked',
    ]) {
      assert.ok(view.includes(part), `the print view has "${part}"`);
    }
    assert.equal((await page.$$('#print-view img')).length, 3);
    const pdf = Buffer.from(await page.pdf({ format: 'A4', landscape: true, printBackground: true }));
    writeFileSync(join(out, 'print-view.pdf'), pdf);
    const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page(?!s)/g) || []).length;
    assert.equal(pages, 1, 'the print view fits one page');
  });
});
