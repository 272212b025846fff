// The small files around a table under node: a target spectrum, respx_gather's manifest, a
// record's title line, and the two exports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import files from '../src/files.js';
import { gatherFixtures } from './harness-paths.mjs';

const { parseTarget, parseCsv, MANIFEST_COLUMNS, parseManifest, recordTitles, csvField, number6, suiteCsv, periodValueText } =
  files;

test('a target file: any of the four separators, header lines skipped, decimal commas with semicolons', () => {
  const want = [[0.05, 0.4], [0.1, 0.6], [1, 0.25]];
  const texts = [
    'T,Sa\r\n0.05,0.4\r\n0.1,0.6\r\n1,0.25\r\n',
    'period value\n0.05 0.4\n0.1   0.6\n\n1 0.25',
    '# EC8 target\nT(s)\tSe(g)\n0.05\t0.4\n0.1\t0.6\n1\t0.25\n',
    'T;Sa\n0,05;0,4\n0,1;0,6\n1;0,25\n',
    '\ufeff0.05, 0.4\n0.1, 0.6\n1.0, 0.25, 9\n',
  ];
  for (const text of texts) {
    const r = parseTarget(text);
    assert.equal(r.ok, true, `${JSON.stringify(text)}: ${r.error}`);
    assert.deepEqual(r.points, want, JSON.stringify(text));
  }
  assert.equal(parseTarget(texts[2]).skipped, 2);
  assert.equal(parseTarget(texts[4]).extraColumns, 1);
});

test('a target file that cannot be one is refused, naming the line', () => {
  const cases = [
    ['0.1,1\n0.2,1\noops\n', /^Line 3 of the target is not a period and a value: "oops"/],
    ['0.1,1\n0.1,2\n', /^Line 2 of the target is out of order/],
    ['0,1\n0.1,2\n', /^Line 1 of the target has the period 0/],
    ['T,Sa\n0.1,1\n', /fewer than two lines/],
    ['', /fewer than two lines/],
  ];
  for (const [text, error] of cases) assert.match(parseTarget(text).error, error, JSON.stringify(text));
});

test('CSV as RFC 4180 writes it', () => {
  assert.deepEqual(parseCsv('a,"b,""c"""\r\nx,"two\r\nlines",\r\n'), [['a', 'b,"c"'], ['x', 'two\r\nlines', '']]);
  assert.deepEqual(parseCsv('a,b'), [['a', 'b']]);
  assert.equal(parseCsv('a,"b\r\n'), null);
  for (const v of ['plain', 'a,b', 'say "hi"', 'two\nlines', '']) {
    assert.deepEqual(parseCsv(csvField(v) + ',end\r\n'), [[v, 'end']], v);
  }
});

test("respx_gather's manifest, from its committed fixture", () => {
  const text = readFileSync(join(gatherFixtures, 'three.waves.txt'), 'utf8');
  const lines = text.split('\r\n').filter((l) => l !== '');
  assert.equal(lines[0], MANIFEST_COLUMNS.join(','));
  const r = parseManifest(text);
  assert.equal(r.ok, true, r.error);
  assert.equal(r.waves.length, lines.length - 1);
  r.waves.forEach((w, i) => {
    // Each line starts with its wave number and title (titles hold no comma or quote), and
    // ends with the PGA and its time.
    const [num, title] = lines[i + 1].split(',', 2);
    assert.equal(w.wave, Number(num));
    assert.equal(w.title, title);
    const tail = lines[i + 1].split(',').slice(-3);
    assert.equal(w.outputUnit, tail[0]);
    assert.equal(w.pga, Number(tail[1]));
    assert.equal(w.pgaTime, Number(tail[2]));
    assert.ok(w.pga > 0, `wave ${w.wave} has a PGA`);
  });
});

test('a manifest that is not one is refused', () => {
  const head = MANIFEST_COLUMNS.join(',');
  const cases = [
    ['wave,title\r\n1,a\r\n', /not a manifest of respx_gather/],
    [`${head}\r\n1,a,b\r\n`, /^Line 2 of the manifest has 3 fields; its header has 14/],
    [`${head}\r\n34,a,,,,,,1,0.01,g,1,g,0.1,1\r\n`, /names wave "34"/],
    [`${head}\r\n1,a,,,,,,1,0.01,g,1,g,0.1,1\r\n1,b,,,,,,1,0.01,g,1,g,0.1,1\r\n`, /wave 1 a second time/],
    [`${head}\r\n1,"a,,,,,,1,0.01,g,1,g,0.1,1\r\n`, /never closed/],
  ];
  for (const [text, error] of cases) assert.match(parseManifest(text).error, error);
});

test("a record's title line names the waves; anything else names none", () => {
  const titles = Array.from({ length: 33 }, (_, i) => `acc${String(i + 1).padStart(2, '0')}(gal)`);
  assert.deepEqual(recordTitles(['time(s)', ...titles].join(',') + '\r\n'), titles);
  const quoted = ["'Acc 1, NS'", ...titles.slice(1)];
  assert.deepEqual(recordTitles(['t', ...quoted].join(' \t')), ['Acc 1, NS', ...titles.slice(1)]);
  // Values beyond the 34th are ignored.
  assert.deepEqual(recordTitles(['t', ...titles, 'more'].join(',')), titles);
  assert.equal(recordTitles(['0.00', ...titles.map(() => '0.000')].join(',')), null);
  assert.equal(recordTitles(['time', ...titles.slice(0, 20)].join(',')), null);
  // A slash ends the line's titles, as it does where the program reads them.
  assert.equal(recordTitles(['time', 'a/b', ...titles.slice(2)].join(',')), null);
});

test('numbers in exports: six significant digits', () => {
  const cases = [[0.1 + 0.2, '0.3'], [1234567, '1234570'], [0.000123456789, '0.000123457'], [-2.5, '-2.5'], [null, ''], [NaN, '']];
  for (const [v, want] of cases) assert.equal(number6(v), want, String(v));
});

test('the suite CSV and the period-value text', () => {
  const csv = suiteCsv({
    unit: 'g',
    sigmaLabel: 'sigma_g',
    rows: [
      { period: 0.05, mean: 0.5, sigma: 0.1, target: 0.4, ratio: 1.25, scaledMean: 0.6, uncertain: [3, 7] },
      { period: 5, mean: 0.01, sigma: null, target: null, ratio: null, scaledMean: 0.012, uncertain: [] },
    ],
    parameters: [['table', 'a,b.csv'], ['fraction', '0.9']],
    waves: [{ wave: 1, title: 'wave "one"', leastSquares: 1.23456789, geometric: null }],
  });
  assert.equal(
    csv,
    'period_s,mean_g,sigma_g,target_g,ratio,scaled_mean_g,uncertain_waves\r\n' +
      '0.0500,0.5,0.1,0.4,1.25,0.6,3 7\r\n' +
      '5.0000,0.01,,,,0.012,\r\n' +
      '\r\nparameter,value\r\n"table","a,b.csv"\r\nfraction,0.9\r\n'.replace('"table"', 'table') +
      '\r\nwave,title,least_squares_factor,geometric_factor\r\n1,"wave ""one""",1.23457,\r\n'
  );
  assert.equal(
    periodValueText([0.05, 0.1, 0.15], [0.412, null, 1 / 3], 'mean PSA\r\nin g'),
    'mean PSA in g\r\n0.0500 0.412\r\n0.1500 0.333333\r\n'
  );
  assert.equal(periodValueText([1], [2], ''), '1.0000 2\r\n');
});
