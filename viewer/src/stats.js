// Statistics across waves, period by period, as a design-spectrum check uses them.
//
// Pure functions of arrays, shared by the page and the node tests (a plain script that sets
// `SpectraStats` in a browser, a CommonJS module under node).
(function (root) {
  'use strict';

  // Mean and spread of the waves at each period.
  //
  // waves: arrays of equal length, null where a value is missing (a gap).
  // kind:  'arithmetic' gives mean and mean ± s;
  //        'lognormal' gives the geometric mean exp(m) and exp(m ± s), where m and s are the mean
  //        and standard deviation of ln(value). ln has no value at zero or below, so those values
  //        are left out and counted in `excluded`.
  // s is the sample standard deviation (divisor n - 1), the usual estimate from a suite of
  // records; at a period with fewer than two values there is a centre but no spread.
  //
  // Returns { centre, lower, upper, excluded }: arrays with null where nothing can be said.
  function acrossWaves(waves, length, kind) {
    const centre = new Array(length).fill(null);
    const lower = new Array(length).fill(null);
    const upper = new Array(length).fill(null);
    const logNormal = kind === 'lognormal';
    let excluded = 0;

    for (let i = 0; i < length; i++) {
      let n = 0;
      let sum = 0;
      for (const wave of waves) {
        const v = wave[i];
        if (v === null || v === undefined) continue;
        if (logNormal && !(v > 0)) {
          excluded++;
          continue;
        }
        sum += logNormal ? Math.log(v) : v;
        n++;
      }
      if (n === 0) continue;
      const mean = sum / n;
      // A second pass about the mean: a sum of squares minus the squared sum loses every digit
      // when the spread is small next to the values.
      let squares = 0;
      if (n > 1) {
        for (const wave of waves) {
          const v = wave[i];
          if (v === null || v === undefined || (logNormal && !(v > 0))) continue;
          const d = (logNormal ? Math.log(v) : v) - mean;
          squares += d * d;
        }
      }
      const sd = n > 1 ? Math.sqrt(squares / (n - 1)) : null;
      if (logNormal) {
        centre[i] = Math.exp(mean);
        if (sd !== null) {
          lower[i] = Math.exp(mean - sd);
          upper[i] = Math.exp(mean + sd);
        }
      } else {
        centre[i] = mean;
        if (sd !== null) {
          lower[i] = mean - sd;
          upper[i] = mean + sd;
        }
      }
    }
    return { centre, lower, upper, excluded };
  }

  // A copy of `values` fit for a logarithmic axis, which has no place for zero or below: those
  // points become gaps, and how many is returned so that the page can say so.
  function positiveOnly(values) {
    let hidden = 0;
    const out = new Array(values.length);
    for (let i = 0; i < values.length; i++) {
      const v = values[i];
      if (v !== null && v !== undefined && !(v > 0)) {
        out[i] = null;
        hidden++;
      } else {
        out[i] = v;
      }
    }
    return { values: out, hidden };
  }

  const api = { acrossWaves, positiveOnly };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.SpectraStats = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
