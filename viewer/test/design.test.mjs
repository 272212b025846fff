// The design computations under node: every formula at its corner periods against values worked
// out by hand, the interpolation, the band check and the scale factors on a suite built so that
// they are known, the uncertain-point rule, and the band check on the example table.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import design from '../src/design.js';
import table from '../src/table.js';
import stats from '../src/stats.js';
import { fixtures } from './harness-paths.mjs';

const {
  unitFactor,
  pseudoFromDis,
  isUncertainDis,
  psaWithFallback,
  asce7,
  ec8,
  ec8Eta,
  ec8Parameters,
  interpolateLogLog,
  bandCheck,
  waveFactors,
  bandFromT1,
  ec8SuiteConditions,
} = design;
const near = (a, b, tol = 1e-12, what = '') =>
  assert.ok(Math.abs(a - b) <= tol * Math.max(1, Math.abs(b)), `${what} ${a} != ${b}`);

test('units: gal, m/s2, mm/s2 and g', () => {
  near(unitFactor('g', 'gal'), 980.665);
  near(unitFactor('gal', 'm/s2'), 0.01);
  near(unitFactor('mm/s2', 'gal'), 0.1);
  near(unitFactor('m/s2', 'g'), 1 / 9.80665);
  assert.equal(unitFactor('g', 'g'), 1);
  assert.throws(() => unitFactor('ft/s2', 'g'), /unknown unit/);
});

test('pseudo-acceleration and pseudo-velocity from Dis', () => {
  // T = 1 s: omega = 2 pi; T = 0.05 s: omega = 40 pi.
  const one = pseudoFromDis(1, 1);
  near(one.psa, 4 * Math.PI * Math.PI);
  near(one.psv, 2 * Math.PI);
  const short = pseudoFromDis(0.05, 0.01);
  near(short.psa, 157.91367041742973); // one printed unit of Dis at 0.05 s: 158 gal
  near(short.psv, 0.4 * Math.PI);
  near(pseudoFromDis(2, 10).psa, 10 * Math.PI * Math.PI);
});

test('uncertain points: a printed Dis with fewer than three significant digits', () => {
  const cases = [
    [0, true],
    [0.01, true],
    [0.99, true],
    [-0.99, true],
    [1, false],
    [1.01, false],
    [-1, false],
    [13.41, false],
    [null, false],
  ];
  for (const [dis, want] of cases) assert.equal(isUncertainDis(dis), want, String(dis));
});

test('PSA with the true Acc at the uncertain points, counted', () => {
  const periods = [0.05, 1];
  const acc = [[200, 50], [300, null]];
  const dis = [[0.5, 2], [null, 0.2]];
  const r = psaWithFallback(periods, acc, dis);
  assert.deepEqual(r.uncertain, [[true, false], [false, true]]);
  assert.equal(r.spectra[0][0], 200); // Acc taken
  near(r.spectra[0][1], 2 * 4 * Math.PI * Math.PI); // PSA kept
  assert.equal(r.spectra[1][0], null); // a gap in Dis stays a gap
  assert.equal(r.spectra[1][1], null); // Acc is a gap there: nothing to take
  assert.equal(r.substituted, 2);
  const psa = pseudoFromDis(0.05, 0.5).psa;
  assert.deepEqual(r.differences, [(200 - psa) / 200]);
});

test('ASCE 7 two-period spectrum at its corners (SDS 1.0, SD1 0.6, TL 8: T0 0.12, TS 0.6)', () => {
  const p = { sds: 1.0, sd1: 0.6, tl: 8 };
  const cases = [
    [0, 0.4], // 0.4 SDS at T = 0
    [0.06, 0.7], // halfway to T0: 1.0 (0.4 + 0.6 * 0.5)
    [0.12, 1.0], // T0
    [0.3, 1.0],
    [0.6, 1.0], // TS
    [1, 0.6], // SD1 / 1
    [2, 0.3],
    [8, 0.075], // TL: 0.6 / 8
    [10, 0.048], // 0.6 * 8 / 100
    [15, 0.6 * 8 / 225],
  ];
  for (const [t, want] of cases) near(asce7(t, p), want, 1e-12, `T=${t}`);
  // Continuous at T0, TS and TL.
  for (const t of [0.12, 0.6, 8]) near(asce7(t * (1 - 1e-9), p), asce7(t * (1 + 1e-9), p), 1e-8, `T=${t}`);
});

test('EN 1998-1 Tables 3.2 and 3.3 as printed', () => {
  const printed = {
    1: { A: [1.0, 0.15, 0.4, 2.0], B: [1.2, 0.15, 0.5, 2.0], C: [1.15, 0.2, 0.6, 2.0], D: [1.35, 0.2, 0.8, 2.0], E: [1.4, 0.15, 0.5, 2.0] },
    2: { A: [1.0, 0.05, 0.25, 1.2], B: [1.35, 0.05, 0.25, 1.2], C: [1.5, 0.1, 0.25, 1.2], D: [1.8, 0.1, 0.3, 1.2], E: [1.6, 0.05, 0.25, 1.2] },
  };
  for (const type of [1, 2]) {
    for (const [ground, [S, TB, TC, TD]] of Object.entries(printed[type])) {
      assert.deepEqual(ec8Parameters(type, ground), { S, TB, TC, TD }, `type ${type} ${ground}`);
    }
  }
  assert.throws(() => ec8Parameters(3, 'A'), /no spectrum type 3/);
  assert.throws(() => ec8Parameters(1, 'S1'), /ground type S1/);
});

test('EN 1998-1 damping correction: eta = sqrt(10/(5 + xi)), at least 0.55', () => {
  near(ec8Eta(0.05), 1);
  near(ec8Eta(0.1), Math.sqrt(10 / 15));
  near(ec8Eta(0.02), Math.sqrt(10 / 7));
  near(ec8Eta(0.28), 0.5504818825631803); // sqrt(10/33), just above the floor
  assert.equal(ec8Eta(0.3), 0.55); // sqrt(10/35) = 0.5345
});

test('EN 1998-1 elastic spectrum at its corners (type 1, ground B, ag 2.5, 5 %)', () => {
  const p = { type: 1, ground: 'B', ag: 2.5, damping: 0.05 };
  // S 1.2, TB 0.15, TC 0.5, TD 2: ag S = 3, plateau 2.5 ag S = 7.5.
  const cases = [
    [0, 3],
    [0.075, 5.25], // halfway to TB: 3 (1 + 0.5 * 1.5)
    [0.15, 7.5],
    [0.5, 7.5],
    [1, 3.75], // 7.5 * 0.5 / 1
    [2, 1.875],
    [3, 7.5 * 0.5 * 2 / 9],
    [4, 0.46875], // 7.5 * 0.5 * 2 / 16
  ];
  for (const [t, want] of cases) near(ec8(t, p), want, 1e-12, `T=${t}`);
  assert.equal(ec8(4.005, p), null);
  assert.equal(ec8(15, p), null);
  // 10 % damping: eta = sqrt(2/3) on the plateau and beyond, and in the ramp's slope.
  const eta = Math.sqrt(10 / 15);
  near(ec8(0.3, { ...p, damping: 0.1 }), 7.5 * eta);
  near(ec8(0.075, { ...p, damping: 0.1 }), 3 * (1 + 0.5 * (2.5 * eta - 1)));
  // Type 2, ground D: S 1.8, TB 0.1, TC 0.3, TD 1.2, ag 1: plateau 4.5.
  const d2 = { type: 2, ground: 'D', ag: 1, damping: 0.05 };
  for (const [t, want] of [[0, 1.8], [0.1, 4.5], [0.3, 4.5], [0.6, 2.25], [1.2, 1.125], [2.4, 4.5 * 0.3 * 1.2 / 5.76]]) {
    near(ec8(t, d2), want, 1e-12, `type 2 D T=${t}`);
  }
});

test('log-log interpolation between points, nothing outside or next to a zero', () => {
  const pts = [[0.1, 1], [1, 0.1], [2, 0.1], [3, 0], [4, 1]];
  const cases = [
    [0.1, 1],
    [Math.sqrt(0.1), Math.sqrt(0.1)], // the log midpoint of a line of slope -1
    [0.5, 0.2], // value ∝ 1/T there
    [1, 0.1],
    [1.5, 0.1],
    [2, 0.1],
    [4, 1],
  ];
  for (const [t, want] of cases) near(interpolateLogLog(pts, t), want, 1e-12, `T=${t}`);
  for (const t of [0.05, 2.5, 3, 3.5, 4.5, 0, -1]) assert.equal(interpolateLogLog(pts, t), null, `T=${t}`);
  assert.equal(interpolateLogLog([], 1), null);
  assert.equal(interpolateLogLog([[1, 5]], 1), 5);
});

test('band check on a suite whose least ratio is known', () => {
  const periods = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7];
  const target = [1, 2, 2, 2, 2, 0, null];
  const mean = [0.1, 2, 1.9, 1.6, null, 5, 5];
  // In [0.2, 0.6]: ratios 1, 0.95, 0.8, (no mean), (target 0): least 0.8 at 0.4 s.
  const r = bandCheck(periods, mean, target, { lo: 0.2, hi: 0.6, fraction: 0.9 });
  near(r.minRatio, 0.8);
  assert.equal(r.atPeriod, 0.4);
  assert.equal(r.pass, false);
  near(r.scale, 0.9 / 0.8);
  assert.equal(r.count, 3);
  // 0.2 * T1 with T1 = 1.5 is 0.30000000000000004: the period 0.3 is still in the band.
  const edge = bandCheck(periods, mean, target, { lo: 0.2 * 1.5, hi: 0.3, fraction: 0.9 });
  near(edge.minRatio, 0.95);
  assert.equal(edge.pass, true);
  assert.deepEqual(bandCheck(periods, mean, target, { lo: 0.61, hi: 0.69, fraction: 0.9 }), {
    minRatio: null,
    atPeriod: null,
    pass: false,
    scale: null,
    count: 0,
  });
  const zero = bandCheck([1, 2], [0, 1], [1, 1], { lo: 1, hi: 2, fraction: 1 });
  assert.equal(zero.minRatio, 0);
  assert.equal(zero.scale, null);
  assert.equal(zero.pass, false);
});

test('wave factors: least squares and geometric, leaving out missing and non-positive values', () => {
  const periods = [0.1, 0.2, 0.3, 0.4];
  const target = [2, 2, 4, 1];
  const spectra = [
    [1, 1, 2, 0.5], // exactly half the target: both factors 2
    [9, 1, 2, null], // 0.1 s is outside the band; 0.4 s missing
    [0, -1, null, 7], // nothing above zero in the band but 0.4 s... which is outside
    [1, 2, 4, 1],
  ];
  const f = waveFactors(periods, spectra, target, { lo: 0.2, hi: 0.3 });
  near(f[0].leastSquares, 2);
  near(f[0].geometric, 2);
  // S = [1, 2], t = [2, 4]: (2 + 8) / (1 + 4) = 2; exp(mean(ln 2, ln 2)) = 2.
  near(f[1].leastSquares, 2);
  near(f[1].geometric, 2);
  assert.deepEqual(f[2], { leastSquares: null, geometric: null });
  // S = [2, 4], t = [2, 4]: both 1.
  near(f[3].leastSquares, 1);
  near(f[3].geometric, 1);
  // S = [1, 2] against t = [2, 2]: (2 + 4) / 5 = 1.2 and sqrt(2 * 1).
  const g = waveFactors([1, 2], [[1, 2]], [2, 2], { lo: 1, hi: 2 });
  near(g[0].leastSquares, 1.2);
  near(g[0].geometric, Math.SQRT2);
});

test('the suite passes once scaled by its factor', () => {
  const periods = [0.2, 0.4, 0.8, 1.6];
  const target = [1, 1, 0.5, 0.25];
  const spectra = [
    [0.8, 0.9, 0.3, 0.2],
    [1.0, 0.7, 0.5, 0.3],
    [0.6, 1.1, 0.4, 0.1],
  ];
  const mean = stats.acrossWaves(spectra, 4, 'arithmetic').centre;
  const r = bandCheck(periods, mean, target, { lo: 0.2, hi: 1.6, fraction: 0.9 });
  // Ratios: 0.8, 0.9, 0.8, 0.8: least 0.8, first reached at 0.2 s.
  near(r.minRatio, 0.8);
  assert.equal(r.atPeriod, 0.2);
  const scaled = mean.map((m) => m * r.scale);
  const again = bandCheck(periods, scaled, target, { lo: 0.2, hi: 1.6, fraction: 0.9 });
  near(again.minRatio, 0.9);
  assert.equal(again.pass, true);
});

test('bands from T1 and the Eurocode suite conditions', () => {
  const ec = bandFromT1(1.2, 'ec8');
  near(ec.lo, 0.24);
  near(ec.hi, 2.4);
  const a = bandFromT1(1.2, 'asce710');
  near(a.hi, 1.8);
  const c = ec8SuiteConditions([2, 3, 4], { ag: 2.5, S: 1.2 });
  assert.deepEqual(c, { records: 3, enough: true, mean: 3, required: 3, pass: true });
  assert.equal(ec8SuiteConditions([2, 3.9], { ag: 2.5, S: 1.2 }).enough, false);
  assert.equal(ec8SuiteConditions([2, 2.9, 4], { ag: 2.5, S: 1.2 }).pass, false);
  assert.equal(ec8SuiteConditions([2, null, 4], { ag: 2.5, S: 1.2 }).pass, null);
});

test('the band check on the example table: PSA with Acc at its uncertain points', () => {
  const text = readFileSync(join(fixtures, 'example-spectra.csv'), 'latin1');
  const t = table.parseTable(text).table;
  const fields = text.split('\r\n').slice(1, -1).map((l) => l.split(',').map(Number));
  const r = psaWithFallback(t.periods, t.values.Acc, t.values.Dis);
  // Every point either takes ω²·Dis from the printed Dis (three digits or more) or Acc.
  let uncertain = 0;
  for (let i = 0; i < t.rows; i++) {
    for (let w = 0; w < 33; w++) {
      const dis = fields[i][67 + w];
      if (Math.abs(dis) < 1) {
        uncertain++;
        assert.equal(r.spectra[w][i], fields[i][1 + w]);
      } else {
        near(r.spectra[w][i], ((2 * Math.PI) / fields[i][0]) ** 2 * dis, 1e-12);
      }
    }
  }
  assert.equal(r.substituted, uncertain);
  assert.ok(uncertain > 0 && uncertain < 33 * t.rows);
  // The record is in gal; the target: EN 1998-1 type 1, ground B, ag = 0.25 g, 5 %.
  const params = { type: 1, ground: 'B', ag: 0.25 * 980.665, damping: 0.05 };
  const target = t.periods.map((p) => ec8(p, params));
  const mean = stats.acrossWaves(r.spectra, t.rows, 'arithmetic').centre;
  const band = bandFromT1(0.5, 'ec8');
  const check = bandCheck(t.periods, mean, target, { ...band, fraction: 0.9 });
  // The least ratio is the least over the band, and it is where the check says.
  let least = Infinity;
  let at = null;
  for (let i = 0; i < t.rows; i++) {
    const p = fields[i][0];
    if (p < 0.1 - 1e-9 || p > 1 + 1e-9) continue;
    const ratio = mean[i] / target[i];
    if (ratio < least) [least, at] = [ratio, p];
  }
  near(check.minRatio, least);
  assert.equal(check.atPeriod, at);
  assert.equal(check.count, 181); // 0.100 s to 1.000 s
  assert.equal(check.pass, check.minRatio >= 0.9);
  near(check.scale, 0.9 / least);
  // Scaled by the suite factor, the example passes with its least ratio exactly at 0.9.
  const again = bandCheck(t.periods, mean.map((m) => m * check.scale), target, { ...band, fraction: 0.9 });
  near(again.minRatio, 0.9, 1e-12);
  assert.equal(again.pass, true);
});
