// Chart arithmetic that needs no page: axis ranges, which ticks of a log axis get a number and how
// it is printed, and the diagonal lines of a tripartite plot.
//
// Pure functions of numbers, shared by the page and the node tests (a plain script that sets
// `SpectraChart` in a browser, a CommonJS module under node).
(function (root) {
  'use strict';

  // The x range of a period (or frequency) axis: the data's own, or the table's whole grid when
  // there is none. A single row still needs a width.
  //   periodRange(null, null) -> [0.05, 15];  periodRange(2, 2) -> [1.8, 2.2]
  function periodRange(min, max) {
    if (min == null || max == null) return [0.05, 15];
    if (min === max) return [min * 0.9, max * 1.1];
    return [min, max];
  }

  // A linear value axis: spectra are read from zero up, with about 5 % room above the largest
  // value, rounded out to a tenth of the span's power of ten; values below zero get room too.
  //   linearRange(10, 468.39) -> [0, 500];  linearRange(-3, 7) -> [-4, 8];  linearRange(0, 0) -> [0, 1]
  function linearRange(min, max) {
    if (min == null || max == null) return [0, 1];
    const lo = Math.min(0, min);
    const hi = Math.max(0, max);
    const span = hi - lo;
    if (!(span > 0) || !Number.isFinite(span)) return [lo, lo + 1];
    const step = Math.pow(10, Math.floor(Math.log10(span))) / 10;
    const pad = 0.05 * span;
    const top = hi > 0 ? Math.ceil((hi + pad) / step - 1e-9) * step : 0;
    const bottom = lo < 0 ? Math.floor((lo - pad) / step + 1e-9) * step : 0;
    return [clean(bottom), clean(top)];
  }

  // A log axis spans whole decades around the data.
  //   logRange(0.3, 470) -> [0.1, 1000];  logRange(1, 10) -> [1, 10];  logRange(0, 5) -> [1, 10]
  function logRange(min, max) {
    if (min == null || max == null || !(min > 0) || !(max > 0)) return [1, 10];
    let lo = Math.floor(Math.log10(min) + 1e-9);
    let hi = Math.ceil(Math.log10(max) - 1e-9);
    if (hi <= lo) hi = lo + 1;
    return [clean(Math.pow(10, lo)), clean(Math.pow(10, hi))];
  }

  // Which ticks of a log axis get a number, by the room one decade takes on screen: every one
  // when zoomed in (800 px or more), 1, 2 and 5 times the powers of ten (200 px or more), else the
  // powers alone. uPlot's own choice judges the room from the vertical direction and leaves a
  // horizontal axis with the powers only. Splits that get no number come back as null.
  //   filterLogTicks([0.05, 0.06, 0.1, 0.2, 0.3], 300) -> [0.05, null, 0.1, 0.2, null]
  function filterLogTicks(splits, decadePx) {
    const keep = decadePx >= 800 ? () => true : decadePx >= 200 ? (m) => m === 1 || m === 2 || m === 5 : (m) => m === 1;
    return splits.map((v) => (v != null && v > 0 && keep(leadingDigit(v)) ? v : null));
  }

  function leadingDigit(v) {
    return Number(v.toExponential(0).charAt(0));
  }

  // Tick numbers as plain decimals, without the float noise of 0.1 * 3 and the like; only the
  // very large and very small get an exponent.
  //   formatTick(0.30000000000000004) -> "0.3";  formatTick(1e6) -> "1e+6";  formatTick(2000) -> "2000"
  function formatTick(v) {
    if (v === 0) return '0';
    const mag = Math.abs(v);
    if (mag >= 1e6 || mag < 1e-4) return v.toExponential(0);
    return String(Number(v.toPrecision(6)));
  }

  // A float that prints as what was meant (0.1 * 3 -> 0.3).
  function clean(v) {
    return Number(v.toPrecision(12));
  }

  // 1, 2 and 5 times the powers of ten from lo to hi (both > 0), or only the powers when that
  // would give more than `most` values.
  //   niceValues(0.3, 12, 12) -> [0.5, 1, 2, 5, 10];  niceValues(0.01, 1000, 8) -> [0.01, 0.1, ..., 1000]
  function niceValues(lo, hi, most) {
    if (!(lo > 0) || !(hi > lo)) return [];
    const all = [];
    const powers = [];
    for (let e = Math.floor(Math.log10(lo)) - 1; e <= Math.ceil(Math.log10(hi)) + 1; e++) {
      for (const m of [1, 2, 5]) {
        const v = clean(m * Math.pow(10, e));
        if (v < lo || v > hi) continue;
        all.push(v);
        if (m === 1) powers.push(v);
      }
    }
    return all.length <= most ? all : powers;
  }

  // The diagonal lines of a tripartite plot: pseudo-velocity PSV against the period T (or the
  // frequency f = 1/T) on log-log axes, where a constant displacement D and a constant
  // pseudo-acceleration A are straight lines:
  //   PSV = ω·D = 2π·D/T = 2π·f·D          (falls with T)
  //   PSV = A/ω = A·T/(2π) = A/(2π·f)      (rises with T)
  // box: { xMin, xMax, yMin, yMax } the visible ranges in the axis' own units (T in s or f in Hz,
  // PSV in the velocity unit); axis: 'period' | 'frequency'.
  // toDis and toAcc convert the values of the lines' own units from the velocity unit's
  // displacement (velocity unit × s) and acceleration (velocity unit / s); a line is labelled in
  // its own units (for example cm with cm/s, g with cm/s).
  // Returns { dis: [...], acc: [...] }, each line { value, from: [x, y], to: [x, y], at: [x, y] }:
  // the segment inside the box, and where along it (3/4 of the way, in log terms) the label goes.
  function tripartiteLines(box, axis, { toDis = 1, toAcc = 1, most = 10 } = {}) {
    const { xMin, xMax, yMin, yMax } = box;
    if (!(xMin > 0 && xMax > xMin && yMin > 0 && yMax > yMin)) return { dis: [], acc: [] };
    const twoPi = 2 * Math.PI;
    // Each family as PSV = c·x^s, with c from the line's value in its own unit.
    const period = axis !== 'frequency';
    const families = {
      dis: { slope: period ? -1 : 1, coef: (d) => (twoPi * d) / toDis, invert: (x, y) => (period ? (y * x) / twoPi : y / (twoPi * x)) * toDis },
      acc: { slope: period ? 1 : -1, coef: (a) => a / toAcc / twoPi, invert: (x, y) => (period ? (twoPi * y) / x : twoPi * y * x) * toAcc },
    };
    const out = {};
    for (const [name, f] of Object.entries(families)) {
      // The values of the lines that cross the box: those through its four corners bound them.
      const corners = [
        f.invert(xMin, yMin),
        f.invert(xMin, yMax),
        f.invert(xMax, yMin),
        f.invert(xMax, yMax),
      ];
      const values = niceValues(Math.min(...corners), Math.max(...corners), most);
      out[name] = [];
      for (const value of values) {
        const c = f.coef(value);
        const yAt = (x) => c * Math.pow(x, f.slope);
        const xAt = (y) => Math.pow(y / c, 1 / f.slope);
        // Clip x to the box, then to where y stays inside it.
        let x0 = xMin;
        let x1 = xMax;
        const xa = xAt(yMin);
        const xb = xAt(yMax);
        x0 = Math.max(x0, Math.min(xa, xb));
        x1 = Math.min(x1, Math.max(xa, xb));
        if (!(x1 > x0 * (1 + 1e-9))) continue;
        const xl = Math.exp(Math.log(x0) + 0.75 * (Math.log(x1) - Math.log(x0)));
        out[name].push({ value, from: [x0, yAt(x0)], to: [x1, yAt(x1)], at: [xl, yAt(xl)] });
      }
    }
    return out;
  }

  const api = {
    periodRange,
    linearRange,
    logRange,
    filterLogTicks,
    formatTick,
    niceValues,
    tripartiteLines,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.SpectraChart = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
