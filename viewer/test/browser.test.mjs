// The built page, spectra.html, in headless Chromium: opened from disk, fed the example table and
// the small hand-made ones through its file input (and once by drag and drop), and checked by
// what it shows. Screenshots and a saved panel go to the artifact folder (see harness.mjs).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { artifactDir, fixtures, isBand, launch, openPage, pickFile, pixelAt } from './harness.mjs';

const fixture = (name) => join(fixtures, name);
const out = artifactDir();
let browser;

before(async () => {
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
});

// Opens a fresh page for one test and, when the test is done, checks that the page threw
// nothing and asked for nothing from the network.
async function withPage(t, fn, size) {
  const { page, errors } = await openPage(browser, size);
  try {
    await fn(page);
    assert.deepEqual(errors, [], 'the page reported errors');
  } finally {
    await page.close();
  }
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent.trim());
// Whether an element takes any room on the page: hidden or not displayed, it takes none.
const visible = (page, selector) => page.$eval(selector, (e) => e.getClientRects().length > 0);

// The example table's rows keyed by the period as printed, each the list of its trimmed fields.
function exampleRows() {
  const lines = readFileSync(fixture('example-spectra.csv'), 'latin1').split('\r\n');
  const rows = new Map();
  for (const line of lines.slice(1)) {
    if (!line) continue;
    const fields = line.split(',').map((f) => f.trim());
    rows.set(fields[0], fields);
  }
  return rows;
}

// What the readout shows: the period, then for each wave its Acc, Vel and Dis texts.
async function readout(page) {
  return page.evaluate(() => ({
    period: document.getElementById('readout-period').textContent,
    waves: [...document.querySelectorAll('#waves-body tr')].map((tr) =>
      [...tr.querySelectorAll('td.value')].map((td) => td.textContent)
    ),
    stats: [...document.querySelectorAll('#stats-body tr')].map((tr) =>
      [...tr.querySelectorAll('td.value')].map((td) => td.textContent)
    ),
  }));
}

// Moves the mouse over a panel's plot area, at a fraction of its width and half its height.
async function hover(page, quantity, fraction) {
  const over = await page.$(`.panel[data-quantity="${quantity}"] .u-over`);
  const box = await over.boundingBox();
  const x = box.x + box.width * fraction;
  await page.mouse.move(x, box.y + box.height / 2);
  return x - box.x;
}

// Moves the mouse over the Acc plot at the given period.
async function hoverPeriod(page, period) {
  const left = await page.evaluate(
    (p) => window.spectraViewer.state.charts.Acc.valToPos(p, 'x'),
    period
  );
  const over = await page.$('.panel[data-quantity="Acc"] .u-over');
  const box = await over.boundingBox();
  await page.mouse.move(box.x + left, box.y + box.height / 2);
}

test('the example table: 33 waves in every panel, and the cursor reads the table', async (t) => {
  await withPage(t, async (page) => {
    // Shown in the record's own unit, the readout reads as the table prints.
    await page.select('#display-unit', 'gal');
    assert.equal(await pickFile(page, fixture('example-spectra.csv')), 'shown');
    const timing = await page.evaluate(() => window.spectraViewer.state.timing);
    t.diagnostic(
      `example table (2,992 lines): parse ${timing.parseMs.toFixed(1)} ms, ` +
        `draw ${timing.drawMs.toFixed(1)} ms; from picking the file to the first frame ` +
        `that shows it ${timing.onScreenMs.toFixed(1)} ms`
    );

    assert.equal(await text(page, '#sum-file'), 'example-spectra.csv');
    assert.equal(await text(page, '#sum-rows'), '2,991');
    assert.equal(await text(page, '#shown-count'), '33 of 33 waves in the suite');
    assert.equal(await text(page, '#sum-periods'), '0.0500 – 15.0000 s');
    assert.equal(await text(page, '#sum-gaps'), 'none');
    assert.equal(await visible(page, '#message'), false, 'no notice for a full table');
    assert.equal(await visible(page, '#empty'), false);
    assert.equal((await page.$$('#waves-body tr')).length, 33);

    const charts = await page.evaluate(() =>
      Object.entries(window.spectraViewer.state.charts).map(([q, u]) => ({
        q,
        waves: u.series.filter((s) => /^Wave \d+$/.test(s.label)).length,
        shown: u.series.filter((s) => /^Wave \d+$/.test(s.label) && s.show).length,
        points: u.data[0].length,
      }))
    );
    // Without a target there is no ratio panel yet.
    assert.deepEqual(
      charts,
      ['Acc', 'Vel', 'Dis', 'PSA', 'PSV', 'Tripartite'].map((q) => ({ q, waves: 33, shown: 33, points: 2991 }))
    );
    assert.equal((await page.$$('.panel canvas')).length, 6);

    // A third of the way across the Acc panel: the readout names a period of the table, near
    // where the mouse is, and every value beside it is that row's field as the file has it.
    const left = await hover(page, 'Acc', 0.3);
    const shown = await readout(page);
    const period = shown.period.replace(/ s$/, '');
    const row = exampleRows().get(period);
    assert.ok(row, `the readout's period ${period} is a row of the table`);
    const atMouse = await page.evaluate(
      (x) => window.spectraViewer.state.charts.Acc.posToVal(x, 'x'),
      left
    );
    assert.ok(Math.abs(atMouse - Number(period)) < 0.02, `${period} s read at ${atMouse} s`);
    for (let w = 0; w < 33; w++) {
      assert.deepEqual(shown.waves[w].slice(0, 3), [row[1 + w], row[34 + w], row[67 + w]], `wave ${w + 1}`);
      // PSA = (2 pi / T)^2 Dis, marked ≈ where Dis has fewer than three digits.
      const dis = Number(row[67 + w]);
      const psa = ((2 * Math.PI) / Number(period)) ** 2 * dis;
      assert.equal(shown.waves[w][3], (Math.abs(dis) < 1 ? '≈' : '') + String(Number(psa.toPrecision(4))), `PSA of wave ${w + 1}`);
    }
    // The point drawn under the cursor is the same value.
    const drawn = await page.evaluate(() => {
      const u = window.spectraViewer.state.charts.Acc;
      return u.data[5][u.cursor.idx];
    });
    assert.equal(drawn, Number(row[5]));

    await page.screenshot({ path: join(out, 'example.png') });
  });
});

test('the axes switch between linear, log period and log-log', async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    const distr = () =>
      page.evaluate(() =>
        ['Acc', 'Vel', 'Dis'].map((q) => [
          window.spectraViewer.state.charts[q].scales.x.distr,
          window.spectraViewer.state.charts[q].scales.y.distr,
        ])
      );
    assert.deepEqual(await distr(), [[1, 1], [1, 1], [1, 1]]);
    await page.select('#axes', 'loglog');
    assert.deepEqual(await distr(), [[3, 3], [3, 3], [3, 3]]);
    // Nothing of the example is at or below zero, so nothing is hidden.
    assert.deepEqual(
      await page.$$eval('.panel:not([hidden])', (ps) => ps.map((p) => p.dataset.hidden)),
      ['0', '0', '0', '0', '0', '0', '0']
    );
    await hover(page, 'Vel', 0.5);
    await page.screenshot({ path: join(out, 'example-loglog.png') });
    await page.select('#axes', 'logx');
    assert.deepEqual(await distr(), [[3, 1], [3, 1], [3, 1]]);
    await page.select('#axes', 'linear');
    assert.deepEqual(await distr(), [[1, 1], [1, 1], [1, 1]]);
  });
});

test('a zoom on period in one panel zooms all three; a double click zooms out', async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    const ranges = () =>
      page.evaluate(() =>
        Object.values(window.spectraViewer.state.charts).map((u) => [u.scales.x.min, u.scales.x.max])
      );
    const box = await (await page.$('.panel[data-quantity="Vel"] .u-over')).boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width * 0.2, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.4, y, { steps: 5 });
    await page.mouse.up();
    const zoomed = await ranges();
    assert.ok(zoomed[0][0] > 2 && zoomed[0][1] < 7, `zoomed to ${zoomed[0]}`);
    for (const r of zoomed) assert.deepEqual(r, zoomed[0]);
    // Switching a wave off keeps the zoom.
    await page.click('#waves-body tr[data-wave="2"] input');
    assert.deepEqual(await ranges(), zoomed);
    await page.mouse.click(box.x + box.width * 0.5, y, { clickCount: 2 });
    await page.waitForFunction(() => window.spectraViewer.state.charts.Acc.scales.x.max === 15);
    assert.deepEqual(await ranges(), zoomed.map(() => [0.05, 15]));
  });
});

test('waves switch off one by one or all at once, and the statistics follow', async (t) => {
  await withPage(t, async (page) => {
    await page.select('#display-unit', 'gal');
    await pickFile(page, fixture('example-spectra.csv'));
    await hover(page, 'Acc', 0.1);
    const before = await readout(page);
    const row = exampleRows().get(before.period.replace(/ s$/, ''));
    const acc = row.slice(1, 34).map(Number);
    const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
    assert.equal(before.stats[0][0], mean(acc).toFixed(2));

    await page.click('#waves-body tr[data-wave="5"] input');
    const shown = await page.evaluate(() =>
      Object.values(window.spectraViewer.state.charts).map((u) =>
        u.series.filter((s) => /^Wave 5( |$)/.test(s.label)).map((s) => s.show)
      )
    );
    assert.deepEqual(shown, [[false], [false], [false], [false, false], [false, false], [false, false]]);
    assert.equal(await text(page, '#shown-count'), '32 of 33 waves in the suite');
    const after1 = await readout(page);
    const without5 = acc.filter((_, w) => w !== 4);
    assert.equal(after1.stats[0][0], mean(without5).toFixed(2));
    const sd = Math.sqrt(
      without5.reduce((a, v) => a + (v - mean(without5)) ** 2, 0) / (without5.length - 1)
    );
    assert.equal(after1.stats[1][0], (mean(without5) + sd).toFixed(2));

    // Log-normal statistics: the geometric mean of the shown waves.
    await page.select('#stats', 'lognormal');
    const geo = Math.exp(mean(without5.map(Math.log)));
    assert.equal((await readout(page)).stats[0][0], geo.toFixed(2));
    assert.equal(
      await page.$eval('#stats-body tr th', (e) => e.textContent),
      'geometric mean'
    );

    await page.click('#hide-all');
    assert.equal(await text(page, '#shown-count'), '0 of 33 waves in the suite');
    const none = await page.evaluate(() =>
      window.spectraViewer.state.charts.Acc.series.slice(1, 34).some((s) => s.show)
    );
    assert.equal(none, false);
    assert.equal((await readout(page)).stats[0][0], '—');
    await page.click('#show-all');
    assert.equal(await text(page, '#shown-count'), '33 of 33 waves in the suite');

    // Waves switched off for one table are on again for the next.
    await page.click('#hide-all');
    await pickFile(page, fixture('interrupted.csv'));
    assert.equal(await text(page, '#shown-count'), '33 of 33 waves in the suite');
  });
});

test('gaps: "********" and "nan" fields are counted by text and by wave', async (t) => {
  await withPage(t, async (page) => {
    assert.equal(await pickFile(page, fixture('gaps.csv')), 'shown');
    assert.equal(await page.$eval('#sum-gaps', (e) => e.dataset.total), '5');
    const gaps = await text(page, '#sum-gaps');
    assert.match(gaps, /^5 /);
    assert.ok(gaps.includes('"********" ×3'), gaps);
    assert.ok(gaps.includes('"nan" ×2'), gaps);
    assert.ok(gaps.includes('in 3 waves'), gaps);
    const byWave = await page.$$eval('#waves-body tr', (trs) => trs.map((tr) => tr.dataset.gaps));
    const expected = new Array(33).fill('0');
    expected[2] = '2';
    expected[6] = '2';
    expected[9] = '1';
    assert.deepEqual(byWave, expected);
    assert.match(await text(page, '#message'), /6 of 2,991 rows/);

    // At 0.0550 s the readout shows the gaps by their own text.
    await hoverPeriod(page, 0.055);
    const shown = await readout(page);
    assert.equal(shown.period, '0.0550 s');
    assert.equal(shown.waves[2][0], '********');
    assert.equal(shown.waves[6][1], 'nan');
    // The drawn series has a gap there, and the mean is over the 32 values left.
    const drawn = await page.evaluate(() => window.spectraViewer.state.charts.Acc.data[3][1]);
    assert.equal(drawn, null);
    await page.screenshot({ path: join(out, 'gaps.png') });
  });
});

test('an interrupted table is drawn with a notice of how many rows it has', async (t) => {
  await withPage(t, async (page) => {
    assert.equal(await pickFile(page, fixture('interrupted.csv')), 'shown');
    assert.equal(
      await text(page, '#message'),
      'Interrupted table: 40 of 2,991 rows, ending at 0.2450 s.'
    );
    assert.equal(await text(page, '#sum-rows'), '40');
    assert.equal(await text(page, '#sum-periods'), '0.0500 – 0.2450 s');
    const points = await page.evaluate(() =>
      Object.values(window.spectraViewer.state.charts).map((u) => u.data[0].length)
    );
    assert.deepEqual(points, [40, 40, 40, 40, 40, 40]);
    await page.screenshot({ path: join(out, 'interrupted.png') });

    assert.equal(await pickFile(page, fixture('header-only.csv')), 'shown');
    assert.match(await text(page, '#message'), /^Interrupted table: 0 of 2,991 rows/);
    assert.equal(await text(page, '#sum-periods'), 'none');
    assert.equal((await page.$$('.panel canvas')).length, 0);
  });
});

test('"inf" and "-inf" are gaps; zeros are hidden and counted on log axes', async (t) => {
  await withPage(t, async (page) => {
    assert.equal(await pickFile(page, fixture('inf.csv')), 'shown');
    assert.equal(await page.$eval('#sum-gaps', (e) => e.dataset.total), '3');
    const gaps = await text(page, '#sum-gaps');
    assert.ok(gaps.includes('"inf" ×1') && gaps.includes('"-inf" ×2'), gaps);
    const vel2 = await page.evaluate(() => window.spectraViewer.state.charts.Vel.data[2]);
    assert.deepEqual([vel2[2], vel2[3]], [null, null]);

    // Two zeros in Dis of wave 1: drawn on linear axes, hidden and counted on log-log.
    assert.equal(await page.$eval('.panel[data-quantity="Dis"]', (p) => p.dataset.hidden), '0');
    await page.select('#axes', 'loglog');
    assert.equal(await page.$eval('.panel[data-quantity="Dis"]', (p) => p.dataset.hidden), '2');
    assert.match(
      await text(page, '.panel[data-quantity="Dis"] .panel-note'),
      /^2 points at or below zero not drawn on the log axis/
    );
    // Switching wave 1 off takes its hidden points out of the count.
    await page.click('#waves-body tr[data-wave="1"] input');
    assert.equal(await page.$eval('.panel[data-quantity="Dis"]', (p) => p.dataset.hidden), '0');
  });
});

test('files that are not a spectrum table are refused with a plain message', async (t) => {
  await withPage(t, async (page) => {
    const cases = [
      ['bad-header.csv', 'Line 1 is not the header of a spectrum table: it has 3 comma-separated fields'],
      ['bad-fields.csv', 'Line 4 has 99 fields; every row of a spectrum table has 100'],
      ['bad-order.csv', 'Line 5 is out of order: its period 0.0600 s does not come after 0.0650 s on line 4'],
    ];
    // A good table first, so that the refusal is seen to take it down.
    await pickFile(page, fixture('example-spectra.csv'));
    for (const [name, message] of cases) {
      assert.equal(await pickFile(page, fixture(name)), 'refused', name);
      const shown = await text(page, '#message');
      assert.ok(shown.startsWith(`${name} is not shown. ${message}`), shown);
      assert.equal(await page.$eval('#message', (e) => e.className), 'message error');
      assert.equal(await visible(page, '#viewer'), false, 'no panels');
      assert.equal(await visible(page, '#summary'), false, 'no summary of the last table');
      assert.equal(await visible(page, '#empty'), true, 'the page asks for a table again');
      assert.equal((await page.$$('canvas')).length, 0, `nothing drawn from ${name}`);
    }
    await page.screenshot({ path: join(out, 'refused.png') });
  });
});

test('a table dropped onto the page is read like a picked one', async (t) => {
  await withPage(t, async (page) => {
    const content = readFileSync(fixture('interrupted.csv'), 'latin1');
    await page.evaluate((body) => {
      const data = new DataTransfer();
      data.items.add(new File([body], 'dropped.csv', { type: 'text/csv' }));
      document.body.dispatchEvent(
        new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true })
      );
      document.body.dispatchEvent(
        new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true })
      );
    }, content);
    await page.waitForFunction(() => document.body.dataset.status === 'shown');
    assert.equal(await text(page, '#sum-file'), 'dropped.csv');
    assert.equal(await text(page, '#sum-rows'), '40');
    assert.equal(await page.$eval('body', (b) => b.classList.contains('dragging')), false);
  });
});

test('a panel is saved as a PNG picture', async (t) => {
  await withPage(t, async (page) => {
    await pickFile(page, fixture('example-spectra.csv'));
    const saved = join(out, 'example-spectra-Acc.png');
    rmSync(saved, { force: true });
    const cdp = await page.createCDPSession();
    const done = new Promise((resolve) =>
      cdp.on('Browser.downloadProgress', (e) => {
        if (e.state === 'completed' || e.state === 'canceled') resolve(e.state);
      })
    );
    await cdp.send('Browser.setDownloadBehavior', {
      behavior: 'allow',
      downloadPath: out,
      eventsEnabled: true,
    });
    await page.click('.panel[data-quantity="Acc"] .save-png');
    assert.equal(await done, 'completed');
    assert.ok(existsSync(saved), `${saved} written`);
    const png = readFileSync(saved);
    assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
    const width = png.readUInt32BE(16);
    const height = png.readUInt32BE(20);
    assert.ok(width > 600 && height > 200, `${width} x ${height}`);
  });
});

// Tables the viewer met badly under test: cut by SIGKILL, full of odd texts, or holding numbers
// no F8.2 field can.
test('a last line cut by SIGKILL is never drawn: inside a number, after a comma, before the CR', async (t) => {
  await withPage(t, async (page) => {
    const wholeRows = exampleRows();
    for (const [name, cutLength] of [
      ['cut-in-number.csv', 500],
      ['cut-at-comma.csv', 9],
      ['cut-before-cr.csv', 899],
    ]) {
      assert.equal(await pickFile(page, fixture(name)), 'shown', name);
      assert.equal(await text(page, '#sum-rows'), '40', name);
      assert.match(await text(page, '#message'), /^Interrupted table: 40 of 2,991 rows, ending at 0\.2450 s\./);
      assert.equal(
        await text(page, '#notices'),
        `Line 42 has no line end (${cutLength} characters): the run was cut while writing it, as a run ` +
          'ended by SIGKILL or a full disk leaves a table. It is left out; the whole lines before it are drawn.',
        name
      );
      // Every panel ends at the 40th row, whose values are the example's.
      const last = await page.evaluate(() =>
        Object.values(window.spectraViewer.state.charts).map((u) => [u.data[0].length, u.data[0][39]])
      );
      assert.deepEqual(last, last.map(() => [40, 0.245]), name);
      const acc = await page.evaluate(() => window.spectraViewer.state.table.values.Acc.map((w) => w[39]));
      assert.deepEqual(acc, wholeRows.get('0.2450').slice(1, 34).map(Number), name);
    }
    // A whole table afterwards has no notice left over.
    await pickFile(page, fixture('interrupted.csv'));
    assert.equal(await visible(page, '#notices'), false);
  });
});

test('a table of many different non-number texts names a few kinds and counts the rest', async (t) => {
  await withPage(t, async (page) => {
    assert.equal(await pickFile(page, fixture('many-kinds.csv')), 'shown');
    const gaps = await text(page, '#sum-gaps');
    // 6 rows of 99 fields, each its own text: 5 kinds named, 589 more counted.
    assert.match(gaps, /^594 \("x1" ×1, "x2" ×1, "x3" ×1, "x4" ×1, "x5" ×1 … and 589 more kinds\) in 33 waves, left out of lines and statistics$/);
    const drawn = await page.evaluate(() => window.spectraViewer.state.charts.Acc.data[1]);
    assert.deepEqual(drawn, [null, null, null, null, null, null]);
  });
});

test('more rows than a complete table are refused', async (t) => {
  await withPage(t, async (page) => {
    const lines = readFileSync(fixture('example-spectra.csv'), 'latin1').split('\r\n');
    const extra = lines[lines.length - 2].replace('15.0000', '15.0050');
    const body = lines.slice(0, -1).join('\r\n') + '\r\n' + extra + '\r\n';
    const path = join(out, 'too-long.csv');
    writeFileSync(path, body, 'latin1');
    assert.equal(await pickFile(page, path), 'refused');
    assert.equal(
      await text(page, '#message'),
      'too-long.csv is not shown. The file has 2,992 rows after its header; a spectrum table from ' +
        'respx_7waves has at most 2,991 (0.050 s to 15.000 s).'
    );
  });
});

test('numbers beyond what F8.2 prints are gaps, with a notice, and the panel keeps its scale', async (t) => {
  await withPage(t, async (page) => {
    await page.select('#display-unit', 'gal');
    assert.equal(await pickFile(page, fixture('beyond-f82.csv')), 'shown');
    assert.equal(
      await text(page, '#notices'),
      '3 values beyond what F8.2 prints (above 99999.99 or below −9999.99) are treated as gaps: ' +
        'respx_7waves prints such values as ********.'
    );
    const { wave2, max } = await page.evaluate(() => {
      const u = window.spectraViewer.state.charts.Acc;
      return { wave2: u.data[2].slice(0, 4), max: u.scales.y.max };
    });
    assert.deepEqual([wave2[1], wave2[2]], [null, null]);
    // The y axis fits the example's values (hundreds of gal), not 1e30.
    assert.ok(max < 2000, `y axis up to ${max}`);
  });
});

test('the frequency axis: 1/T increasing, the readout still by period, the band mirrored', async (t) => {
  await withPage(t, async (page) => {
    await page.select('#target-source', 'ec8');
    await pickFile(page, fixture('example-spectra.csv'));
    await page.select('#xaxis', 'frequency');
    const x = await page.evaluate(() => {
      const u = window.spectraViewer.state.charts.Acc;
      return { first: u.data[0][0], last: u.data[0].at(-1), label: u.axes[0].label, n: u.data[0].length, acc0: u.data[1].at(-1) };
    });
    assert.ok(Math.abs(x.first - 1 / 15) < 1e-12 && x.last === 20, JSON.stringify(x));
    assert.equal(x.label, 'Frequency (Hz)');
    // The last point at 20 Hz is the table's first row, 0.05 s.
    const acc0 = await page.evaluate(() => window.spectraViewer.state.derived.Acc[0][0]);
    assert.equal(x.acc0, acc0);
    // Hovering at 2 Hz reads the row of about 0.5 s (a pixel is 0.02 Hz there), with its
    // frequency beside it, and the values of that row.
    const left = await page.evaluate(() => window.spectraViewer.state.charts.Acc.valToPos(2, 'x'));
    const box = await (await page.$('.panel[data-quantity="Acc"] .u-over')).boundingBox();
    await page.mouse.move(box.x + left, box.y + box.height / 2);
    const shown = await text(page, '#readout-period');
    const [, period, hz] = shown.match(/^(\d\.\d{4}) s \(([\d.]+) Hz\)$/);
    assert.ok(Math.abs(1 / Number(period) - 2) < 0.05, shown);
    assert.equal(Number(hz), Number((1 / Number(period)).toPrecision(4)));
    const row = exampleRows().get(period);
    const accShown = await page.$eval('#waves-body tr[data-wave="1"] td[data-q="Acc"]', (td) => td.textContent);
    assert.equal(accShown, String(Number((Number(row[1]) / 980.665).toPrecision(4))));
    // The band 0.2–2 s is 0.5–5 Hz: shaded there on the ratio panel, not at 10 Hz.
    const inside = await pixelAt(page, 'Ratio', 1, 'top');
    const outside = await pixelAt(page, 'Ratio', 10, 'top');
    assert.ok(isBand(inside), `inside the band: ${inside}`);
    assert.ok(!isBand(outside), `outside the band: ${outside}`);
    await page.screenshot({ path: join(out, 'frequency.png') });
  });
});
