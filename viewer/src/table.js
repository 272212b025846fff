// Reading a spectrum table as respx_7waves writes it.
//
// The table is comma-separated text. Line 1 is the header: " period(s)", then "Acc" 33 times,
// "Vel" 33 times and "Dis" 33 times (100 fields). Every further line is one period: the period in
// seconds, then the 99 values in the header's order. A complete table has 2,991 rows (0.050 s to
// 15.000 s in steps of 0.005 s); a run that was stopped leaves the header and fewer whole rows.
//
// A run ended by SIGKILL (or a full disk) can leave its last line cut anywhere, even at a 4 KiB
// page boundary inside a number, and a cut line may still split into 100 fields whose last number
// is short ("    4."). So a last line without its line end is never read as a row: the whole
// lines are, and the cut one is reported.
//
// Everything here is a pure function of the text, so the same code runs in the page and under
// `node --test`. In a browser the file is a plain script that sets `SpectraTable`; under node it
// is a CommonJS module.
(function (root) {
  'use strict';

  const QUANTITIES = ['Acc', 'Vel', 'Dis'];
  const WAVES = 33;
  const FIELDS = 1 + QUANTITIES.length * WAVES;
  const COMPLETE_ROWS = 2991;

  // Only plain decimal numbers count as values. Whatever else a field holds ("********" for a
  // value too wide for its field, "nan", "inf", "-inf", a blank, another program's spelling of
  // any of them) is a gap: the cell is left out of the drawing and the statistics, and counted.
  const NUMBER = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$/;

  function readNumber(text) {
    if (!NUMBER.test(text)) return null;
    const value = Number(text);
    // "1e999" is spelled like a number but is no finite value either.
    return Number.isFinite(value) ? value : null;
  }

  // The widest values an F8.2 field holds: 99999.99 and -9999.99. The program prints anything
  // beyond as "********", so a number beyond came from elsewhere; drawn, it would squash every
  // other line of its panel flat against the axis.
  const F82_MAX = 99999.99;
  const F82_MIN = -9999.99;

  function beyondF82(value) {
    return value > F82_MAX || value < F82_MIN;
  }

  // How a gap is named when it is counted: the field's text without its padding.
  function gapName(text) {
    const name = text.trim();
    return name === '' ? '(blank)' : name;
  }

  function describeField(text) {
    return JSON.stringify(text.trim());
  }

  function formatCount(n) {
    return n.toLocaleString('en-US');
  }

  // The label that field `index` (0-based) of the header carries.
  function headerLabel(index) {
    return index === 0 ? 'period(s)' : QUANTITIES[Math.floor((index - 1) / WAVES)];
  }

  function checkHeader(line) {
    const fields = line.split(',');
    if (fields.length !== FIELDS) {
      return (
        `Line 1 is not the header of a spectrum table: it has ${formatCount(fields.length)} ` +
        `comma-separated field${fields.length === 1 ? '' : 's'}, the header has ${FIELDS} ` +
        `("period(s)", then Acc, Vel and Dis ${WAVES} times each).`
      );
    }
    for (let i = 0; i < FIELDS; i++) {
      const want = headerLabel(i);
      if (fields[i].trim() !== want) {
        return (
          `Line 1 is not the header of a spectrum table: field ${i + 1} is ` +
          `${describeField(fields[i])} where the header has "${want}".`
        );
      }
    }
    return null;
  }

  // Splits the text into whole lines: CR LF and LF both end a line. Text after the last line end
  // is a cut line and comes back apart, as `cut` (null when the text ends with a line end).
  //   splitLines("a\r\nb\r\n4.") -> { lines: ["a", "b"], cut: "4." }
  function splitLines(text) {
    const lines = text.split('\n');
    const last = lines.pop();
    for (let i = 0; i < lines.length; i++) {
      const line = lines[i];
      if (line.endsWith('\r')) lines[i] = line.slice(0, -1);
    }
    return { lines, cut: last === '' ? null : last };
  }

  // Parses a whole table.
  //
  // Returns { ok: true, table } or { ok: false, error } where error is one sentence naming what
  // is wrong and on which line. A file that is not this layout gives no partial table at all.
  //
  // A file with more rows than a complete table is refused: respx_7waves never writes one, and
  // drawing tens of thousands of rows of gaps would stall the page.
  //
  // table = {
  //   rows: number of rows read,
  //   cut: null, or { line, length } for a last line without its line end, left out,
  //   completeRows: 2,991,
  //   periods: [rows] in seconds, increasing,
  //   values: { Acc: [33 waves][rows], Vel: ..., Dis: ... } with null for a gap,
  //   gaps: {
  //     total,
  //     byText: { "********": n, "nan": n, ... } in order of first appearance,
  //     byWave: { Acc: [33 counts], Vel: ..., Dis: ... },
  //     textAt(row, quantity, wave) -> the text of a gap's field without padding (quantity is
  //       the index into QUANTITIES), read again from its line when asked: a hostile table can
  //       hold a different text in each of its 296,109 fields, too many to keep one by one,
  //     beyond: how many of them are numbers beyond what F8.2 prints,
  //   },
  // }
  function parseTable(input) {
    // A byte-order mark is what an editor adds on saving; it is not part of the header.
    const text = input.charCodeAt(0) === 0xfeff ? input.slice(1) : input;
    const { lines, cut } = splitLines(text);
    if (lines.length === 0) {
      if (cut !== null) {
        return fail(
          `The file ends inside its first line (${formatCount(cut.length)} characters, no line ` +
            `end): not even the header was written whole.`
        );
      }
      return fail('The file is empty: a spectrum table starts with its header line.');
    }
    const headerError = checkHeader(lines[0]);
    if (headerError) return fail(headerError);

    const rows = lines.length - 1;
    if (rows > COMPLETE_ROWS) {
      return fail(
        `The file has ${formatCount(rows)} rows after its header; a spectrum table from ` +
          `respx_7waves has at most ${formatCount(COMPLETE_ROWS)} (0.050 s to 15.000 s).`
      );
    }
    const periods = new Array(rows);
    const values = {};
    const byWave = {};
    for (const q of QUANTITIES) {
      values[q] = [];
      byWave[q] = new Array(WAVES).fill(0);
      for (let w = 0; w < WAVES; w++) values[q].push(new Array(rows));
    }
    const byText = new Map();
    let total = 0;
    let beyond = 0;

    for (let r = 0; r < rows; r++) {
      const lineNo = r + 2;
      const line = lines[r + 1];
      if (line.trim() === '') {
        return fail(
          `Line ${lineNo} is empty; every row of a spectrum table has ${FIELDS} fields ` +
            `(the period, then ${FIELDS - 1} values).`
        );
      }
      const fields = line.split(',');
      if (fields.length !== FIELDS) {
        return fail(
          `Line ${lineNo} has ${formatCount(fields.length)} field${fields.length === 1 ? '' : 's'}; ` +
            `every row of a spectrum table has ${FIELDS} (the period, then ${FIELDS - 1} values).`
        );
      }
      const period = readNumber(fields[0]);
      if (period === null) {
        return fail(
          `Line ${lineNo} does not start with a period: ${describeField(fields[0])} is not a number.`
        );
      }
      // A natural period is above zero, and a logarithmic axis has no place for one that is not.
      if (!(period > 0)) {
        return fail(`Line ${lineNo} has the period ${fields[0].trim()} s; periods are above zero.`);
      }
      if (r > 0 && !(period > periods[r - 1])) {
        return fail(
          `Line ${lineNo} is out of order: its period ${fields[0].trim()} s does not come after ` +
            `${lines[r].split(',', 1)[0].trim()} s on line ${lineNo - 1} (periods increase down ` +
            `the table).`
        );
      }
      periods[r] = period;

      let f = 1;
      for (let qi = 0; qi < QUANTITIES.length; qi++) {
        const waves = values[QUANTITIES[qi]];
        for (let w = 0; w < WAVES; w++, f++) {
          let value = readNumber(fields[f]);
          if (value !== null && beyondF82(value)) {
            value = null;
            beyond++;
          }
          waves[w][r] = value;
          if (value === null) {
            const name = gapName(fields[f]);
            byText.set(name, (byText.get(name) || 0) + 1);
            byWave[QUANTITIES[qi]][w]++;
            total++;
          }
        }
      }
    }

    return {
      ok: true,
      table: {
        rows,
        completeRows: COMPLETE_ROWS,
        cut: cut === null ? null : { line: lines.length + 1, length: cut.length },
        periods,
        values,
        gaps: {
          total,
          byText: Object.fromEntries(byText),
          byWave,
          textAt: (row, quantity, wave) => gapName(lines[row + 1].split(',')[1 + quantity * WAVES + wave]),
          beyond,
        },
      },
    };
  }

  function fail(error) {
    return { ok: false, error };
  }

  const api = {
    QUANTITIES,
    WAVES,
    FIELDS,
    COMPLETE_ROWS,
    F82_MAX,
    F82_MIN,
    parseTable,
    readNumber,
    formatCount,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.SpectraTable = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
