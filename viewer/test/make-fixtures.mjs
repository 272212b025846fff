// Writes the small hand-made tables in test/fixtures/ from the first rows of the example table,
// so that each shows one thing on real values. Run it again (`npm run fixtures`) after changing
// it; the tests read the files, not this script.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fixtures } from './harness-paths.mjs';

const WAVES = 33;
const QUANTITIES = ['Acc', 'Vel', 'Dis'];
const example = readFileSync(join(fixtures, 'example-spectra.csv'), 'latin1').split('\r\n');
const header = example[0];
const rows = example.slice(1, -1);

// Field index of a value: wave is 1-based, as the page numbers them.
const field = (q, wave) => 1 + QUANTITIES.indexOf(q) * WAVES + (wave - 1);

// The first `count` rows of the example, with `edits` applied: [row, quantity, wave, text]
// puts text, right-justified to eight characters, in that cell (row 0-based).
function someRows(count, edits = []) {
  const out = rows.slice(0, count).map((r) => r.split(','));
  for (const [row, q, wave, text] of edits) out[row][field(q, wave)] = text.padStart(8);
  return out.map((f) => f.join(','));
}

function write(name, lines, ending = '\r\n', finalEnding = true) {
  const text = lines.join(ending) + (finalEnding ? ending : '');
  writeFileSync(join(fixtures, name), text, 'latin1');
  console.log(`wrote ${name}`);
}

// A run stopped after 40 periods (0.0500 to 0.2450 s).
write('interrupted.csv', [header, ...someRows(40)]);

// A run stopped before its first period: the header alone.
write('header-only.csv', [header]);

// Values too wide for their field and NaNs; LF line ends, as an editor might leave the file,
// which the page takes as well.
write(
  'gaps.csv',
  [
    header,
    ...someRows(6, [
      [1, 'Acc', 3, '********'],
      [3, 'Acc', 3, '********'],
      [4, 'Dis', 10, '********'],
      [0, 'Vel', 7, 'nan'],
      [1, 'Vel', 7, 'nan'],
    ]),
  ],
  '\n'
);

// Infinities of both signs, and zeros, which a log axis cannot show.
write('inf.csv', [
  header,
  ...someRows(5, [
    [2, 'Acc', 1, 'inf'],
    [2, 'Vel', 2, '-inf'],
    [3, 'Vel', 2, '-inf'],
    [0, 'Dis', 1, '0.00'],
    [1, 'Dis', 1, '0.00'],
  ]),
]);

// Not the table: line 1 is the record's kind of header, not the spectrum table's.
write('bad-header.csv', ['time(s),acc1,acc2', '0.00,0.1,0.2', '0.01,0.3,0.4']);

// Line 4 lost its last field.
const short = someRows(5);
short[2] = short[2].slice(0, short[2].lastIndexOf(','));
write('bad-fields.csv', [header, ...short]);

// Lines 4 and 5 swapped, so the period goes back at line 5.
const swapped = someRows(5);
[swapped[2], swapped[3]] = [swapped[3], swapped[2]];
write('bad-order.csv', [header, ...swapped]);

// Runs cut by SIGKILL after 40 whole rows, in the middle of row 41 (line 42): inside a number,
// just after a comma, and with the whole row but its CR LF, which still splits into 100 fields.
const cutAfter = [header, ...someRows(41)].join('\r\n');
const row41 = rows[40];
write('cut-in-number.csv', [cutAfter.slice(0, cutAfter.length - row41.length + 500)], '', false);
write('cut-at-comma.csv', [cutAfter.slice(0, cutAfter.length - row41.length + 9)], '', false);
write('cut-before-cr.csv', [cutAfter], '', false);

// A hostile table: every field of six rows a different text that is not a number.
write(
  'many-kinds.csv',
  [
    header,
    ...someRows(6).map((r, i) =>
      r
        .split(',')
        .map((f, j) => (j === 0 ? f : `x${i * 99 + j}`.padStart(8)))
        .join(',')
    ),
  ]
);

// Numbers beyond what F8.2 prints, which respx_7waves would print as ********.
write(
  'beyond-f82.csv',
  [
    header,
    ...someRows(5, [
      [1, 'Acc', 2, '1.0E+30'],
      [2, 'Acc', 2, '123456.78'],
      [3, 'Vel', 5, '-10000.00'],
    ]),
  ]
);

// A target spectrum as a user might keep it: two header lines, semicolons, decimal commas.
writeFileSync(
  join(fixtures, 'target.txt'),
  'Target spectrum (5 %)\r\nT(s);Sa(g)\r\n0,05;0,40\r\n0,2;0,75\r\n0,6;0,75\r\n1,0;0,45\r\n3,0;0,15\r\n10;0,02\r\n',
  'latin1'
);
console.log('wrote target.txt');

// A record file's first lines (synthetic): the title line names the waves.
const titles = Array.from({ length: WAVES }, (_, i) => `site${String(i + 1).padStart(2, '0')}_NS`);
writeFileSync(
  join(fixtures, 'record-titles.csv'),
  ['time(s),' + titles.join(','), '0.00,' + titles.map(() => '0.000').join(','), '0.01,' + titles.map(() => '0.125').join(',')].join('\r\n') + '\r\n',
  'latin1'
);
console.log('wrote record-titles.csv');
