// The table reader on its own, under node: no browser needed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import table from '../src/table.js';
import { fixtures } from './harness-paths.mjs';

const { parseTable, WAVES, QUANTITIES } = table;
const read = (name) => readFileSync(join(fixtures, name), 'latin1');
const example = read('example-spectra.csv');

const header =
  ' period(s)' + ['Acc', 'Vel', 'Dis'].map((q) => '      ,' + q).map((f) => f.repeat(33)).join('');

// A row as the program prints it: F8.4 period, then 99 F8.2 fields (or the given texts).
function row(period, texts = {}) {
  const fields = [period.toFixed(4).padStart(8)];
  for (let i = 0; i < 99; i++) fields.push((texts[i] ?? (i + 1).toFixed(2)).padStart(8));
  return fields.join(',');
}

test('the header built here is the one in the example', () => {
  assert.equal(header.length, 1000);
  assert.equal(example.slice(0, 1000), header);
});

test('the example table: 2,991 rows, 33 waves of three spectra, first and last values', () => {
  const r = parseTable(example);
  assert.equal(r.ok, true, r.error);
  const t = r.table;
  assert.equal(t.rows, 2991);
  assert.equal(t.completeRows, 2991);
  assert.equal(t.periods[0], 0.05);
  assert.equal(t.periods[2990], 15);
  for (const q of QUANTITIES) assert.equal(t.values[q].length, WAVES);
  // "  0.0500,  216.29,  468.39, ..." and the last field of the file, Dis of wave 33 at 15 s.
  assert.equal(t.values.Acc[0][0], 216.29);
  assert.equal(t.values.Acc[1][0], 468.39);
  assert.equal(t.values.Dis[32][2990], 13.41);
  assert.equal(t.gaps.total, 0);
  assert.deepEqual(t.gaps.byText, {});
});

test('every period of the example follows the 0.005 s grid', () => {
  const t = parseTable(example).table;
  t.periods.forEach((p, i) => assert.equal(p.toFixed(4), (0.05 + 0.005 * i).toFixed(4)));
});

test('LF line ends read the same as CR LF', () => {
  const crlf = parseTable(example).table;
  const lf = parseTable(example.replace(/\r\n/g, '\n')).table;
  assert.equal(lf.rows, 2991);
  assert.equal(lf.cut, null);
  assert.deepEqual(lf.periods, crlf.periods);
  assert.deepEqual(lf.values, crlf.values);
});

// A run ended by SIGKILL: the file ends somewhere inside a row. Whatever the cut, the rows
// before it are read whole and the cut line is left out and reported, even where it still
// splits into 100 fields with a short last number.
test('a last line without its line end is left out and reported, wherever the cut is', () => {
  const whole = parseTable(example).table;
  const lineStart = (n) => 1002 + 901 * (n - 2); // where line n (1-based) begins
  const cases = [
    // [what, length of the text kept]
    ['inside a number of the last field', lineStart(42) + 897],
    ['inside a number in the middle', lineStart(42) + 300],
    ['just after a comma', lineStart(42) + 9],
    ['just before the CR', lineStart(42) + 899],
    ['between the CR and the LF', lineStart(42) + 900],
    ['at the first 4 KiB page boundary', 4096],
    ['at a later 4 KiB page boundary', 4096 * 300],
    ['after the last row, before its CR', example.length - 2],
  ];
  for (const [what, length] of cases) {
    const text = example.slice(0, length);
    const r = parseTable(text);
    assert.equal(r.ok, true, `${what}: ${r.error}`);
    const t = r.table;
    const lastEnd = text.lastIndexOf('\n') + 1;
    const wholeRows = text.slice(0, lastEnd).split('\n').length - 2;
    assert.equal(t.rows, wholeRows, what);
    assert.deepEqual(t.cut, { line: wholeRows + 2, length: length - lastEnd }, what);
    assert.deepEqual(t.periods, whole.periods.slice(0, wholeRows), what);
    for (const q of QUANTITIES) {
      for (let w = 0; w < WAVES; w++) {
        assert.deepEqual(t.values[q][w], whole.values[q][w].slice(0, wholeRows), `${what}: ${q} ${w}`);
      }
    }
  }
  // The line cut just before its CR would split into 100 fields; with its last number cut to
  // "    4." it would read as 4.
  const shortNumber = example.slice(0, lineStart(42) + 897);
  assert.equal(shortNumber.slice(lineStart(42)).split(',').length, 100);
  assert.equal(parseTable(example).table.cut, null);
});

test('a header without its line end is refused, saying the file was cut', () => {
  for (const length of [10, 999, 1000, 1001]) {
    const r = parseTable(example.slice(0, length));
    assert.equal(r.ok, false, String(length));
    assert.match(r.error, /^The file ends inside its first line/);
  }
  const headerOnly = parseTable(example.slice(0, 1002));
  assert.equal(headerOnly.ok, true);
  assert.equal(headerOnly.table.rows, 0);
});

test('more rows than a complete table is refused before anything is drawn', () => {
  const lines = example.split('\r\n');
  const extra = lines.slice(1, -1).map((l, i) => {
    const f = l.split(',');
    f[0] = (15.005 + 0.005 * i).toFixed(4).padStart(8);
    return f.join(',');
  });
  const longer = example + extra.slice(0, 2).join('\r\n') + '\r\n';
  assert.equal(
    parseTable(longer).error,
    'The file has 2,993 rows after its header; a spectrum table from respx_7waves has at most ' +
      '2,991 (0.050 s to 15.000 s).'
  );
});

test('numbers beyond what F8.2 prints are gaps, counted apart', () => {
  const texts = { 0: '99999.99', 1: '100000.00', 2: '-9999.99', 3: '-10000.0', 4: '1e30', 5: '123456' };
  const t = parseTable(header + '\r\n' + row(0.05, texts) + '\r\n').table;
  assert.deepEqual(
    t.values.Acc.slice(0, 6).map((w) => w[0]),
    [99999.99, null, -9999.99, null, null, null]
  );
  assert.equal(t.gaps.beyond, 4);
  assert.equal(t.gaps.total, 4);
  assert.deepEqual(t.gaps.byText, { '100000.00': 1, '-10000.0': 1, '1e30': 1, 123456: 1 });
});

test('a byte-order mark before the header is not part of it', () => {
  const r = parseTable('\ufeff' + header + '\r\n' + row(0.05) + '\r\n');
  assert.equal(r.ok, true, r.error);
  assert.equal(r.table.rows, 1);
});

test('fields that are not numbers are gaps, counted by text and by wave', () => {
  const r = parseTable(read('gaps.csv'));
  assert.equal(r.ok, true, r.error);
  const t = r.table;
  assert.equal(t.rows, 6);
  assert.equal(t.gaps.total, 5);
  assert.deepEqual(t.gaps.byText, { nan: 2, '********': 3 });
  assert.equal(t.gaps.byWave.Acc[2], 2);
  assert.equal(t.gaps.byWave.Vel[6], 2);
  assert.equal(t.gaps.byWave.Dis[9], 1);
  assert.equal(t.gaps.byWave.Acc.reduce((a, b) => a + b), 2);
  assert.equal(t.values.Acc[2][1], null);
  assert.equal(t.values.Acc[2][0], 241.66);
  assert.equal(t.gaps.textAt(1, 0, 2), '********');
  assert.equal(t.gaps.textAt(0, 1, 6), 'nan');
  assert.equal(t.gaps.textAt(1, 1, 6), 'nan');
});

test('infinities, NaN in any spelling, blanks and odd text are gaps too', () => {
  const texts = ['inf', '-inf', 'NaN', 'Infinity', '+Inf', '', '0x10', '1e999', 'abc', '1.2.3'];
  const r = parseTable(
    header + '\n' + row(0.05, Object.fromEntries(texts.map((s, i) => [i, s]))) + '\n'
  );
  assert.equal(r.ok, true, r.error);
  const t = r.table;
  assert.equal(t.gaps.total, texts.length);
  for (let w = 0; w < texts.length; w++) assert.equal(t.values.Acc[w][0], null);
  assert.equal(t.values.Acc[texts.length][0], texts.length + 1);
  assert.equal(t.gaps.byText['(blank)'], 1);
  assert.equal(t.gaps.byText['-inf'], 1);
  assert.equal(t.gaps.byText.Infinity, 1);
});

test('plain decimal spellings are values', () => {
  const texts = { 0: '-0.00', 1: '+1.5', 2: '.25', 3: '7', 4: '7.', 5: '1.5E+02', 6: ' -12.75 ' };
  const t = parseTable(header + '\n' + row(0.05, texts) + '\n').table;
  assert.equal(t.gaps.total, 0);
  assert.deepEqual(
    t.values.Acc.slice(0, 7).map((w) => w[0]),
    [-0, 1.5, 0.25, 7, 7, 150, -12.75]
  );
});

test('an interrupted run: the header and k whole rows', () => {
  const r = parseTable(read('interrupted.csv'));
  assert.equal(r.ok, true, r.error);
  assert.equal(r.table.rows, 40);
  assert.equal(r.table.periods[39].toFixed(4), '0.2450');
  const none = parseTable(read('header-only.csv'));
  assert.equal(none.ok, true, none.error);
  assert.equal(none.table.rows, 0);
});

test('an empty file is refused', () => {
  assert.match(parseTable('').error, /empty/);
  assert.match(parseTable('\r\n').error, /^Line 1 is not the header/);
});

test('a line 1 that is not the header is refused, saying how', () => {
  assert.equal(
    parseTable(read('bad-header.csv')).error,
    'Line 1 is not the header of a spectrum table: it has 3 comma-separated fields, the header ' +
      'has 100 ("period(s)", then Acc, Vel and Dis 33 times each).'
  );
  const swapped = header.replace(/Acc(\s*,\s*)Vel/, 'Vel$1Acc');
  assert.equal(
    parseTable(swapped + '\n').error,
    'Line 1 is not the header of a spectrum table: field 34 is "Vel" where the header has "Acc".'
  );
});

test('a row with the wrong number of fields is refused, naming its line', () => {
  assert.equal(
    parseTable(read('bad-fields.csv')).error,
    'Line 4 has 99 fields; every row of a spectrum table has 100 (the period, then 99 values).'
  );
  assert.match(parseTable(header + '\n' + row(0.05) + ',1.00\n').error, /^Line 2 has 101 fields/);
  // A row cut short in the middle of the file, as a bad copy would leave it.
  const cut = example.slice(0, 1002 + 901 * 3 + 500) + '\r\n';
  assert.match(parseTable(cut).error, /^Line 5 has \d+ fields/);
  assert.match(parseTable(header + '\n' + row(0.05) + '\n\n').error, /^Line 3 is empty/);
});

test('a period out of order is refused, naming its line', () => {
  assert.equal(
    parseTable(read('bad-order.csv')).error,
    'Line 5 is out of order: its period 0.0600 s does not come after 0.0650 s on line 4 ' +
      '(periods increase down the table).'
  );
  assert.match(
    parseTable([header, row(0.05), row(0.05), ''].join('\n')).error,
    /^Line 3 is out of order/
  );
});

test('a period that is not a number or not above zero is refused', () => {
  const bad = row(0.05).replace('  0.0500', '********');
  assert.equal(
    parseTable(header + '\n' + bad + '\n').error,
    'Line 2 does not start with a period: "********" is not a number.'
  );
  assert.match(parseTable(header + '\n' + row(0) + '\n').error, /^Line 2 has the period 0\.0000 s/);
});
