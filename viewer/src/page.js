// The page: reads a table the user picks or drops, draws its three spectra with uPlot, and keeps
// the readout, the wave switches and the statistics in step with what is drawn.
(function () {
  'use strict';

  const { QUANTITIES, WAVES, parseTable, cellKey, formatCount } = SpectraTable;
  const { acrossWaves, positiveOnly } = SpectraStats;

  const TITLES = {
    Acc: 'Acc: absolute acceleration',
    Vel: 'Vel: relative velocity',
    Dis: 'Dis: relative displacement',
  };
  // Each spectrum's unit is the record's acceleration unit times a power of seconds.
  const UNIT_SUFFIX = { Acc: '', Vel: '·s', Dis: '·s²' };
  const STAT_LABELS = {
    arithmetic: ['mean', 'mean + σ', 'mean − σ'],
    lognormal: ['geometric mean', 'exp(μ + σ)', 'exp(μ − σ)'],
  };
  // A complete table is 2.7 MB; a file many times that is something else, and reading it whole
  // as text would only stall the page.
  const MAX_BYTES = 64 * 1024 * 1024;
  const SYNC_KEY = 'respx-spectra';

  const state = {
    table: null,
    fileName: '',
    visible: new Array(WAVES).fill(true),
    axes: 'linear', // 'linear' | 'logx' (log period) | 'loglog'
    stats: 'arithmetic', // 'arithmetic' | 'lognormal' | 'none'
    unit: '',
    charts: {},
    statistics: {},
    cursorRow: null,
    loadToken: 0,
    loads: 0,
    timing: null,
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
    // Waves switched off were chosen for the last table; a new one starts with all of them.
    state.visible.fill(true);
    render();
    // uPlot draws in a microtask queued while the charts were made; this await comes after it.
    await Promise.resolve();
    const t3 = performance.now();
    // The next frame is the first that shows the charts.
    await nextFrame();
    if (token !== state.loadToken) return;
    const t4 = performance.now();
    state.timing = {
      readMs: t1 - t0,
      parseMs: t2 - t1,
      drawMs: t3 - t2,
      onScreenMs: t4 - t0,
      bytes: file.size,
    };
    $('timing').textContent =
      `${file.name}: read in ${state.timing.readMs.toFixed(0)} ms, parsed in ` +
      `${state.timing.parseMs.toFixed(0)} ms, drawn in ${state.timing.drawMs.toFixed(0)} ms.`;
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
    destroyCharts();
    $('viewer').hidden = true;
    $('empty').hidden = false;
    $('summary').hidden = true;
    $('timing').textContent = '';
    showMessage('error', `${name} is not shown. ${error}`);
    finishLoad('refused');
  }

  // ---- Drawing -------------------------------------------------------------------------------

  function render() {
    const table = state.table;
    $('empty').hidden = true;
    $('viewer').hidden = false;
    renderSummary();
    if (table.rows < table.completeRows) {
      showMessage(
        'notice',
        `Interrupted table: ${formatCount(table.rows)} of ${formatCount(table.completeRows)} rows` +
          (table.rows > 0
            ? `, ending at ${table.periods[table.rows - 1].toFixed(4)} s.`
            : ', so there is nothing to draw.')
      );
    } else if (table.rows > table.completeRows) {
      showMessage(
        'notice',
        `This table has ${formatCount(table.rows)} rows; a complete one from respx_7waves has ` +
          `${formatCount(table.completeRows)}.`
      );
    } else {
      showMessage(null, '');
    }
    buildWaveTable();
    buildCharts();
    updateReadout();
  }

  function renderSummary() {
    const t = state.table;
    $('summary').hidden = false;
    $('sum-file').textContent = state.fileName;
    $('sum-rows').textContent = formatCount(t.rows);
    $('sum-periods').textContent =
      t.rows > 0 ? `${t.periods[0].toFixed(4)} – ${t.periods[t.rows - 1].toFixed(4)} s` : 'none';
    const gaps = $('sum-gaps');
    gaps.dataset.total = String(t.gaps.total);
    if (t.gaps.total === 0) {
      gaps.textContent = 'none';
      gaps.classList.remove('has-gaps');
      return;
    }
    const kinds = Object.entries(t.gaps.byText)
      .map(([text, n]) => `${JSON.stringify(text)} ×${formatCount(n)}`)
      .join(', ');
    let waves = 0;
    for (let w = 0; w < WAVES; w++) {
      if (QUANTITIES.some((q) => t.gaps.byWave[q][w] > 0)) waves++;
    }
    gaps.textContent =
      `${formatCount(t.gaps.total)} (${kinds}) in ${waves} wave${waves === 1 ? '' : 's'}, ` +
      `left out of lines and statistics`;
    gaps.classList.add('has-gaps');
  }

  function destroyCharts() {
    for (const q of QUANTITIES) {
      if (state.charts[q]) state.charts[q].destroy();
      delete state.charts[q];
    }
  }

  function axisLabel(q) {
    const unit = state.unit.trim() || 'record unit';
    return `${q} (${unit}${UNIT_SUFFIX[q]})`;
  }

  // The three charts share one height, chosen so that all three fit the window when it is tall
  // enough, and stay readable when it is not.
  function chartSize(panel) {
    const chartBox = panel.querySelector('.chart');
    const width = Math.max(320, Math.floor(chartBox.clientWidth));
    const top = $('panels').getBoundingClientRect().top + window.scrollY;
    const caption = panel.querySelector('figcaption').offsetHeight || 28;
    // Below each chart: the panel's padding and border and the gap to the next panel.
    const each = Math.floor((window.innerHeight - top - 12) / 3) - caption - 28;
    return { width, height: Math.min(440, Math.max(200, each)) };
  }

  function buildCharts() {
    destroyCharts();
    const table = state.table;
    for (const q of QUANTITIES) {
      const panel = document.querySelector(`.panel[data-quantity="${q}"]`);
      const box = panel.querySelector('.chart');
      box.textContent = '';
      panel.querySelector('.panel-title').textContent = TITLES[q];
      if (table.rows === 0) {
        box.innerHTML = '<p class="no-rows">No rows to draw.</p>';
        setPanelNote(q, { hidden: 0, statHidden: 0, excluded: 0 });
        continue;
      }
      const prepared = chartData(q);
      const size = chartSize(panel);
      state.charts[q] = new uPlot(chartOptions(q, size), prepared.data, box);
      setPanelNote(q, prepared);
    }
  }

  function chartOptions(q, size) {
    const logX = state.axes !== 'linear';
    const logY = state.axes === 'loglog';
    const showStats = state.stats !== 'none';
    const labels = STAT_LABELS[state.stats] || STAT_LABELS.arithmetic;
    const series = [{ label: 'Period (s)' }];
    for (let w = 0; w < WAVES; w++) {
      series.push({
        label: `Wave ${w + 1}`,
        stroke: waveColor(w),
        width: 1,
        show: state.visible[w],
      });
    }
    series.push(
      { label: labels[0], stroke: '#111', width: 2.5, show: showStats },
      { label: labels[1], stroke: '#111', width: 1.25, dash: [6, 4], show: showStats },
      { label: labels[2], stroke: '#111', width: 1.25, dash: [6, 4], show: showStats }
    );
    const upper = WAVES + 2;
    const lower = WAVES + 3;
    const grid = { stroke: 'rgba(0,0,0,0.08)', width: 1 };
    const ticks = { stroke: 'rgba(0,0,0,0.25)', width: 1, size: 5 };
    return {
      width: size.width,
      height: size.height,
      series,
      bands: showStats ? [{ series: [upper, lower], fill: 'rgba(0,0,0,0.07)' }] : [],
      legend: { show: false },
      focus: { alpha: 0.25 },
      cursor: {
        sync: { key: SYNC_KEY, setSeries: false },
        focus: { prox: 6 },
        drag: { x: true, y: false },
        points: { size: 5 },
      },
      scales: {
        x: logX
          ? { time: false, distr: 3, log: 10, range: periodRange }
          : { time: false, range: periodRange },
        y: logY ? { distr: 3, log: 10, range: logRange } : { range: linearRange },
      },
      axes: [
        {
          label: 'Period (s)',
          labelSize: 18,
          size: 30,
          grid,
          ticks,
          filter: logX ? periodTickFilter : undefined,
          values: logX ? logTicks : undefined,
        },
        {
          label: axisLabel(q),
          labelSize: 20,
          size: 60,
          grid,
          ticks,
          values: logY ? logTicks : undefined,
        },
      ],
      hooks: {
        setScale: [(u, key) => key === 'x' && shareZoom(u)],
        setCursor: [(u) => onCursor(u.cursor.idx)],
        setSeries: [(u, i, opts) => onFocus(opts && opts.focus ? i : null)],
      },
    };
  }

  // The three panels are one picture of the table: a zoom on period in one is a zoom in all.
  let sharingZoom = false;
  function shareZoom(from) {
    if (sharingZoom) return;
    sharingZoom = true;
    try {
      const { min, max } = from.scales.x;
      for (const u of Object.values(state.charts)) {
        if (u !== from && (u.scales.x.min !== min || u.scales.x.max !== max)) {
          u.setScale('x', { min, max });
        }
      }
    } finally {
      sharingZoom = false;
    }
  }

  const periodRange = (u, min, max) => SpectraChart.periodRange(min, max);
  const linearRange = (u, min, max) => SpectraChart.linearRange(min, max);
  const logRange = (u, min, max) => SpectraChart.logRange(min, max);

  // Which grid lines of a log period axis get a number, by the room a decade takes.
  function periodTickFilter(u, splits) {
    const decade = Math.abs(u.valToPos(10, 'x') - u.valToPos(1, 'x'));
    return SpectraChart.filterLogTicks(splits, decade);
  }

  // Log axes keep uPlot's choice of ticks but print them as plain decimals.
  function logTicks(u, splits) {
    return splits.map((v) => (v == null ? '' : SpectraChart.formatTick(v)));
  }

  // The arrays handed to uPlot for one spectrum: period, the 33 waves, then the centre and the
  // upper and lower statistic lines. On a log value axis the points at zero or below become gaps;
  // the counts of those and of the values log-normal statistics leave out go to the panel note.
  function chartData(q) {
    const table = state.table;
    const logY = state.axes === 'loglog';
    const waves = table.values[q];
    const shown = waves.filter((_, w) => state.visible[w]);
    const empty = () => new Array(table.rows).fill(null);
    const stats =
      state.stats === 'none' || shown.length === 0
        ? { centre: empty(), lower: empty(), upper: empty(), excluded: 0 }
        : acrossWaves(shown, table.rows, state.stats);
    state.statistics[q] = stats;

    const data = [table.periods];
    let hidden = 0;
    for (let w = 0; w < WAVES; w++) {
      if (!logY) {
        data.push(waves[w]);
        continue;
      }
      const p = positiveOnly(waves[w]);
      if (state.visible[w]) hidden += p.hidden;
      data.push(p.values);
    }
    let statHidden = 0;
    for (const line of [stats.centre, stats.upper, stats.lower]) {
      if (!logY) {
        data.push(line);
        continue;
      }
      const p = positiveOnly(line);
      statHidden += p.hidden;
      data.push(p.values);
    }
    return { data, hidden, statHidden, excluded: stats.excluded };
  }

  function setPanelNote(q, prepared) {
    const panel = document.querySelector(`.panel[data-quantity="${q}"]`);
    panel.dataset.hidden = String(prepared.hidden);
    const notes = [];
    if (prepared.hidden > 0) {
      notes.push(
        `${formatCount(prepared.hidden)} point${prepared.hidden === 1 ? '' : 's'} at or below ` +
          `zero not drawn on the log axis`
      );
    }
    if (prepared.statHidden > 0) {
      notes.push(`${formatCount(prepared.statHidden)} statistic points at or below zero not drawn`);
    }
    if (prepared.excluded > 0) {
      notes.push(
        `log-normal statistics leave out ${formatCount(prepared.excluded)} value` +
          `${prepared.excluded === 1 ? '' : 's'} at or below zero`
      );
    }
    panel.querySelector('.panel-note').textContent = notes.join('; ');
  }

  // Switching waves keeps the charts and any zoom on period; only the data and the statistics
  // are refreshed.
  function applyVisibility() {
    if (!state.table) return;
    for (const q of QUANTITIES) {
      const u = state.charts[q];
      const prepared = chartData(q);
      setPanelNote(q, prepared);
      if (!u) continue;
      const zoomed = [u.scales.x.min, u.scales.x.max];
      const full = [state.table.periods[0], state.table.periods[state.table.rows - 1]];
      u.batch(() => {
        for (let w = 0; w < WAVES; w++) {
          if (u.series[w + 1].show !== state.visible[w]) {
            u.setSeries(w + 1, { show: state.visible[w] });
          }
        }
        u.setData(prepared.data, true);
        if (zoomed[0] > full[0] || zoomed[1] < full[1]) {
          u.setScale('x', { min: zoomed[0], max: zoomed[1] });
        }
      });
    }
    updateWaveSwitches();
    updateReadout();
  }

  // ---- Readout and wave switches -------------------------------------------------------------

  function buildWaveTable() {
    const body = $('waves-body');
    body.textContent = '';
    const t = state.table;
    for (let w = 0; w < WAVES; w++) {
      const tr = document.createElement('tr');
      tr.dataset.wave = String(w + 1);
      const gaps = QUANTITIES.map((q) => t.gaps.byWave[q][w]);
      const gapTotal = gaps.reduce((a, b) => a + b, 0);
      tr.innerHTML =
        `<th scope="row"><label><input type="checkbox" class="wave-switch"> ` +
        `<span class="swatch"></span>${w + 1}</label></th>` +
        QUANTITIES.map((q) => `<td class="value" data-q="${q}"></td>`).join('') +
        `<td class="gaps"></td>`;
      tr.querySelector('.swatch').style.background = waveColor(w, 1);
      const box = tr.querySelector('input');
      box.checked = state.visible[w];
      box.setAttribute('aria-label', `Show wave ${w + 1}`);
      box.addEventListener('change', () => {
        state.visible[w] = box.checked;
        applyVisibility();
      });
      const gapCell = tr.querySelector('.gaps');
      gapCell.textContent = gapTotal > 0 ? formatCount(gapTotal) : '';
      gapCell.dataset.count = String(gapTotal);
      if (gapTotal > 0) {
        gapCell.title = QUANTITIES.map((q, i) => `${q} ${gaps[i]}`).join(', ');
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
        `<th scope="row"></th>` +
        QUANTITIES.map((q) => `<td class="value" data-q="${q}"></td>`).join('') +
        `<td></td>`;
      tr.querySelector('th').textContent = label;
      statsBody.appendChild(tr);
    });
    updateWaveSwitches();
  }

  function updateWaveSwitches() {
    const shown = state.visible.filter(Boolean).length;
    document.querySelectorAll('#waves-body tr').forEach((tr, w) => {
      tr.querySelector('input').checked = state.visible[w];
      tr.classList.toggle('off', !state.visible[w]);
    });
    $('shown-count').textContent = `${shown} of ${WAVES} waves shown`;
  }

  function onCursor(idx) {
    if (idx == null || !state.table) return; // the readout keeps the last period read
    if (idx === state.cursorRow) return;
    state.cursorRow = idx;
    updateReadout();
  }

  function onFocus(seriesIdx) {
    document.querySelectorAll('#readout tr.focus').forEach((tr) => tr.classList.remove('focus'));
    if (seriesIdx == null || seriesIdx < 1) return;
    const row =
      seriesIdx <= WAVES
        ? document.querySelector(`#waves-body tr[data-wave="${seriesIdx}"]`)
        : document.querySelector(`#stats-body tr[data-stat="${seriesIdx - WAVES - 1}"]`);
    if (row) row.classList.add('focus');
  }

  // Values are shown as the table prints them (two decimals), gaps by their own text.
  function updateReadout() {
    const t = state.table;
    const row = state.cursorRow;
    const have = t && row != null && row < t.rows;
    $('readout-period').textContent = have ? `${t.periods[row].toFixed(4)} s` : '—';
    const waveRows = document.querySelectorAll('#waves-body tr');
    waveRows.forEach((tr, w) => {
      tr.querySelectorAll('td.value').forEach((td) => {
        if (!have) {
          td.textContent = '';
          td.classList.remove('gap');
          return;
        }
        const qi = QUANTITIES.indexOf(td.dataset.q);
        const v = t.values[td.dataset.q][w][row];
        td.textContent = v === null ? t.gaps.text.get(cellKey(row, qi, w)) : v.toFixed(2);
        td.classList.toggle('gap', v === null);
      });
    });
    document.querySelectorAll('#stats-body tr').forEach((tr, i) => {
      tr.querySelectorAll('td.value').forEach((td) => {
        const s = state.statistics[td.dataset.q];
        const line = s && [s.centre, s.upper, s.lower][i];
        const v = have && line ? line[row] : null;
        td.textContent = v == null ? (have ? '—' : '') : v.toFixed(2);
      });
    });
  }

  // ---- Saving a panel ------------------------------------------------------------------------

  // The chart canvas holds the lines and the axes; the saved picture adds a white ground and a
  // title line saying what it shows, so that it still makes sense away from the page.
  function savePanel(q) {
    const u = state.charts[q];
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
    const stats = state.stats === 'none' ? '' : `, ${STAT_LABELS[state.stats].join(' / ')}`;
    ctx.fillText(
      `${TITLES[q]} — ${state.fileName} — ${shown} of ${WAVES} waves${stats}`,
      pad,
      pad + titleHeight / 2
    );
    ctx.drawImage(src, pad, pad + titleHeight);
    const name = `${state.fileName.replace(/\.[^.]*$/, '') || 'spectra'}-${q}.png`;
    out.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
    }, 'image/png');
  }

  // ---- Wiring --------------------------------------------------------------------------------

  function resizeCharts() {
    for (const q of QUANTITIES) {
      const u = state.charts[q];
      if (!u) continue;
      const size = chartSize(document.querySelector(`.panel[data-quantity="${q}"]`));
      if (size.width !== u.width || size.height !== u.height) u.setSize(size);
    }
  }

  function rebuild() {
    if (!state.table) return;
    buildWaveTable();
    buildCharts();
    updateReadout();
  }

  function init() {
    $('file').addEventListener('change', (e) => {
      const file = e.target.files[0];
      if (file) loadFile(file);
      e.target.value = ''; // picking the same file again reads it again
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

    $('axes').addEventListener('change', (e) => {
      state.axes = e.target.value;
      rebuild();
    });
    $('stats').addEventListener('change', (e) => {
      state.stats = e.target.value;
      rebuild();
    });
    $('unit').addEventListener('change', (e) => {
      state.unit = e.target.value;
      rebuild();
    });
    $('show-all').addEventListener('click', () => {
      state.visible.fill(true);
      applyVisibility();
    });
    $('hide-all').addEventListener('click', () => {
      state.visible.fill(false);
      applyVisibility();
    });
    document.querySelectorAll('.save-png').forEach((button) => {
      button.addEventListener('click', () => savePanel(button.closest('.panel').dataset.quantity));
    });

    let pending = 0;
    const onResize = () => {
      cancelAnimationFrame(pending);
      pending = requestAnimationFrame(resizeCharts);
    };
    window.addEventListener('resize', onResize);
    new ResizeObserver(onResize).observe($('panels'));

    state.axes = $('axes').value;
    state.stats = $('stats').value;
    state.unit = $('unit').value;
    document.body.dataset.loads = '0';
    setStatus('empty');
  }

  // For tests and the curious: the state behind the page.
  window.spectraViewer = { state, loadFile };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
  else init();
})();
