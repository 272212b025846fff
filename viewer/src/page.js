// The page: reads a table the user picks or drops, draws its spectra with uPlot in the units the
// user chooses, checks the suite of ticked waves against a design spectrum, and exports the
// result. The arithmetic lives in table.js, stats.js, chart.js, design.js and files.js; this
// file wires it to the page.
(function () {
  'use strict';

  const { QUANTITIES, WAVES, parseTable, formatCount } = SpectraTable;
  const { acrossWaves, positiveOnly } = SpectraStats;
  const Chart = SpectraChart;
  const Design = SpectraDesign;
  const Files = SpectraFiles;

  // The panels, in page order. Acc, Vel and Dis are the table's own columns; PSA and PSV are
  // derived from Dis; the ratio panel and the tripartite plot belong to the check.
  const PANELS = {
    Acc: { title: 'Acc: true absolute acceleration', kind: 'acc' },
    Vel: { title: 'Vel: true relative velocity', kind: 'vel' },
    Dis: { title: 'Dis: relative displacement', kind: 'dis' },
    PSA: { title: 'PSA: pseudo-acceleration ω²·Dis (derived from Dis)', kind: 'acc' },
    PSV: { title: 'PSV: pseudo-velocity ω·Dis (derived from Dis)', kind: 'vel' },
    Ratio: { title: 'Suite mean / target', kind: 'ratio' },
    Tripartite: { title: 'Tripartite: PSV against period, with lines of constant Dis and PSA', kind: 'vel' },
  };
  const PANEL_KEYS = Object.keys(PANELS);
  // Velocity and displacement follow the acceleration unit shown.
  const DISPLAY = {
    g: { acc: 'g', vel: 'cm/s', dis: 'cm', base: 'gal' },
    'm/s2': { acc: 'm/s²', vel: 'm/s', dis: 'm', base: 'm/s2' },
    gal: { acc: 'gal', vel: 'cm/s', dis: 'cm', base: 'gal' },
  };
  const UNIT_NAMES = { gal: 'gal', 'm/s2': 'm/s²', 'mm/s2': 'mm/s²', g: 'g' };
  const STAT_LABELS = {
    arithmetic: ['mean', 'mean + σ', 'mean − σ'],
    lognormal: ['geometric mean', 'exp(μ + σ)', 'exp(μ − σ)'],
  };
  // A complete table is 2.7 MB; a file many times that is something else, and reading it whole
  // as text would only stall the page.
  const MAX_BYTES = 16 * 1024 * 1024;
  // Only the first line of a record file is read; 64 KiB holds a title line of 34 titles.
  const TITLE_BYTES = 64 * 1024;
  const SYNC_KEY = 'respx-spectra';
  const GAP_KINDS_LISTED = 5;
  const BAND_FILL = 'rgba(255, 170, 0, 0.16)';
  const TARGET_STROKE = '#c0392b';

  const state = {
    table: null,
    fileName: '',
    visible: new Array(WAVES).fill(true),
    names: null, // { source, titles: [33] or null, manifest }
    axes: 'linear',
    xaxis: 'period',
    stats: 'arithmetic',
    recordUnit: 'gal',
    displayUnit: 'g',
    shownPanels: new Set(PANEL_KEYS),
    derived: null, // spectra in display units, [quantity][wave][row]
    check: null,
    targetPoints: null, // from a file: [[T, value], ...] in the target unit
    targetFileName: '',
    applied: null, // { kind, factors: [33] }
    zoom: null, // { xaxis, axes, min, max } while zoomed on period
    charts: {},
    statistics: {},
    tripartiteLabels: [],
    cursorRow: null,
    loadToken: 0,
    loads: 0,
    timing: null,
    downloads: 0,
  };

  const $ = (id) => document.getElementById(id);

  // Hues a golden angle apart, so that waves next to each other in the list differ clearly.
  function waveColor(w, alpha = 0.8) {
    return `hsla(${Math.round((w * 137.508) % 360)}, 70%, 42%, ${alpha})`;
  }

  function setStatus(status) {
    document.body.dataset.status = status;
  }

  function showMessage(kind, text) {
    const box = $('message');
    box.className = kind ? `message ${kind}` : 'message';
    box.textContent = text || '';
    box.hidden = !text;
  }

  function setNotices(list) {
    const box = $('notices');
    box.textContent = '';
    for (const text of list) {
      const li = document.createElement('li');
      li.textContent = text;
      box.appendChild(li);
    }
    box.hidden = list.length === 0;
  }

  function plural(n, word, many = `${word}s`) {
    return `${formatCount(n)} ${n === 1 ? word : many}`;
  }

  function waveName(w) {
    const titles = state.names && state.names.titles;
    return titles && titles[w] ? titles[w] : `wave ${w + 1}`;
  }

  // Numbers on the page: four significant digits, as plain decimals.
  function fmt(v, digits = 4) {
    if (v === null || v === undefined || !Number.isFinite(v)) return '—';
    if (v === 0) return '0';
    const mag = Math.abs(v);
    if (mag >= 1e6 || mag < 1e-4) return v.toExponential(digits - 1);
    return String(Number(v.toPrecision(digits)));
  }

  // ---- Loading -------------------------------------------------------------------------------

  async function loadFile(file) {
    const token = ++state.loadToken;
    setStatus('reading');
    showMessage('info', `Reading ${file.name}…`);
    if (file.size > MAX_BYTES) {
      refuse(
        file.name,
        `${file.name} is ${formatCount(Math.round(file.size / 1048576))} MB, far larger than a ` +
          `spectrum table (a complete one is about 2.7 MB).`
      );
      return;
    }
    const t0 = performance.now();
    let text;
    try {
      text = await file.text();
    } catch (err) {
      refuse(file.name, `${file.name} could not be read: ${err.message}`);
      return;
    }
    if (token !== state.loadToken) return; // a later file took its place
    const t1 = performance.now();
    const result = parseTable(text);
    const t2 = performance.now();
    if (!result.ok) {
      refuse(file.name, result.error);
      return;
    }
    state.table = result.table;
    state.fileName = file.name;
    state.cursorRow = null;
    state.applied = null;
    state.zoom = null;
    // Waves switched off were chosen for the last table; a new one starts with all of them, or
    // with the manifest's when one is loaded.
    resetSuite();
    render();
    // uPlot draws in a microtask queued while the charts were made; this await comes after it.
    await Promise.resolve();
    const t3 = performance.now();
    // The next frame is the first that shows the charts and the check.
    await nextFrame();
    if (token !== state.loadToken) return;
    const t4 = performance.now();
    state.timing = {
      readMs: t1 - t0,
      parseMs: t2 - t1,
      drawMs: t3 - t2,
      onScreenMs: t4 - t0,
      bytes: file.size,
      checked: state.check !== null && state.check.result !== null,
    };
    $('timing').textContent =
      `${file.name}: read in ${state.timing.readMs.toFixed(0)} ms, parsed in ` +
      `${state.timing.parseMs.toFixed(0)} ms, drawn and checked in ${state.timing.drawMs.toFixed(0)} ms.`;
    finishLoad('shown');
  }

  function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }

  function finishLoad(status) {
    state.loads++;
    document.body.dataset.loads = String(state.loads);
    setStatus(status);
  }

  // A file that is not a spectrum table replaces whatever was shown: leaving the last table up
  // beside the message would invite reading it as this file's.
  function refuse(name, error) {
    state.table = null;
    state.fileName = name;
    state.check = null;
    destroyCharts();
    $('viewer').hidden = true;
    $('design').hidden = true;
    $('empty').hidden = false;
    $('summary').hidden = true;
    setNotices([]);
    $('timing').textContent = '';
    showMessage('error', `${name} is not shown. ${error}`);
    finishLoad('refused');
  }

  function resetSuite() {
    const manifest = state.names && state.names.manifest;
    for (let w = 0; w < WAVES; w++) {
      state.visible[w] = manifest ? manifest.some((m) => m.wave === w + 1) : true;
    }
  }

  // Wave names from respx_gather's manifest or from a record file's title line. Only the first
  // 64 KiB of the file is read: a record runs to tens of megabytes, its titles are on line 1.
  async function loadNames(file) {
    let text;
    try {
      text = await file.slice(0, TITLE_BYTES).text();
    } catch (err) {
      showMessage('error', `${file.name} could not be read: ${err.message}`);
      return;
    }
    let names = null;
    if (text.replace(/^\ufeff/, '').startsWith(Files.MANIFEST_COLUMNS.join(','))) {
      const whole = file.size > TITLE_BYTES ? await file.text() : text;
      const m = Files.parseManifest(whole);
      if (!m.ok) {
        showMessage('error', `${file.name}: ${m.error}`);
        names = { source: file.name, titles: null, manifest: null, note: 'none (the manifest was refused)' };
      } else {
        const titles = new Array(WAVES).fill(null);
        for (const wave of m.waves) titles[wave.wave - 1] = wave.title || null;
        names = { source: file.name, titles, manifest: m.waves };
        const units = new Set(m.waves.map((w) => w.outputUnit));
        if (units.size === 1) {
          const unit = [...units][0];
          if (unit in UNIT_NAMES) {
            state.recordUnit = unit;
            $('record-unit').value = unit;
          }
        }
      }
    } else {
      const line = text.split(/\r?\n/, 1)[0];
      const titles = Files.recordTitles(line);
      names = { source: file.name, titles, manifest: null };
      if (!titles) names.note = `none in ${file.name} (no title line of 34 plain titles): waves are "wave N"`;
    }
    state.names = names;
    renderNames();
    if (state.table) {
      if (names.manifest) resetSuite();
      refreshAll();
    }
    document.body.dataset.names = String(Number(document.body.dataset.names || 0) + 1);
  }

  function renderNames() {
    const n = state.names;
    let text = 'wave 1 … wave 33';
    if (n && n.note) text = n.note;
    else if (n && n.manifest) {
      text =
        `${n.source}: ${plural(n.manifest.length, 'wave')} from respx_gather's manifest ` +
        `(${UNIT_NAMES[state.recordUnit]}); the others are left out of the suite`;
    } else if (n && n.titles) text = `${n.source}: the record's titles`;
    $('sum-names').textContent = text;
  }

  async function loadTarget(file) {
    const text = await file.text();
    const r = Files.parseTarget(text);
    state.targetFileName = file.name;
    $('target-file-name').textContent = file.name;
    if (!r.ok) {
      state.targetPoints = null;
      state.targetError = `${file.name}: ${r.error}`;
    } else {
      state.targetPoints = r.points;
      state.targetError = null;
      state.targetNote =
        (r.skipped ? `${plural(r.skipped, 'header line')} skipped` : '') +
        (r.extraColumns ? `${r.skipped ? '; ' : ''}columns beyond the second left out` : '');
    }
    refreshCheck();
    document.body.dataset.targets = String(Number(document.body.dataset.targets || 0) + 1);
  }

  // ---- Units and derived spectra -------------------------------------------------------------

  function units() {
    return DISPLAY[state.displayUnit];
  }

  // The table's spectra in the display units, with PSA and PSV derived from Dis, and which
  // points of them are uncertain.
  function derive() {
    const t = state.table;
    const accF = Design.unitFactor(state.recordUnit, state.displayUnit);
    const baseF = Design.unitFactor(state.recordUnit, units().base);
    const scale = (waves, f) => waves.map((wave) => wave.map((v) => (v === null ? null : v * f)));
    const acc = scale(t.values.Acc, accF);
    const vel = scale(t.values.Vel, baseF);
    const dis = scale(t.values.Dis, baseF);
    const psa = [];
    const psv = [];
    const uncertain = [];
    for (let w = 0; w < WAVES; w++) {
      const a = new Array(t.rows);
      const v = new Array(t.rows);
      const u = new Array(t.rows);
      for (let i = 0; i < t.rows; i++) {
        const d = t.values.Dis[w][i];
        u[i] = Design.isUncertainDis(d);
        if (d === null) {
          a[i] = v[i] = null;
          continue;
        }
        const p = Design.pseudoFromDis(t.periods[i], d);
        a[i] = p.psa * accF;
        v[i] = p.psv * baseF;
      }
      psa.push(a);
      psv.push(v);
      uncertain.push(u);
    }
    state.derived = { Acc: acc, Vel: vel, Dis: dis, PSA: psa, PSV: psv, uncertain };
  }

  function factorOf(w) {
    return state.applied ? state.applied.factors[w] : 1;
  }

  // A wave's values as drawn: scaled when a scaling is applied.
  function drawnWave(q, w) {
    const f = factorOf(w);
    const wave = state.derived[q][w];
    return f === 1 ? wave : wave.map((v) => (v === null ? null : v * f));
  }

  // ---- The check -----------------------------------------------------------------------------

  function readNumberInput(id) {
    const v = Number($(id).value);
    return $(id).value.trim() !== '' && Number.isFinite(v) ? v : null;
  }

  function damping() {
    const v = readNumberInput('damping');
    return v === null ? null : v / 100;
  }

  function fraction() {
    const f = $('fraction').value;
    return f === 'typed' ? readNumberInput('fraction-typed') : Number(f);
  }

  function band() {
    const mode = $('band-mode').value;
    if (mode !== 'range') {
      const t1 = readNumberInput('t1');
      if (t1 === null || !(t1 > 0)) return null;
      const b = Design.bandFromT1(t1, mode);
      $('band-lo').value = String(Number(b.lo.toPrecision(10)));
      $('band-hi').value = String(Number(b.hi.toPrecision(10)));
      return { ...b, t1, mode };
    }
    const lo = readNumberInput('band-lo');
    const hi = readNumberInput('band-hi');
    if (lo === null || hi === null || !(hi >= lo) || !(lo >= 0)) return null;
    return { lo, hi, mode };
  }

  // The target at the table's periods in the display unit, with what describes it; or
  // { values: null, error } when it cannot be had.
  function targetAtPeriods() {
    const source = $('target-source').value;
    const t = state.table;
    const unit = $('target-unit').value;
    const toDisplay = Design.unitFactor(unit, state.displayUnit);
    const xi = damping();
    if (source === 'none') return { values: null, error: null };
    if (xi === null) return { values: null, error: 'Give the table damping.' };
    if (source === 'file') {
      if (state.targetError) return { values: null, error: state.targetError };
      if (!state.targetPoints) return { values: null, error: 'Pick a target file: two columns, period and value.' };
      const values = t.periods.map((p) => {
        const v = Design.interpolateLogLog(state.targetPoints, p);
        return v === null ? null : v * toDisplay;
      });
      const pts = state.targetPoints;
      return {
        values,
        describe: `${state.targetFileName} (${plural(pts.length, 'point')}, ${fmt(pts[0][0])}–${fmt(pts[pts.length - 1][0])} s, ${UNIT_NAMES[unit]}, log–log interpolation${state.targetNote ? '; ' + state.targetNote : ''})`,
        source,
      };
    }
    if (source === 'asce7') {
      const sds = readNumberInput('asce-sds');
      const sd1 = readNumberInput('asce-sd1');
      const tl = readNumberInput('asce-tl');
      if (!(sds > 0) || !(sd1 > 0) || !(tl > 0)) return { values: null, error: 'Give SDS, SD1 and TL above zero.' };
      const mce = $('asce-mce').checked;
      const k = (mce ? Design.ASCE7_MCE_FACTOR : 1) * toDisplay;
      return {
        values: t.periods.map((p) => Design.asce7(p, { sds, sd1, tl }) * k),
        describe:
          `ASCE 7 ${mce ? 'MCE_R (1.5 × design)' : 'design'} response spectrum, SDS ${fmt(sds)} ${UNIT_NAMES[unit]}, ` +
          `SD1 ${fmt(sd1)} ${UNIT_NAMES[unit]}, TL ${fmt(tl)} s`,
        source,
        parameters: [['target', 'ASCE 7'], ['SDS', sds], ['SD1', sd1], ['TL_s', tl], ['MCE_R', mce ? 'yes' : 'no']],
      };
    }
    const type = Number($('ec8-type').value);
    const ground = $('ec8-ground').value;
    const ag = readNumberInput('ec8-ag');
    if (!(ag > 0)) return { values: null, error: 'Give ag above zero.' };
    const params = { type, ground, ag, damping: xi };
    const p = Design.ec8Parameters(type, ground);
    return {
      values: t.periods.map((period) => {
        const v = Design.ec8(period, params);
        return v === null ? null : v * toDisplay;
      }),
      describe:
        `EN 1998-1 type ${type}, ground ${ground}, ag ${fmt(ag)} ${UNIT_NAMES[unit]} (S ${p.S}, TB ${p.TB} s, ` +
        `TC ${p.TC} s, TD ${p.TD} s, η ${fmt(Design.ec8Eta(xi))}; defined to 4 s)`,
      source,
      ec8: { ...params, S: p.S, unit },
      parameters: [['target', 'EN 1998-1'], ['type', type], ['ground', ground], ['ag', ag], ['S', p.S], ['eta', Design.ec8Eta(xi)]],
    };
  }

  function computeCheck() {
    const t = state.table;
    const quantity = $('check-quantity').value;
    const kind = state.stats === 'lognormal' ? 'lognormal' : 'arithmetic';
    const k = Design.unitFactor(state.recordUnit, state.displayUnit);
    // The spectra compared, in the display unit: PSA with the true Acc at its uncertain points,
    // or Acc throughout.
    let spectra;
    let fallback = null;
    if (quantity === 'psa') {
      fallback = Design.psaWithFallback(t.periods, t.values.Acc, t.values.Dis);
      spectra = fallback.spectra.map((w) => w.map((v) => (v === null ? null : v * k)));
    } else {
      spectra = state.derived.Acc;
    }
    const suite = [];
    for (let w = 0; w < WAVES; w++) if (state.visible[w]) suite.push(w);
    const suiteSpectra = suite.map((w) => spectra[w]);
    const target = targetAtPeriods();
    const b = band();
    const frac = fraction();
    const stats =
      suite.length > 0
        ? acrossWaves(suiteSpectra, t.rows, kind)
        : { centre: new Array(t.rows).fill(null), lower: [], upper: [], excluded: 0 };
    const check = { quantity, kind, spectra, fallback, suite, stats, target, band: b, fraction: frac, result: null, notes: [] };
    if (fallback) {
      // Among the suite's waves only, and how many of them fall in the band.
      let all = 0;
      let inBand = 0;
      const diffs = [];
      for (const w of suite) {
        for (let i = 0; i < t.rows; i++) {
          if (!fallback.uncertain[w][i] || t.values.Dis[w][i] === null) continue;
          all++;
          if (b && t.periods[i] >= b.lo * (1 - 1e-9) && t.periods[i] <= b.hi * (1 + 1e-9)) inBand++;
          const a = t.values.Acc[w][i];
          const psa = Design.pseudoFromDis(t.periods[i], t.values.Dis[w][i]).psa;
          if (a > 0 && psa > 0) diffs.push(Math.abs(a - psa) / a);
        }
      }
      diffs.sort((x, y) => x - y);
      check.uncertain = { all, inBand, median: diffs.length ? diffs[Math.floor(diffs.length / 2)] : null, max: diffs.length ? diffs[diffs.length - 1] : null };
    }
    if (!target.values || !b || !(frac > 0)) {
      check.error = target.error || (!b ? 'Give the band: T1, or lo and hi.' : !(frac > 0) ? 'Give the fraction.' : null);
      return check;
    }
    check.result = Design.bandCheck(t.periods, stats.centre, target.values, { lo: b.lo, hi: b.hi, fraction: frac });
    check.factors = Design.waveFactors(t.periods, spectra, target.values, { lo: b.lo, hi: b.hi });
    check.ratio = t.periods.map((_, i) => {
      const m = stats.centre[i];
      const tv = target.values[i];
      return m !== null && tv !== null && tv > 0 ? m / tv : null;
    });
    if (state.applied) {
      const scaled = suite.map((w) => spectra[w].map((v) => (v === null ? null : v * state.applied.factors[w])));
      check.scaledMean = acrossWaves(scaled, t.rows, kind).centre;
      check.scaledRatio = check.scaledMean.map((m, i) => {
        const tv = target.values[i];
        return m !== null && tv !== null && tv > 0 ? m / tv : null;
      });
      check.scaledResult = Design.bandCheck(t.periods, check.scaledMean, target.values, { lo: b.lo, hi: b.hi, fraction: frac });
    }
    return check;
  }

  // The check's sentences: its result, then what the user must know to read it.
  function checkNotes(check) {
    const notes = [];
    const u = units().acc;
    const t = state.table;
    const xi = damping();
    if (check.quantity === 'psa') {
      let s =
        'The check compares PSA, ω²·Dis, derived from the table\'s Dis: codes and ground-motion models ' +
        'define their targets as 5 %-damped pseudo-acceleration, and the table\'s Acc is the true absolute ' +
        'acceleration.';
      if (check.uncertain && check.uncertain.all > 0) {
        s +=
          ` At ${plural(check.uncertain.all, 'point')} of the suite (${formatCount(check.uncertain.inBand)} in the band) the printed ` +
          'Dis has fewer than three significant digits, too coarse for ω²·Dis: the true Acc is taken there, ' +
          `labelled ≈ in the readout. There the two differ by a median ${fmt(100 * check.uncertain.median, 2)} % ` +
          `(at most ${fmt(100 * check.uncertain.max, 2)} %, mostly the coarseness of Dis).`;
      }
      notes.push(['info', s]);
    } else {
      notes.push([
        'warn',
        'The check compares the true absolute acceleration Acc. Codes define targets as pseudo-acceleration ' +
          '(ω²·SD), which the true Acc exceeds by a little at 5 % damping and short periods, more at long periods ' +
          'and high damping.',
      ]);
    }
    if (state.recordUnit === 'g' || state.recordUnit === 'm/s2') {
      notes.push([
        'warn',
        `The record is in ${UNIT_NAMES[state.recordUnit]}: the table prints two decimals, so its values carry few ` +
          'digits (a spectrum of 0.35 g prints as 0.35). Records in gal keep far more; records in mm/s² ten times ' +
          'the digits of gal. respx_gather converts records to gal.',
      ]);
    } else if (state.recordUnit === 'gal') {
      notes.push([
        'info',
        'Records in mm/s² would give ten times the digits of gal in the table, and Dis three digits from shorter ' +
          'periods on.',
      ]);
    }
    const source = $('target-source').value;
    if (source === 'asce7' && xi !== null && Math.abs(xi - 0.05) > 1e-9) {
      notes.push([
        'warn',
        `The table damping is ${fmt(100 * xi)} %: the ASCE 7 spectrum is for 5 % damping, and other dampings need ` +
          'the code\'s modification (not applied here).',
      ]);
    }
    if (source === 'ec8' && check.target.values && t.periods[t.rows - 1] > Design.EC8_LAST_PERIOD) {
      notes.push(['info', 'EN 1998-1\'s spectrum is defined up to 4 s: nothing is compared beyond.']);
    }
    notes.push([
      'info',
      'This is a check of single components. ASCE 7-16/22 scale pairs of components by their maximum-direction ' +
        'spectrum, and ASCE 7-10 by the SRSS of each pair (a typed fraction such as 1.3): a one-component table ' +
        'cannot give either.',
    ]);
    if (source === 'ec8' && check.target.ec8) {
      const e = check.target.ec8;
      const n = check.suite.length;
      if (n < 3) notes.push(['fail', `EN 1998-1 asks for at least 3 records; the suite has ${n}.`]);
      const manifest = state.names && state.names.manifest;
      if (!manifest) {
        notes.push([
          'warn',
          `EN 1998-1 also asks that the suite's mean zero-period value (its peak ground accelerations) be at least ` +
            `ag·S = ${fmt(e.ag * e.S)} ${UNIT_NAMES[e.unit]}. The table starts at 0.05 s: this condition is unchecked ` +
            '(load respx_gather\'s manifest to check it).',
        ]);
      } else {
        const pgas = check.suite.map((w) => {
          const m = manifest.find((x) => x.wave === w + 1);
          if (!m || m.pga === null || !(m.outputUnit in Design.UNITS)) return null;
          return m.pga * Design.unitFactor(m.outputUnit, e.unit) * factorOf(w);
        });
        const c = Design.ec8SuiteConditions(pgas, { ag: e.ag, S: e.S });
        if (c.pass === null) {
          notes.push(['warn', 'The manifest does not give every wave of the suite a peak ground acceleration: the zero-period condition is unchecked.']);
        } else {
          notes.push([
            c.pass ? 'pass' : 'fail',
            `Mean peak ground acceleration of the suite (from the manifest${state.applied ? ', scaled' : ''}): ` +
              `${fmt(c.mean)} ${UNIT_NAMES[e.unit]}, ${c.pass ? 'at least' : 'below'} ag·S = ${fmt(c.required)} ` +
              `${UNIT_NAMES[e.unit]} (EN 1998-1 §3.2.3.1.2(4)b).`,
          ]);
        }
      }
    }
    return notes;
  }

  function renderCheck() {
    const check = state.check;
    const result = $('check-result');
    const notesBox = $('check-notes');
    notesBox.textContent = '';
    result.className = 'check-result';
    delete result.dataset.pass;
    const u = units().acc;
    if (!check.result) {
      result.textContent =
        check.error || 'Choose a target to check the suite against: from a file, ASCE 7 or EN 1998-1.';
    } else {
      const r = check.result;
      const q = check.quantity === 'psa' ? 'PSA' : 'Acc';
      const mean = check.kind === 'lognormal' ? 'geometric mean' : 'mean';
      const b = check.band;
      if (r.minRatio === null) {
        result.textContent = `No period of ${fmt(b.lo)}–${fmt(b.hi)} s has both a suite ${mean} and a target: nothing to check.`;
        result.classList.add('fail');
        result.dataset.pass = 'false';
      } else {
        result.dataset.pass = String(r.pass);
        result.classList.add(r.pass ? 'pass' : 'fail');
        result.textContent =
          `${r.pass ? 'Passes' : 'Fails'}: over ${fmt(b.lo)}–${fmt(b.hi)} s the suite ${mean} of ${q} ` +
          `(${plural(check.suite.length, 'wave')}) is at least ${fmt(r.minRatio)} × the target, at ${r.atPeriod.toFixed(3)} s ` +
          `(required ${fmt(check.fraction)}). Suite factor ${r.scale === null ? '—' : fmt(r.scale)}: the smallest ` +
          'common factor with which the suite passes.';
        if (check.scaledResult && check.scaledResult.minRatio !== null) {
          const s = check.scaledResult;
          result.textContent +=
            ` Scaled (${applyLabel(state.applied.kind)}): least ratio ${fmt(s.minRatio)} at ${s.atPeriod.toFixed(3)} s, ` +
            `${s.pass ? 'passes' : 'fails'}.`;
        }
      }
    }
    for (const [kind, text] of checkNotes(check)) {
      const li = document.createElement('li');
      li.className = kind;
      li.textContent = text;
      notesBox.appendChild(li);
    }
    $('unapply').disabled = !state.applied;
    $('apply').disabled = !check.result || check.result.scale === null;
  }

  function applyLabel(kind) {
    return kind === 'suite' ? 'suite factor' : kind === 'leastSquares' ? "each wave's least-squares factor" : "each wave's geometric factor";
  }

  function applyScaling() {
    const check = state.check;
    if (!check || !check.result || check.result.scale === null) return;
    const kind = $('apply-kind').value;
    const factors = new Array(WAVES).fill(1);
    for (let w = 0; w < WAVES; w++) {
      if (kind === 'suite') factors[w] = check.result.scale;
      else {
        const f = check.factors[w][kind];
        factors[w] = f === null ? 1 : f;
      }
    }
    state.applied = { kind, factors };
    refreshAll();
  }

  // ---- Drawing -------------------------------------------------------------------------------

  function render() {
    const table = state.table;
    $('empty').hidden = true;
    $('viewer').hidden = false;
    $('design').hidden = false;
    renderSummary();
    if (table.rows < table.completeRows) {
      showMessage(
        'notice',
        `Interrupted table: ${formatCount(table.rows)} of ${formatCount(table.completeRows)} rows` +
          (table.rows > 0
            ? `, ending at ${table.periods[table.rows - 1].toFixed(4)} s.`
            : ', so there is nothing to draw.')
      );
    } else {
      showMessage(null, '');
    }
    const notices = [];
    if (table.cut) {
      notices.push(
        `Line ${formatCount(table.cut.line)} has no line end (${plural(table.cut.length, 'character')}): the run ` +
          'was cut while writing it, as a run ended by SIGKILL or a full disk leaves a table. It is left out; the ' +
          'whole lines before it are drawn.'
      );
    }
    if (table.gaps.beyond > 0) {
      notices.push(
        `${plural(table.gaps.beyond, 'value')} beyond what F8.2 prints (above 99999.99 or below −9999.99) ` +
          `${table.gaps.beyond === 1 ? 'is' : 'are'} treated as gaps: respx_7waves prints such values as ********.`
      );
    }
    setNotices(notices);
    buildPanels();
    refreshAll();
  }

  function renderSummary() {
    const t = state.table;
    $('summary').hidden = false;
    $('sum-file').textContent = state.fileName;
    $('sum-rows').textContent = formatCount(t.rows);
    $('sum-periods').textContent =
      t.rows > 0 ? `${t.periods[0].toFixed(4)} – ${t.periods[t.rows - 1].toFixed(4)} s` : 'none';
    renderNames();
    const gaps = $('sum-gaps');
    gaps.dataset.total = String(t.gaps.total);
    if (t.gaps.total === 0) {
      gaps.textContent = 'none';
      gaps.classList.remove('has-gaps');
      return;
    }
    // A hostile table can hold a different text in every field: a few kinds are named, the
    // rest counted.
    const entries = Object.entries(t.gaps.byText).sort((a, b) => b[1] - a[1]);
    const shown = entries.slice(0, GAP_KINDS_LISTED);
    let kinds = shown.map(([text, n]) => `${JSON.stringify(text.length > 16 ? text.slice(0, 15) + '…' : text)} ×${formatCount(n)}`).join(', ');
    if (entries.length > shown.length) kinds += ` … and ${formatCount(entries.length - shown.length)} more kinds`;
    let waves = 0;
    for (let w = 0; w < WAVES; w++) {
      if (QUANTITIES.some((q) => t.gaps.byWave[q][w] > 0)) waves++;
    }
    gaps.textContent =
      `${formatCount(t.gaps.total)} (${kinds}) in ${plural(waves, 'wave')}, ` +
      `left out of lines and statistics`;
    gaps.classList.add('has-gaps');
  }

  function destroyCharts() {
    for (const key of Object.keys(state.charts)) {
      state.charts[key].destroy();
      delete state.charts[key];
    }
  }

  function buildPanels() {
    const box = $('panels');
    if (box.querySelector('.panel')) return;
    const switches = $('panel-switches');
    switches.textContent = 'Panels: ';
    for (const key of PANEL_KEYS) {
      const label = document.createElement('label');
      label.innerHTML = `<input type="checkbox" data-panel="${key}"> ${key}`;
      const input = label.querySelector('input');
      input.checked = state.shownPanels.has(key);
      input.addEventListener('change', () => {
        if (input.checked) state.shownPanels.add(key);
        else state.shownPanels.delete(key);
        refreshAll();
      });
      switches.appendChild(label);
      const fig = document.createElement('figure');
      fig.className = 'panel';
      fig.dataset.panel = key;
      fig.dataset.quantity = key;
      fig.innerHTML =
        '<figcaption><span class="panel-title"></span><span class="panel-note"></span>' +
        '<button type="button" class="save-png">Save PNG</button></figcaption><div class="chart"></div>';
      fig.querySelector('.panel-title').textContent = PANELS[key].title;
      fig.querySelector('.save-png').addEventListener('click', () => savePanel(key));
      box.appendChild(fig);
    }
  }

  function axisUnit(key) {
    const kind = PANELS[key].kind;
    return kind === 'ratio' ? '' : units()[kind];
  }

  function xName() {
    return state.xaxis === 'frequency' ? 'Frequency (Hz)' : 'Period (s)';
  }

  // Arrays in the order of the x axis: frequencies increase where periods decrease, and uPlot
  // wants x increasing.
  function xOrder(values) {
    return state.xaxis === 'frequency' ? values.slice().reverse() : values;
  }

  function xValues() {
    const p = state.table.periods;
    return state.xaxis === 'frequency' ? p.map((t) => 1 / t).reverse() : p;
  }

  function rowOfIndex(idx) {
    return state.xaxis === 'frequency' ? state.table.rows - 1 - idx : idx;
  }

  function xOfPeriod(p) {
    return state.xaxis === 'frequency' ? 1 / p : p;
  }

  // Everything that follows from the table, the units, the suite and the target: the check, the
  // charts, the readout.
  function refreshAll() {
    if (!state.table) return;
    derive();
    state.check = computeCheck();
    renderCheck();
    buildCharts();
    buildWaveTable();
    updateReadout();
    updatePvSources();
  }

  function refreshCheck() {
    if (!state.table) return;
    refreshAll();
  }

  function chartSize(panel) {
    const chartBox = panel.querySelector('.chart');
    const width = Math.max(320, Math.floor(chartBox.clientWidth));
    const height = Math.min(380, Math.max(220, Math.floor(window.innerHeight / 3) - 40));
    return { width, height };
  }

  function buildCharts() {
    // A zoom on period survives a redraw (a wave switched, a unit changed), not a change of axis.
    const zoom = state.zoom && state.zoom.xaxis === state.xaxis && state.zoom.axes === state.axes ? state.zoom : null;
    buildChartsAfresh();
    if (zoom) {
      for (const u of Object.values(state.charts)) u.setScale('x', { min: zoom.min, max: zoom.max });
    }
    state.zoom = zoom;
  }

  function buildChartsAfresh() {
    destroyCharts();
    state.tripartiteLabels = [];
    const table = state.table;
    for (const key of PANEL_KEYS) {
      const panel = document.querySelector(`.panel[data-panel="${key}"]`);
      const box = panel.querySelector('.chart');
      box.textContent = '';
      const shown = state.shownPanels.has(key);
      panel.hidden = !shown;
      if (!shown) continue;
      if (table.rows === 0) {
        box.innerHTML = '<p class="no-rows">No rows to draw.</p>';
        setPanelNote(key, []);
        continue;
      }
      if (key === 'Ratio' && !(state.check && state.check.result)) {
        box.innerHTML = '<p class="no-rows">Choose a target to see the suite mean against it.</p>';
        setPanelNote(key, []);
        continue;
      }
      const prepared = key === 'Ratio' ? ratioData() : spectrumData(key);
      const size = chartSize(panel);
      state.charts[key] = new uPlot(chartOptions(key, size, prepared), prepared.data, box);
      setPanelNote(key, prepared.notes, prepared.hidden || 0);
    }
  }

  // The arrays for one spectrum panel: x, the 33 waves (PSA and PSV twice: the certain points,
  // then the uncertain ones drawn faint), the suite statistics, the target.
  function spectrumData(key) {
    const t = state.table;
    const logY = state.axes === 'loglog' || key === 'Tripartite';
    const q = key === 'Tripartite' ? 'PSV' : key;
    const split = q === 'PSA' || q === 'PSV';
    const series = [];
    const data = [xValues()];
    let hidden = 0;
    const push = (values, look, countHidden) => {
      let v = values;
      if (logY) {
        const p = positiveOnly(values);
        if (countHidden) hidden += p.hidden;
        v = p.values;
      }
      data.push(xOrder(v));
      series.push(look);
    };
    for (let w = 0; w < WAVES; w++) {
      const values = drawnWave(q, w);
      const look = { label: `Wave ${w + 1}`, stroke: waveColor(w), width: 1, show: state.visible[w] };
      if (!split) {
        push(values, look, state.visible[w]);
        continue;
      }
      const u = state.derived.uncertain[w];
      // The certain points, and the uncertain ones with their neighbours so the two lines meet.
      push(values.map((v, i) => (u[i] ? null : v)), look, state.visible[w]);
      push(
        values.map((v, i) => (u[i] || u[i - 1] || u[i + 1] ? v : null)),
        { label: `Wave ${w + 1} (uncertain)`, stroke: waveColor(w, 0.35), width: 1, dash: [2, 3], show: state.visible[w] },
        false
      );
    }
    // The suite's statistics: of the compared spectra on the panel of the check's quantity, of
    // the panel's own values elsewhere.
    const check = state.check;
    const checkPanel = check && ((check.quantity === 'psa' && q === 'PSA') || (check.quantity === 'acc' && q === 'Acc'));
    const suiteWaves = [];
    for (let w = 0; w < WAVES; w++) if (state.visible[w]) suiteWaves.push(checkPanel ? scaleWave(check.spectra[w], w) : drawnWave(q, w));
    const kind = state.stats === 'none' ? null : state.stats;
    const stats = kind && suiteWaves.length > 0 ? acrossWaves(suiteWaves, t.rows, kind) : null;
    state.statistics[key] = stats;
    const labels = STAT_LABELS[kind] || STAT_LABELS.arithmetic;
    const none = new Array(t.rows).fill(null);
    push(stats ? stats.centre : none, { label: labels[0], stroke: '#111', width: 2.5, show: !!stats }, false);
    push(stats ? stats.upper : none, { label: labels[1], stroke: '#111', width: 1.25, dash: [6, 4], show: !!stats }, false);
    push(stats ? stats.lower : none, { label: labels[2], stroke: '#111', width: 1.25, dash: [6, 4], show: !!stats }, false);
    // The target, on the acceleration panels, and as PSV = PSA·T/2π on the tripartite plot.
    let target = check && check.target.values;
    if (target && key === 'Tripartite') {
      const toVel = Design.unitFactor(state.displayUnit, units().base);
      target = target.map((v, i) => (v === null ? null : (v * toVel * t.periods[i]) / (2 * Math.PI)));
    }
    const drawTarget = target && (key === 'Acc' || key === 'PSA' || key === 'Tripartite');
    push(drawTarget ? target : none, { label: 'target', stroke: TARGET_STROKE, width: 3, dash: [10, 4], show: !!drawTarget }, false);
    const notes = [];
    if (hidden > 0) notes.push(`${plural(hidden, 'point')} at or below zero not drawn on the log axis`);
    if (stats && stats.excluded > 0) notes.push(`log-normal statistics leave out ${plural(stats.excluded, 'value')} at or below zero`);
    if (split) notes.push('faint dashes: from a Dis of fewer than three digits');
    if (checkPanel && check.fallback) notes.push('suite mean of the compared spectra (true Acc at the uncertain points)');
    if (state.applied) notes.push(`scaled by ${applyLabel(state.applied.kind)}`);
    return { data, series, notes, hidden, logY, statsStart: series.length - 4 };
  }

  function scaleWave(values, w) {
    const f = factorOf(w);
    return f === 1 ? values : values.map((v) => (v === null ? null : v * f));
  }

  function ratioData() {
    const check = state.check;
    const rows = state.table.rows;
    const logY = state.axes === 'loglog';
    const fix = (v) => (logY ? positiveOnly(v).values : v);
    const data = [xValues(), xOrder(fix(check.ratio))];
    const series = [{ label: 'mean / target', stroke: '#111', width: 2 }];
    data.push(xOrder(fix(check.scaledRatio || new Array(rows).fill(null))));
    series.push({ label: 'scaled mean / target', stroke: '#1f5fbf', width: 2, show: !!check.scaledRatio });
    data.push(new Array(rows).fill(check.fraction));
    series.push({ label: `fraction ${fmt(check.fraction)}`, stroke: TARGET_STROKE, width: 1.5, dash: [8, 4] });
    data.push(new Array(rows).fill(1));
    series.push({ label: '1', stroke: 'rgba(0,0,0,0.45)', width: 1 });
    return { data, series, notes: [], logY };
  }

  function chartOptions(key, size, prepared) {
    const logX = state.axes !== 'linear' || key === 'Tripartite';
    const logY = prepared.logY;
    const grid = { stroke: 'rgba(0,0,0,0.08)', width: 1 };
    const ticks = { stroke: 'rgba(0,0,0,0.25)', width: 1, size: 5 };
    const unit = axisUnit(key);
    const yLabel =
      key === 'Ratio' ? 'mean / target' : key === 'Tripartite' ? `PSV (${unit})` : `${key} (${unit})`;
    return {
      width: size.width,
      height: size.height,
      series: [{ label: xName() }, ...prepared.series],
      bands:
        prepared.statsStart !== undefined && state.stats !== 'none'
          ? [{ series: [prepared.statsStart + 2, prepared.statsStart + 3], fill: 'rgba(0,0,0,0.07)' }]
          : [],
      legend: { show: false },
      focus: { alpha: 0.25 },
      cursor: {
        sync: { key: SYNC_KEY, setSeries: false },
        focus: { prox: 6 },
        drag: { x: true, y: false },
        points: { size: 5 },
      },
      scales: {
        x: logX ? { time: false, distr: 3, log: 10, range: xRange } : { time: false, range: xRange },
        y: logY ? { distr: 3, log: 10, range: (u, a, b) => Chart.logRange(a, b) } : { range: (u, a, b) => Chart.linearRange(a, b) },
      },
      axes: [
        { label: xName(), labelSize: 18, size: 30, grid, ticks, filter: logX ? xTickFilter : undefined, values: logX ? logTicks : undefined },
        { label: yLabel, labelSize: 20, size: 60, grid, ticks, values: logY ? logTicks : undefined },
      ],
      hooks: {
        drawClear: [(u) => drawBand(u)],
        draw: key === 'Tripartite' ? [(u) => drawDiagonals(u)] : [],
        setScale: [(u, k) => k === 'x' && shareZoom(u)],
        setCursor: [(u) => onCursor(u.cursor.idx)],
      },
    };
  }

  function xRange(u, min, max) {
    if (state.xaxis === 'frequency' && min == null) return [1 / 15, 20];
    return Chart.periodRange(min, max);
  }

  function xTickFilter(u, splits) {
    const decade = Math.abs(u.valToPos(10, 'x') - u.valToPos(1, 'x'));
    return Chart.filterLogTicks(splits, decade);
  }

  function logTicks(u, splits) {
    return splits.map((v) => (v == null ? '' : Chart.formatTick(v)));
  }

  // The check's period band, shaded under the lines of every panel.
  function drawBand(u) {
    const b = state.check && state.check.band;
    if (!b || !state.check.target.values) return;
    const x0 = xOfPeriod(b.lo);
    const x1 = xOfPeriod(b.hi);
    const p0 = u.valToPos(Math.min(x0, x1), 'x', true);
    const p1 = u.valToPos(Math.max(x0, x1), 'x', true);
    const { left, top, width, height } = u.bbox;
    const a = Math.max(left, Math.min(p0, p1));
    const z = Math.min(left + width, Math.max(p0, p1));
    if (!(z > a)) return;
    const ctx = u.ctx;
    ctx.save();
    ctx.fillStyle = BAND_FILL;
    ctx.fillRect(a, top, z - a, height);
    ctx.restore();
  }

  // The tripartite plot's diagonals: constant Dis (falling with period) and constant PSA
  // (rising), each labelled with its value in the display units.
  function drawDiagonals(u) {
    const xs = u.scales.x;
    const ys = u.scales.y;
    if (xs.min == null || ys.min == null) return;
    const un = units();
    // The plot's PSV is in the velocity unit: Dis lines in the matching length unit (factor 1),
    // PSA lines in the display acceleration unit.
    const toAcc = Design.unitFactor(un.base, state.displayUnit);
    const lines = Chart.tripartiteLines(
      { xMin: xs.min, xMax: xs.max, yMin: ys.min, yMax: ys.max },
      state.xaxis,
      { toDis: 1, toAcc, most: 9 }
    );
    const ctx = u.ctx;
    const dpr = uPlot.pxRatio;
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
    ctx.font = `${Math.round(11 * dpr)}px system-ui, sans-serif`;
    ctx.textBaseline = 'middle';
    const labels = [];
    for (const [family, color, unitName] of [['dis', 'rgba(30, 100, 60, 0.55)', un.dis], ['acc', 'rgba(120, 40, 140, 0.55)', un.acc]]) {
      for (const line of lines[family]) {
        const px = (p) => [u.valToPos(p[0], 'x', true), u.valToPos(p[1], 'y', true)];
        const [x0, y0] = px(line.from);
        const [x1, y1] = px(line.to);
        ctx.strokeStyle = color;
        ctx.lineWidth = dpr;
        ctx.setLineDash([4 * dpr, 3 * dpr]);
        ctx.beginPath();
        ctx.moveTo(x0, y0);
        ctx.lineTo(x1, y1);
        ctx.stroke();
        // A label only where the line runs long enough across the plot to carry it, kept inside.
        if (Math.hypot(x1 - x0, y1 - y0) < 90 * dpr) continue;
        const text = `${family === 'dis' ? 'Dis' : 'PSA'} ${Chart.formatTick(line.value)} ${unitName}`;
        const [ax, ly] = px(line.at);
        const width = ctx.measureText(text).width;
        const lx = Math.min(ax + 3 * dpr, u.bbox.left + u.bbox.width - width - 2 * dpr);
        ctx.fillStyle = color.replace('0.55', '0.9');
        ctx.fillText(text, lx, ly);
        labels.push({ family, value: line.value, text, x: lx / dpr, y: ly / dpr, from: [x0 / dpr, y0 / dpr], to: [x1 / dpr, y1 / dpr] });
      }
    }
    ctx.restore();
    state.tripartiteLabels = labels;
  }

  // The panels are one picture of the table: a zoom on period in one is a zoom in all.
  let sharingZoom = false;
  function shareZoom(from) {
    if (sharingZoom) return;
    sharingZoom = true;
    try {
      const { min, max } = from.scales.x;
      const x = xValues();
      const full = min <= x[0] && max >= x[x.length - 1];
      state.zoom = full ? null : { xaxis: state.xaxis, axes: state.axes, min, max };
      for (const u of Object.values(state.charts)) {
        if (u !== from && (u.scales.x.min !== min || u.scales.x.max !== max)) u.setScale('x', { min, max });
      }
    } finally {
      sharingZoom = false;
    }
  }

  function setPanelNote(key, notes, hidden = 0) {
    const panel = document.querySelector(`.panel[data-panel="${key}"]`);
    panel.dataset.hidden = String(hidden);
    panel.querySelector('.panel-note').textContent = notes.join('; ');
  }

  // Switching waves in or out of the suite: everything that depends on the suite follows.
  function applyVisibility() {
    if (!state.table) return;
    refreshAll();
  }

  // ---- Readout and wave switches -------------------------------------------------------------

  const READOUT_QUANTITIES = ['Acc', 'Vel', 'Dis', 'PSA', 'PSV'];

  function buildWaveTable() {
    const un = units();
    const head = $('readout-head');
    head.innerHTML = '';
    const cols = [
      ['Wave', ''],
      ...READOUT_QUANTITIES.map((q) => [q, q === 'Vel' || q === 'PSV' ? un.vel : q === 'Dis' ? un.dis : un.acc]),
      ['LS', "Each wave's least-squares factor onto the target over the band"],
      ['geo', "Each wave's geometric factor onto the target over the band"],
    ];
    for (const [name, unit] of cols) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = name;
      if (unit && name !== 'LS' && name !== 'geo') {
        th.title = `${name} in ${unit}`;
        th.appendChild(document.createElement('br'));
        const small = document.createElement('small');
        small.textContent = unit;
        th.appendChild(small);
      } else if (unit) th.title = unit;
      head.appendChild(th);
    }
    const body = $('waves-body');
    body.textContent = '';
    const t = state.table;
    const factors = state.check && state.check.factors;
    for (let w = 0; w < WAVES; w++) {
      const tr = document.createElement('tr');
      tr.dataset.wave = String(w + 1);
      const gaps = QUANTITIES.map((q) => t.gaps.byWave[q][w]);
      const gapTotal = gaps.reduce((a, b) => a + b, 0);
      tr.innerHTML =
        '<th scope="row"><label><input type="checkbox" class="wave-switch"> <span class="swatch"></span><span class="name"></span></label></th>' +
        READOUT_QUANTITIES.map((q) => `<td class="value" data-q="${q}"></td>`).join('') +
        '<td class="factor" data-f="leastSquares"></td><td class="factor" data-f="geometric"></td>';
      tr.querySelector('.swatch').style.background = waveColor(w, 1);
      tr.querySelector('.name').textContent = waveName(w);
      if (gapTotal > 0) {
        tr.querySelector('th').title = `gaps: ${QUANTITIES.map((q, i) => `${q} ${gaps[i]}`).join(', ')}`;
        tr.classList.add('has-gaps');
      }
      tr.dataset.gaps = String(gapTotal);
      const box = tr.querySelector('input');
      box.checked = state.visible[w];
      box.setAttribute('aria-label', `${waveName(w)} in the suite`);
      box.addEventListener('change', () => {
        state.visible[w] = box.checked;
        applyVisibility();
      });
      if (factors && state.visible[w]) {
        tr.querySelector('[data-f="leastSquares"]').textContent = fmt(factors[w].leastSquares);
        tr.querySelector('[data-f="geometric"]').textContent = fmt(factors[w].geometric);
      }
      body.appendChild(tr);
    }
    const labels = STAT_LABELS[state.stats] || STAT_LABELS.arithmetic;
    const statsBody = $('stats-body');
    statsBody.textContent = '';
    statsBody.hidden = state.stats === 'none';
    labels.forEach((label, i) => {
      const tr = document.createElement('tr');
      tr.dataset.stat = String(i);
      tr.innerHTML =
        '<th scope="row"></th>' + READOUT_QUANTITIES.map((q) => `<td class="value" data-q="${q}"></td>`).join('') + '<td></td><td></td>';
      tr.querySelector('th').textContent = label;
      statsBody.appendChild(tr);
    });
    const shown = state.visible.filter(Boolean).length;
    document.querySelectorAll('#waves-body tr').forEach((tr, w) => tr.classList.toggle('off', !state.visible[w]));
    $('shown-count').textContent = `${shown} of ${WAVES} waves in the suite`;
  }

  function onCursor(idx) {
    if (idx == null || !state.table) return; // the readout keeps the last period read
    const row = rowOfIndex(idx);
    if (row === state.cursorRow) return;
    state.cursorRow = row;
    updateReadout();
  }

  function updateReadout() {
    const t = state.table;
    const row = state.cursorRow;
    const have = t && row != null && row < t.rows;
    $('readout-x-name').textContent = 'Period';
    $('readout-period').textContent = have
      ? `${t.periods[row].toFixed(4)} s` + (state.xaxis === 'frequency' ? ` (${fmt(1 / t.periods[row])} Hz)` : '')
      : '—';
    document.querySelectorAll('#waves-body tr').forEach((tr, w) => {
      tr.querySelectorAll('td.value').forEach((td) => {
        td.classList.remove('gap', 'uncertain');
        if (!have) {
          td.textContent = '';
          return;
        }
        const q = td.dataset.q;
        const v = drawnWave(q, w)[row];
        const source = q === 'PSA' || q === 'PSV' ? 'Dis' : q;
        if (v === null) {
          const qi = QUANTITIES.indexOf(source);
          td.textContent = t.gaps.textAt(row, qi, w);
          td.classList.add('gap');
          return;
        }
        const unsure = (q === 'PSA' || q === 'PSV') && state.derived.uncertain[w][row];
        td.textContent = (unsure ? '≈' : '') + readoutValue(q, v);
        td.classList.toggle('uncertain', unsure);
      });
    });
    document.querySelectorAll('#stats-body tr').forEach((tr, i) => {
      tr.querySelectorAll('td.value').forEach((td) => {
        const s = state.statistics[td.dataset.q];
        const line = s && [s.centre, s.upper, s.lower][i];
        const v = have && line ? line[row] : null;
        td.textContent = v == null ? (have ? '—' : '') : readoutValue(td.dataset.q, v);
      });
    });
  }

  // A value of the table's own columns in the record's own unit, unscaled, reads as the table
  // prints it (two decimals); anything converted or derived gets four significant digits.
  function readoutValue(q, v) {
    const own =
      !state.applied &&
      (q === 'Acc' ? state.displayUnit === state.recordUnit : (q === 'Vel' || q === 'Dis') && units().base === state.recordUnit);
    return own ? v.toFixed(2) : fmt(v);
  }

  // ---- Exports -------------------------------------------------------------------------------

  function baseName() {
    return state.fileName.replace(/\.[^.]*$/, '') || 'spectra';
  }

  function download(name, text, type) {
    const blob = new Blob([text], { type });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
    state.downloads++;
  }

  // The check's parameters as name, value pairs: the same for the CSV and the print view.
  function checkParameters() {
    const check = state.check;
    const xi = damping();
    const p = [
      ['table', state.fileName],
      ['record_unit', UNIT_NAMES[state.recordUnit]],
      ['unit', units().acc],
      ['damping', xi === null ? '' : Files.number6(xi)],
      ['quantity', check.quantity === 'psa' ? 'PSA = omega^2 Dis (pseudo, derived); true Acc at uncertain points' : 'Acc (true absolute)'],
      ['mean', check.kind],
      ['waves', check.suite.map((w) => w + 1).join(' ')],
    ];
    if (check.target.values) {
      p.push(['target_description', check.target.describe]);
      if (check.target.parameters) for (const [k, v] of check.target.parameters) p.push([k, typeof v === 'number' ? Files.number6(v) : v]);
      p.push(['target_unit', UNIT_NAMES[$('target-unit').value]]);
    }
    if (check.band) {
      p.push(['band_lo_s', Files.number6(check.band.lo)], ['band_hi_s', Files.number6(check.band.hi)]);
      if (check.band.t1) p.push(['T1_s', Files.number6(check.band.t1)]);
    }
    p.push(['fraction', Files.number6(check.fraction)]);
    if (check.result) {
      const r = check.result;
      p.push(
        ['least_ratio', Files.number6(r.minRatio)],
        ['at_period_s', r.atPeriod === null ? '' : r.atPeriod.toFixed(4)],
        ['pass', r.pass ? 'yes' : 'no'],
        ['suite_factor', Files.number6(r.scale)]
      );
    }
    if (check.uncertain) p.push(['uncertain_points', String(check.uncertain.all)], ['uncertain_points_in_band', String(check.uncertain.inBand)]);
    p.push(['applied_scaling', state.applied ? state.applied.kind : 'none']);
    return p;
  }

  function exportCsv() {
    const check = state.check;
    if (!check) return;
    const t = state.table;
    const sd = (i) => {
      const s = check.stats;
      if (!s.upper || s.upper[i] == null) return null;
      return check.kind === 'lognormal' ? Math.log(s.upper[i] / s.centre[i]) : s.upper[i] - s.centre[i];
    };
    const scaledMean = check.scaledMean || (check.result && check.result.scale !== null ? check.stats.centre.map((m) => (m === null ? null : m * check.result.scale)) : null);
    const rows = t.periods.map((period, i) => ({
      period,
      mean: check.stats.centre[i],
      sigma: sd(i),
      target: check.target.values ? check.target.values[i] : null,
      ratio: check.ratio ? check.ratio[i] : null,
      scaledMean: scaledMean ? scaledMean[i] : null,
      uncertain: check.fallback ? check.suite.filter((w) => check.fallback.uncertain[w][i] && t.values.Dis[w][i] !== null).map((w) => w + 1) : [],
    }));
    const unit = state.displayUnit;
    const parameters = checkParameters();
    parameters.push(['scaled_mean', state.applied ? `mean of the waves scaled by ${applyLabel(state.applied.kind)}` : 'mean times the suite factor']);
    const text = Files.suiteCsv({
      unit,
      sigmaLabel: check.kind === 'lognormal' ? 'sigma_ln' : `sigma_${unit}`,
      rows,
      parameters,
      waves: check.suite.map((w) => ({
        wave: w + 1,
        title: waveName(w),
        leastSquares: check.factors ? check.factors[w].leastSquares : null,
        geometric: check.factors ? check.factors[w].geometric : null,
      })),
    });
    download(`${baseName()}-suite.csv`, text, 'text/csv');
  }

  function updatePvSources() {
    const select = $('pv-source');
    const keep = select.value;
    select.textContent = '';
    const add = (value, text) => {
      const o = document.createElement('option');
      o.value = value;
      o.textContent = text;
      select.appendChild(o);
    };
    add('mean', 'the suite mean');
    for (let w = 0; w < WAVES; w++) add(String(w + 1), waveName(w));
    select.value = [...select.options].some((o) => o.value === keep) ? keep : 'mean';
  }

  // The compared quantity (PSA with Acc at its uncertain points, or Acc), as drawn (scaled when a
  // scaling is applied), of the suite mean or one wave, in g or m/s².
  function exportPeriodValue() {
    const check = state.check;
    if (!check) return;
    const t = state.table;
    const source = $('pv-source').value;
    const unit = $('pv-unit').value;
    const k = Design.unitFactor(state.displayUnit, unit);
    let values;
    if (source === 'mean') {
      values = check.scaledMean || check.stats.centre;
    } else {
      const w = Number(source) - 1;
      values = scaleWave(check.spectra[w], w);
    }
    values = values.map((v) => (v === null ? null : v * k));
    const name = source === 'mean' ? 'mean' : `wave${source}`;
    download(`${baseName()}-${name}-${unit === 'g' ? 'g' : 'ms2'}.txt`, Files.periodValueText(t.periods, values, $('pv-comment').value), 'text/plain');
  }

  // The print view: one page with the charts of the check and its summary; the browser's "Save
  // as PDF" makes the report.
  function buildPrintView() {
    const view = $('print-view');
    view.textContent = '';
    const check = state.check;
    if (!check) return;
    const h = document.createElement('h2');
    h.textContent = `Suite check: ${state.fileName}`;
    view.appendChild(h);
    const result = document.createElement('p');
    result.className = 'print-result';
    result.textContent = $('check-result').textContent;
    view.appendChild(result);
    const figures = document.createElement('div');
    figures.className = 'print-figures';
    const wanted = [check.quantity === 'psa' ? 'PSA' : 'Acc', 'Ratio', 'Tripartite'];
    for (const key of wanted) {
      const u = state.charts[key];
      if (!u) continue;
      const fig = document.createElement('figure');
      const img = document.createElement('img');
      img.src = u.ctx.canvas.toDataURL('image/png');
      img.alt = PANELS[key].title;
      const cap = document.createElement('figcaption');
      cap.textContent = PANELS[key].title;
      fig.append(img, cap);
      figures.appendChild(fig);
    }
    view.appendChild(figures);
    const dl = document.createElement('dl');
    dl.className = 'print-params';
    for (const [name, value] of checkParameters()) {
      const div = document.createElement('div');
      const dt = document.createElement('dt');
      dt.textContent = name.replace(/_/g, ' ');
      const dd = document.createElement('dd');
      dd.textContent = value;
      div.append(dt, dd);
      dl.appendChild(div);
    }
    view.appendChild(dl);
    if (check.factors) {
      const p = document.createElement('p');
      p.className = 'print-factors';
      p.textContent =
        'Wave factors (least squares / geometric): ' +
        check.suite.map((w) => `${waveName(w)} ${fmt(check.factors[w].leastSquares)} / ${fmt(check.factors[w].geometric)}`).join('; ');
      view.appendChild(p);
    }
    const notes = document.createElement('ul');
    notes.className = 'print-notes';
    for (const [, text] of checkNotes(check)) {
      const li = document.createElement('li');
      li.textContent = text;
      notes.appendChild(li);
    }
    for (const li of $('notices').querySelectorAll('li')) notes.appendChild(li.cloneNode(true));
    view.appendChild(notes);
  }

  function printView() {
    buildPrintView();
    window.print();
  }

  // ---- Saving a panel ------------------------------------------------------------------------

  function savePanel(key) {
    const u = state.charts[key];
    if (!u) return;
    const src = u.ctx.canvas;
    const scale = src.width / u.width;
    const pad = Math.round(12 * scale);
    const titleHeight = Math.round(26 * scale);
    const out = document.createElement('canvas');
    out.width = src.width + 2 * pad;
    out.height = src.height + titleHeight + 2 * pad;
    const ctx = out.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, out.width, out.height);
    ctx.fillStyle = '#111';
    ctx.font = `${Math.round(14 * scale)}px system-ui, sans-serif`;
    ctx.textBaseline = 'middle';
    const shown = state.visible.filter(Boolean).length;
    ctx.fillText(`${PANELS[key].title} — ${state.fileName} — ${shown} of ${WAVES} waves`, pad, pad + titleHeight / 2);
    ctx.drawImage(src, pad, pad + titleHeight);
    out.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = `${baseName()}-${key}.png`;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
    }, 'image/png');
  }

  // ---- Wiring --------------------------------------------------------------------------------

  function resizeCharts() {
    for (const [key, u] of Object.entries(state.charts)) {
      const size = chartSize(document.querySelector(`.panel[data-panel="${key}"]`));
      if (size.width !== u.width || size.height !== u.height) u.setSize(size);
    }
  }

  function showTargetBoxes() {
    const source = $('target-source').value;
    document.querySelector('.target-file-box').hidden = source !== 'file';
    document.querySelector('.asce-box').hidden = source !== 'asce7';
    document.querySelector('.ec8-box').hidden = source !== 'ec8';
    const range = $('band-mode').value === 'range';
    document.querySelector('.t1-box').hidden = range;
    $('band-lo').readOnly = !range;
    $('band-hi').readOnly = !range;
    $('fraction-typed').hidden = $('fraction').value !== 'typed';
  }

  function init() {
    $('file').addEventListener('change', (e) => {
      const file = e.target.files[0];
      if (file) loadFile(file);
      e.target.value = ''; // picking the same file again reads it again
    });
    $('names-file').addEventListener('change', (e) => {
      const file = e.target.files[0];
      if (file) loadNames(file);
      e.target.value = '';
    });
    $('target-file').addEventListener('change', (e) => {
      const file = e.target.files[0];
      if (file) loadTarget(file);
      e.target.value = '';
    });

    document.addEventListener('dragover', (e) => {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', (e) => {
      if (!e.relatedTarget) document.body.classList.remove('dragging');
    });
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      document.body.classList.remove('dragging');
      const file = e.dataTransfer.files && e.dataTransfer.files[0];
      if (file) loadFile(file);
    });

    const onChange = (id, fn) => $(id).addEventListener('change', fn);
    onChange('axes', (e) => {
      state.axes = e.target.value;
      refreshAll();
    });
    onChange('xaxis', (e) => {
      state.xaxis = e.target.value;
      refreshAll();
    });
    onChange('stats', (e) => {
      state.stats = e.target.value;
      refreshAll();
    });
    onChange('record-unit', (e) => {
      state.recordUnit = e.target.value;
      renderNames();
      refreshAll();
    });
    onChange('display-unit', (e) => {
      state.displayUnit = e.target.value;
      refreshAll();
    });
    // A scaling was computed for one check; changing the check takes it back.
    const checkInputs = [
      'target-source', 'target-unit', 'damping', 'asce-sds', 'asce-sd1', 'asce-tl', 'asce-mce', 'ec8-type',
      'ec8-ground', 'ec8-ag', 'check-quantity', 'band-mode', 't1', 'band-lo', 'band-hi', 'fraction', 'fraction-typed',
    ];
    for (const id of checkInputs) {
      onChange(id, () => {
        showTargetBoxes();
        state.applied = null;
        refreshCheck();
      });
    }
    $('apply').addEventListener('click', applyScaling);
    $('unapply').addEventListener('click', () => {
      state.applied = null;
      refreshAll();
    });
    $('show-all').addEventListener('click', () => {
      state.visible.fill(true);
      applyVisibility();
    });
    $('hide-all').addEventListener('click', () => {
      state.visible.fill(false);
      applyVisibility();
    });
    $('export-csv').addEventListener('click', exportCsv);
    $('export-pv').addEventListener('click', exportPeriodValue);
    $('print').addEventListener('click', printView);
    window.addEventListener('beforeprint', buildPrintView);

    let pending = 0;
    const onResize = () => {
      cancelAnimationFrame(pending);
      pending = requestAnimationFrame(resizeCharts);
    };
    window.addEventListener('resize', onResize);
    new ResizeObserver(onResize).observe($('panels'));

    state.axes = $('axes').value;
    state.xaxis = $('xaxis').value;
    state.stats = $('stats').value;
    state.recordUnit = $('record-unit').value;
    state.displayUnit = $('display-unit').value;
    showTargetBoxes();
    document.body.dataset.loads = '0';
    setStatus('empty');
  }

  // For tests and the curious: the state behind the page.
  window.spectraViewer = { state, loadFile, refreshAll };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
  else init();
})();
