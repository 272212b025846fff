// Checking a suite of records against a design spectrum: the codes' target spectra, the
// pseudo-quantities derived from the table's displacement, the band check and the scale factors.
//
// Pure functions of numbers, shared by the page and the node tests (a plain script that sets
// `SpectraDesign` in a browser, a CommonJS module under node). Periods are in seconds; every
// spectral value is in whatever unit the caller gives, and comes back in that unit.
(function (root) {
  'use strict';

  // Acceleration units the page offers, in m/s². 1 gal = 1 cm/s²; g is standard gravity,
  // 9.80665 m/s² exactly (CGPM 1901).
  const UNITS = { gal: 0.01, 'm/s2': 1, 'mm/s2': 0.001, g: 9.80665 };

  // The factor that turns a value in acceleration unit `from` into unit `to`.
  //   unitFactor('g', 'gal') -> 980.665;  unitFactor('gal', 'm/s2') -> 0.01
  function unitFactor(from, to) {
    if (!(from in UNITS) || !(to in UNITS)) throw new Error(`unknown unit ${from} or ${to}`);
    return from === to ? 1 : UNITS[from] / UNITS[to];
  }

  // The pseudo-acceleration and pseudo-velocity of an oscillator of the given period whose peak
  // relative displacement is `dis`: PSA = ω²·SD, PSV = ω·SD with ω = 2π/T (Chopra, Dynamics of
  // Structures, §6.6). PSA is in dis's unit per s², PSV per s.
  //   pseudoFromDis(1, 1) -> { psa: 39.478..., psv: 6.283... }
  function pseudoFromDis(period, dis) {
    const omega = (2 * Math.PI) / period;
    return { psa: omega * omega * dis, psv: omega * dis };
  }

  // The table prints Dis with two decimals, so a Dis under 1.00 in size has fewer than three
  // significant digits, and ω²·Dis inherits that coarseness: at 0.05 s one printed unit (0.01)
  // of Dis is 0.01·(2π/0.05)² = 158 of PSA. Such a point is uncertain. A gap is not a point.
  //   isUncertainDis(0.99) -> true;  isUncertainDis(1) -> false;  isUncertainDis(-0.5) -> true
  function isUncertainDis(dis) {
    return dis !== null && dis !== undefined && Math.abs(dis) < 1;
  }

  // The spectra a PSA check compares, wave by wave: ω²·Dis where Dis is certain, the true
  // absolute Acc (labelled as such by the caller) where it is not. acc and dis are
  // [wave][row] arrays with null for a gap, in the record's unit and that unit·s².
  // Returns { spectra, uncertain, substituted, differences }: spectra [wave][row]; uncertain
  // [wave][row] booleans; substituted, how many points took Acc; differences, the relative
  // differences (Acc − PSA)/Acc at those points where both are above zero, sorted.
  function psaWithFallback(periods, acc, dis) {
    const spectra = [];
    const uncertain = [];
    const differences = [];
    let substituted = 0;
    for (let w = 0; w < dis.length; w++) {
      const s = new Array(periods.length);
      const u = new Array(periods.length);
      for (let i = 0; i < periods.length; i++) {
        const d = dis[w][i];
        const a = acc[w][i];
        u[i] = isUncertainDis(d);
        if (d === null || d === undefined) {
          s[i] = null;
        } else if (u[i]) {
          s[i] = a === undefined ? null : a;
          substituted++;
          const psa = pseudoFromDis(periods[i], d).psa;
          if (a > 0 && psa > 0) differences.push((a - psa) / a);
        } else {
          s[i] = pseudoFromDis(periods[i], d).psa;
        }
      }
      spectra.push(s);
      uncertain.push(u);
    }
    differences.sort((x, y) => x - y);
    return { spectra, uncertain, substituted, differences };
  }

  // ASCE 7 design response spectrum, two-period form: ASCE/SEI 7-10 §11.4.5 (Figure 11.4-1) and
  // ASCE/SEI 7-16 §11.4.6 (Eqs. 11.4-5 to 11.4-7, Figure 11.4-1). In the unit of sds and sd1.
  //   T0 = 0.2·SD1/SDS, TS = SD1/SDS;
  //   T < T0:        Sa = SDS·(0.4 + 0.6·T/T0)     (Eq. 11.4-5)
  //   T0 ≤ T ≤ TS:   Sa = SDS
  //   TS < T ≤ TL:   Sa = SD1/T                    (Eq. 11.4-6)
  //   T > TL:        Sa = SD1·TL/T²                (Eq. 11.4-7)
  //   asce7(1, { sds: 1, sd1: 0.6, tl: 8 }) -> 0.6
  function asce7(period, { sds, sd1, tl }) {
    const t0 = (0.2 * sd1) / sds;
    const ts = sd1 / sds;
    if (period < t0) return sds * (0.4 + (0.6 * period) / t0);
    if (period <= ts) return sds;
    if (period <= tl) return sd1 / period;
    return (sd1 * tl) / (period * period);
  }

  // The MCE_R response spectrum is the design response spectrum times 1.5: ASCE/SEI 7-10
  // §11.4.6, 7-16 §11.4.7.
  const ASCE7_MCE_FACTOR = 1.5;

  // EN 1998-1:2004 §3.2.2.2, Table 3.2 (Type 1) and Table 3.3 (Type 2): S, TB, TC, TD (s) for
  // ground types A to E, horizontal elastic response spectrum.
  const EC8_GROUND = {
    1: {
      A: { S: 1.0, TB: 0.15, TC: 0.4, TD: 2.0 },
      B: { S: 1.2, TB: 0.15, TC: 0.5, TD: 2.0 },
      C: { S: 1.15, TB: 0.2, TC: 0.6, TD: 2.0 },
      D: { S: 1.35, TB: 0.2, TC: 0.8, TD: 2.0 },
      E: { S: 1.4, TB: 0.15, TC: 0.5, TD: 2.0 },
    },
    2: {
      A: { S: 1.0, TB: 0.05, TC: 0.25, TD: 1.2 },
      B: { S: 1.35, TB: 0.05, TC: 0.25, TD: 1.2 },
      C: { S: 1.5, TB: 0.1, TC: 0.25, TD: 1.2 },
      D: { S: 1.8, TB: 0.1, TC: 0.3, TD: 1.2 },
      E: { S: 1.6, TB: 0.05, TC: 0.25, TD: 1.2 },
    },
  };

  function ec8Parameters(type, ground) {
    const byType = EC8_GROUND[type];
    const p = byType && byType[ground];
    if (!p) throw new Error(`EN 1998-1 has no spectrum type ${type} with ground type ${ground}`);
    return p;
  }

  // The damping correction factor, EN 1998-1 §3.2.2.2(3), Eq. (3.6): η = √(10/(5 + ξ)) ≥ 0.55,
  // ξ the viscous damping in percent (here given as a fraction).
  //   ec8Eta(0.05) -> 1;  ec8Eta(0.3) -> 0.5345 raised to 0.55
  function ec8Eta(damping) {
    return Math.max(0.55, Math.sqrt(10 / (5 + 100 * damping)));
  }

  // The Eurocode's spectrum is defined up to 4 s (§3.2.2.2(1)P, Figure 3.1); beyond, there is
  // nothing to compare with.
  const EC8_LAST_PERIOD = 4;

  // EN 1998-1 horizontal elastic response spectrum Se(T), §3.2.2.2(1)P, Eqs. (3.2)–(3.5), in the
  // unit of ag:
  //   0 ≤ T ≤ TB:   Se = ag·S·(1 + T/TB·(2.5·η − 1))   (3.2)
  //   TB ≤ T ≤ TC:  Se = ag·S·2.5·η                     (3.3)
  //   TC ≤ T ≤ TD:  Se = ag·S·2.5·η·TC/T                (3.4)
  //   TD ≤ T ≤ 4 s: Se = ag·S·2.5·η·TC·TD/T²            (3.5)
  //   T > 4 s:      null
  function ec8(period, { type, ground, ag, damping }) {
    if (period > EC8_LAST_PERIOD) return null;
    const { S, TB, TC, TD } = ec8Parameters(type, ground);
    const eta = ec8Eta(damping);
    const plateau = ag * S * 2.5 * eta;
    if (period <= TB) return ag * S * (1 + (period / TB) * (2.5 * eta - 1));
    if (period <= TC) return plateau;
    if (period <= TD) return (plateau * TC) / period;
    return (plateau * TC * TD) / (period * period);
  }

  // Linear interpolation in log T and log value between the given points ([[T, value], ...], T
  // increasing), as a spectrum given at a few periods is read between them. null outside the
  // points' range, or where a neighbouring value is zero or below (no logarithm).
  //   interpolateLogLog([[0.1, 1], [1, 0.1]], Math.sqrt(0.1)) -> Math.sqrt(0.1)
  function interpolateLogLog(points, period) {
    const n = points.length;
    if (n === 0 || !(period > 0)) return null;
    if (period < points[0][0] || period > points[n - 1][0]) return null;
    // The first point at or above the period, by bisection.
    let lo = 0;
    let hi = n - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (points[mid][0] < period) lo = mid + 1;
      else hi = mid;
    }
    const [t1, v1] = points[lo];
    if (t1 === period) return v1 > 0 ? v1 : null;
    const [t0, v0] = points[lo - 1];
    if (!(v0 > 0 && v1 > 0 && t0 > 0)) return null;
    const f = Math.log(period / t0) / Math.log(t1 / t0);
    return Math.exp(Math.log(v0) + f * Math.log(v1 / v0));
  }

  // Whether a period lies in [lo, hi]; the bounds are often products such as 0.2·T1 whose last
  // bit differs from the table's printed period, so they are widened by a part in 10⁹.
  function inBand(period, lo, hi) {
    return period >= lo * (1 - 1e-9) && period <= hi * (1 + 1e-9);
  }

  // The suite check over a period band, as EN 1998-1 §3.2.3.1.2(4)c (mean ≥ 0.9·target over
  // 0.2·T1–2·T1), ASCE/SEI 7-16 §16.2.3.1 (≥ 0.9 over 0.2·T–2·T and wider) and ASCE/SEI 7-10
  // §16.1.3.1 (≥ 1.0 over 0.2·T–1.5·T) state it.
  // periods, mean, target: arrays of equal length, null for no value (a target ≤ 0 has none).
  // Returns { minRatio, atPeriod, pass, scale, count }: the least mean/target over the periods of
  // [lo, hi] where both have a value, where it is, whether it reaches the fraction, and
  // scale = fraction/minRatio, the smallest common factor with which the suite passes; count is
  // how many periods were compared. With none, pass is false and the rest null; a least ratio
  // of zero or below has no scale.
  function bandCheck(periods, mean, target, { lo, hi, fraction }) {
    let minRatio = null;
    let atPeriod = null;
    let count = 0;
    for (let i = 0; i < periods.length; i++) {
      const m = mean[i];
      const t = target[i];
      if (m === null || m === undefined || t === null || t === undefined || !(t > 0)) continue;
      if (!inBand(periods[i], lo, hi)) continue;
      count++;
      const r = m / t;
      if (minRatio === null || r < minRatio) {
        minRatio = r;
        atPeriod = periods[i];
      }
    }
    if (minRatio === null) return { minRatio: null, atPeriod: null, pass: false, scale: null, count };
    return {
      minRatio,
      atPeriod,
      // A suite scaled by `scale` must pass: m·scale/t can come out a last bit below the
      // fraction, so a part in 10¹² (far below any printed digit) is let through.
      pass: minRatio >= fraction * (1 - 1e-12),
      scale: minRatio > 0 ? fraction / minRatio : null,
      count,
    };
  }

  // Each wave's own factor onto the target over [lo, hi], from the periods where both the
  // wave's value S and the target t are above zero:
  //   leastSquares = ΣS·t / ΣS²      (minimises Σ(t − k·S)²)
  //   geometric    = exp(mean of ln(t/S))   (minimises Σ(ln t − ln k·S)²)
  // Returns [{ leastSquares, geometric }] per wave, null where no period is left.
  function waveFactors(periods, spectra, target, { lo, hi }) {
    return spectra.map((wave) => {
      let st = 0;
      let ss = 0;
      let logs = 0;
      let n = 0;
      for (let i = 0; i < periods.length; i++) {
        const s = wave[i];
        const t = target[i];
        if (!(s > 0) || !(t > 0) || !inBand(periods[i], lo, hi)) continue;
        st += s * t;
        ss += s * s;
        logs += Math.log(t / s);
        n++;
      }
      if (n === 0) return { leastSquares: null, geometric: null };
      return { leastSquares: st / ss, geometric: Math.exp(logs / n) };
    });
  }

  // The period band from a fundamental period T1 by the codes' presets.
  //   'ec8'     0.2·T1 to 2·T1    EN 1998-1 §3.2.3.1.2(4)c, ASCE/SEI 7-16 §16.2.3.1
  //   'asce710' 0.2·T1 to 1.5·T1  ASCE/SEI 7-10 §16.1.3.1
  const BAND_PRESETS = { ec8: [0.2, 2], asce710: [0.2, 1.5] };

  function bandFromT1(t1, preset) {
    const [a, b] = BAND_PRESETS[preset];
    return { lo: a * t1, hi: b * t1 };
  }

  // EN 1998-1 §3.2.3.1.2(4)a and b: at least 3 records, and the mean of their zero-period
  // spectral values (their peak ground accelerations) at least ag·S. pgas and ag in one unit.
  // Returns { records, enough, mean, required, pass }; mean and pass are null without PGAs.
  function ec8SuiteConditions(pgas, { ag, S }) {
    const records = pgas.length;
    const known = pgas.filter((v) => v !== null && v !== undefined && Number.isFinite(v));
    const required = ag * S;
    if (known.length === 0 || known.length !== records) {
      return { records, enough: records >= 3, mean: null, required, pass: null };
    }
    const mean = known.reduce((a, b) => a + b, 0) / known.length;
    return { records, enough: records >= 3, mean, required, pass: mean >= required };
  }

  const api = {
    UNITS,
    unitFactor,
    pseudoFromDis,
    isUncertainDis,
    psaWithFallback,
    asce7,
    ASCE7_MCE_FACTOR,
    EC8_GROUND,
    ec8Parameters,
    ec8Eta,
    EC8_LAST_PERIOD,
    ec8,
    interpolateLogLog,
    bandCheck,
    waveFactors,
    BAND_PRESETS,
    bandFromT1,
    ec8SuiteConditions,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.SpectraDesign = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
