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
