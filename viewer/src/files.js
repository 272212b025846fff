// The small text files around a table: a target spectrum the user gives, respx_gather's
// manifest and a record file's title line (to name the waves), and the files the page exports
// (the suite as CSV, a "period value" spectrum function).
//
// Pure functions of text, shared by the page and the node tests (a plain script that sets
// `SpectraFiles` in a browser, a CommonJS module under node).
(function (root) {
  'use strict';

  const NUMBER = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

  function readNumber(text) {
    if (!NUMBER.test(text)) return null;
    const v = Number(text);
    return Number.isFinite(v) ? v : null;
  }

  function lineSplit(text) {
    const body = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
    return body.split(/\r\n|\n|\r/);
  }

  // A target spectrum as two columns, period (s) and value:
  //   T,Sa            <- header lines at the top are skipped
  //   0.05, 0.412
  //   0.1;0,6         <- with semicolons, a comma is the decimal mark
  //   0.2<tab>0.75
  // Values are separated by a comma, a semicolon, blanks or a tab; columns beyond the second are
  // left out (and counted). Empty lines are skipped anywhere. Periods must be above zero and
  // increase.
  // Returns { ok: true, points: [[T, v], ...], skipped, extraColumns } or { ok: false, error }.
  function parseTarget(text) {
    const lines = lineSplit(text);
    const points = [];
    let skipped = 0;
    let extraColumns = 0;
    for (let i = 0; i < lines.length; i++) {
      const line = lines[i].trim();
      if (line === '') continue;
      const fields = splitTargetLine(line);
      const t = fields.length >= 2 ? readNumber(fields[0]) : null;
      const v = fields.length >= 2 ? readNumber(fields[1]) : null;
      if (t === null || v === null) {
        if (points.length === 0) {
          skipped++;
          continue;
        }
        return {
          ok: false,
          error: `Line ${i + 1} of the target is not a period and a value: ${JSON.stringify(line.slice(0, 60))}.`,
        };
      }
      if (!(t > 0)) {
        return { ok: false, error: `Line ${i + 1} of the target has the period ${fields[0]}; periods are above zero.` };
      }
      if (points.length > 0 && !(t > points[points.length - 1][0])) {
        return {
          ok: false,
          error: `Line ${i + 1} of the target is out of order: ${fields[0]} s does not come after ${points[points.length - 1][0]} s.`,
        };
      }
      if (fields.length > 2) extraColumns++;
      points.push([t, v]);
    }
    if (points.length < 2) {
      return { ok: false, error: 'The target has fewer than two lines of a period and a value.' };
    }
    return { ok: true, points, skipped, extraColumns };
  }

  function splitTargetLine(line) {
    if (line.includes(';')) {
      return line.split(';').map((f) => f.trim().replace(',', '.'));
    }
    return line.split(/[\s,]+/).filter((f) => f !== '');
  }

  // CSV as RFC 4180 writes it: fields separated by commas, a field in double quotes may hold
  // commas, line ends and doubled quotes. Returns the records as arrays of strings, or null
  // where a quote is left open.
  //   parseCsv('a,"b,""c"""\r\n') -> [["a", 'b,"c"']]
  function parseCsv(text) {
    const records = [];
    let record = [];
    let field = '';
    let i = 0;
    let quoted = false;
    const n = text.length;
    while (i < n) {
      const c = text[i];
      if (quoted) {
        if (c === '"') {
          if (text[i + 1] === '"') {
            field += '"';
            i += 2;
            continue;
          }
          quoted = false;
          i++;
          continue;
        }
        field += c;
        i++;
        continue;
      }
      if (c === '"' && field === '') {
        quoted = true;
        i++;
      } else if (c === ',') {
        record.push(field);
        field = '';
        i++;
      } else if (c === '\r' || c === '\n') {
        record.push(field);
        records.push(record);
        record = [];
        field = '';
        i += c === '\r' && text[i + 1] === '\n' ? 2 : 1;
      } else {
        field += c;
        i++;
      }
    }
    if (quoted) return null;
    if (field !== '' || record.length > 0) {
      record.push(field);
      records.push(record);
    }
    return records;
  }

  // The manifest respx_gather writes beside a record (`quake.waves.txt`), with this header:
  const MANIFEST_COLUMNS = [
    'wave', 'title', 'source', 'format', 'station', 'component', 'event', 'samples', 'dt_s',
    'input_unit', 'factor', 'output_unit', 'pga', 'pga_time_s',
  ];
  // and one line per wave. pga is the peak ground acceleration in output_unit (gal, m/s2, mm/s2
  // or g).
  // Returns { ok: true, waves: [{ wave, title, source, event, station, component, outputUnit,
  // pga, pgaTime }] } or { ok: false, error }.
  function parseManifest(text) {
    const body = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
    const records = parseCsv(body);
    if (records === null) return { ok: false, error: 'The manifest has a quote that is never closed.' };
    const rows = records.filter((r) => !(r.length === 1 && r[0] === ''));
    if (rows.length === 0 || rows[0].join(',') !== MANIFEST_COLUMNS.join(',')) {
      return {
        ok: false,
        error: `This is not a manifest of respx_gather: its first line is not "${MANIFEST_COLUMNS.join(',')}".`,
      };
    }
    const waves = [];
    for (let r = 1; r < rows.length; r++) {
      const f = rows[r];
      if (f.length !== MANIFEST_COLUMNS.length) {
        return {
          ok: false,
          error: `Line ${r + 1} of the manifest has ${f.length} fields; its header has ${MANIFEST_COLUMNS.length}.`,
        };
      }
      const wave = Number(f[0]);
      if (!Number.isInteger(wave) || wave < 1 || wave > 33) {
        return { ok: false, error: `Line ${r + 1} of the manifest names wave ${JSON.stringify(f[0])}; waves are 1 to 33.` };
      }
      if (waves.some((w) => w.wave === wave)) {
        return { ok: false, error: `Line ${r + 1} of the manifest names wave ${wave} a second time.` };
      }
      waves.push({
        wave,
        title: f[1],
        source: f[2],
        station: f[4],
        component: f[5],
        event: f[6],
        outputUnit: f[11],
        pga: readNumber(f[12]),
        pgaTime: readNumber(f[13]),
      });
    }
    return { ok: true, waves };
  }

  // A record file's first line, as the program reads its titles: a title ends at a blank,
  // comma, tab or slash unless it is quoted ('Acc 1, NS' or "Acc 1, NS"); the first names the
  // time column, the next 33 the waves. Only plain titles count: a line whose titles are numbers
  // (a record without a title line) or that has fewer than 34 gives none.
  // Returns the 33 wave titles, or null.
  //   recordTitles('time(s),acc01(gal),...,acc33(gal)') -> ['acc01(gal)', ..., 'acc33(gal)']
  function recordTitles(line) {
    const titles = [];
    let i = 0;
    const n = line.length;
    while (i < n && titles.length < 34) {
      const c = line[i];
      if (c === ' ' || c === ',' || c === '\t' || c === '\r' || c === '\n') {
        i++;
        continue;
      }
      if (c === '/') break;
      if (c === "'" || c === '"') {
        const end = line.indexOf(c, i + 1);
        if (end < 0) return null;
        titles.push(line.slice(i + 1, end));
        i = end + 1;
        continue;
      }
      let j = i;
      while (j < n && !' ,\t/\r\n'.includes(line[j])) j++;
      titles.push(line.slice(i, j));
      i = j;
    }
    if (titles.length < 34) return null;
    const waves = titles.slice(1, 34);
    if (waves.some((t) => t.trim() === '' || readNumber(t.trim()) !== null)) return null;
    return waves;
  }

  // A field for a CSV file: quoted when it holds a comma, a quote or a line end (RFC 4180).
  function csvField(v) {
    const s = v === null || v === undefined ? '' : String(v);
    return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
  }

  // Numbers in exported files: six significant digits, no float noise, '' for no value.
  //   number6(0.1 + 0.2) -> "0.3";  number6(1234567) -> "1234570";  number6(null) -> ""
  function number6(v) {
    if (v === null || v === undefined || !Number.isFinite(v)) return '';
    return String(Number(v.toPrecision(6)));
  }

  // The suite as CSV (CR LF): one line per period with the mean, its spread, the target, the
  // ratio, the scaled mean and the waves whose point is uncertain; then the check's parameters
  // as name,value lines; then each wave's factors.
  // suite = { unit, rows: [{ period, mean, sigma, target, ratio, scaledMean, uncertain: [wave
  // numbers] }], sigmaLabel, parameters: [[name, value], ...], waves: [{ wave, title,
  // leastSquares, geometric }] }
  function suiteCsv(suite) {
    const u = suite.unit;
    const lines = [
      ['period_s', `mean_${u}`, suite.sigmaLabel, `target_${u}`, 'ratio', `scaled_mean_${u}`, 'uncertain_waves'].join(','),
    ];
    for (const r of suite.rows) {
      lines.push(
        [
          r.period.toFixed(4),
          number6(r.mean),
          number6(r.sigma),
          number6(r.target),
          number6(r.ratio),
          number6(r.scaledMean),
          r.uncertain.join(' '),
        ].join(',')
      );
    }
    lines.push('', 'parameter,value');
    for (const [name, value] of suite.parameters) lines.push(`${csvField(name)},${csvField(value)}`);
    lines.push('', 'wave,title,least_squares_factor,geometric_factor');
    for (const w of suite.waves) {
      lines.push([w.wave, csvField(w.title), number6(w.leastSquares), number6(w.geometric)].join(','));
    }
    return lines.join('\r\n') + '\r\n';
  }

  // A spectrum as structural-analysis programs import a response-spectrum function from a file:
  // an optional comment line, then one period and one value per line, separated by a blank
  // (CR LF). Periods without a value are left out.
  //   periodValueText([0.05, 0.1], [0.412, null], 'mean PSA, g') -> "mean PSA, g\r\n0.0500 0.412\r\n"
  function periodValueText(periods, values, comment) {
    const lines = [];
    const note = (comment || '').replace(/[\r\n]+/g, ' ').trim();
    if (note) lines.push(note);
    for (let i = 0; i < periods.length; i++) {
      if (values[i] === null || values[i] === undefined || !Number.isFinite(values[i])) continue;
      lines.push(`${periods[i].toFixed(4)} ${number6(values[i])}`);
    }
    return lines.join('\r\n') + '\r\n';
  }

  const api = {
    parseTarget,
    parseCsv,
    MANIFEST_COLUMNS,
    parseManifest,
    recordTitles,
    csvField,
    number6,
    suiteCsv,
    periodValueText,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.SpectraFiles = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
