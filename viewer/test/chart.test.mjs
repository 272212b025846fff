// The chart arithmetic under node: axis ranges, log tick labels, tripartite diagonals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import chart from '../src/chart.js';

const { periodRange, linearRange, logRange, filterLogTicks, formatTick, niceValues, tripartiteLines } =
  chart;
const near = (a, b, tol = 1e-9) =>
  assert.ok(Math.abs(a - b) <= tol * Math.max(1, Math.abs(b)), `${a} != ${b}`);

test('ranges: period, linear and log axes', () => {
  const cases = [
    [periodRange, [null, null], [0.05, 15]],
    [periodRange, [0.05, 15], [0.05, 15]],
    [periodRange, [2, 2], [1.8, 2.2]],
    [linearRange, [null, 3], [0, 1]],
    [linearRange, [0, 0], [0, 1]],
    [linearRange, [10, 468.39], [0, 500]],
    [linearRange, [0.2, 0.93], [0, 0.98]],
    [linearRange, [-3, 7], [-4, 8]],
    [linearRange, [-5, -1], [-5.3, 0]],
    [logRange, [0.3, 470], [0.1, 1000]],
    [logRange, [1, 10], [1, 10]],
    [logRange, [2, 3], [1, 10]],
    [logRange, [0, 5], [1, 10]],
    [logRange, [null, 5], [1, 10]],
  ];
  for (const [fn, args, want] of cases) {
    assert.deepEqual(fn(...args), want, `${fn.name}(${args})`);
  }
});

test('log tick labels by the room a decade takes', () => {
  const splits = [0.05, 0.06, 0.07, 0.1, 0.2, 0.3, 0.5, 1, 2, 3, 10, null];
  assert.deepEqual(filterLogTicks(splits, 100), [null, null, null, 0.1, null, null, null, 1, null, null, 10, null]);
  assert.deepEqual(filterLogTicks(splits, 200), [0.05, null, null, 0.1, 0.2, null, 0.5, 1, 2, null, 10, null]);
  assert.deepEqual(filterLogTicks(splits, 800), [...splits.slice(0, -1), null]);
  // Float noise in a split does not change its leading digit.
  assert.deepEqual(filterLogTicks([0.30000000000000004, 0.19999999999999998], 300), [null, 0.19999999999999998]);
});

test('tick numbers print as plain decimals', () => {
  const cases = [
    [0, '0'],
    [0.30000000000000004, '0.3'],
    [15, '15'],
    [2000, '2000'],
    [-0.05, '-0.05'],
    [1e6, '1e+6'],
    [5e-5, '5e-5'],
    [0.0001, '0.0001'],
  ];
  for (const [v, want] of cases) assert.equal(formatTick(v), want, String(v));
});

test('nice values: 1, 2 and 5 per decade, or the powers alone when too many', () => {
  assert.deepEqual(niceValues(0.3, 12, 12), [0.5, 1, 2, 5, 10]);
  assert.deepEqual(niceValues(0.01, 1000, 8), [0.01, 0.1, 1, 10, 100, 1000]);
  assert.deepEqual(niceValues(1, 1, 8), []);
  assert.deepEqual(niceValues(0, 10, 8), []);
});

test('tripartite lines: constant D and A on a period axis, each inside the box', () => {
  const box = { xMin: 0.05, xMax: 15, yMin: 1, yMax: 1000 };
  // PSV in cm/s: displacement lines in cm (factor 1), acceleration lines in g (cm/s2 -> g).
  const g = 980.665;
  const lines = tripartiteLines(box, 'period', { toDis: 1, toAcc: 1 / g, most: 10 });
  assert.ok(lines.dis.length >= 3 && lines.acc.length >= 3, JSON.stringify(lines));
  for (const l of lines.dis) {
    // PSV = 2 pi D / T at both ends and at the label.
    for (const [x, y] of [l.from, l.to, l.at]) near(y, (2 * Math.PI * l.value) / x);
    for (const [x, y] of [l.from, l.to]) {
      assert.ok(x >= box.xMin * (1 - 1e-12) && x <= box.xMax * (1 + 1e-12));
      assert.ok(y >= box.yMin * (1 - 1e-9) && y <= box.yMax * (1 + 1e-9));
    }
  }
  for (const l of lines.acc) {
    for (const [x, y] of [l.from, l.to, l.at]) near(y, (l.value * g * x) / (2 * Math.PI));
  }
  // 10 cm crosses the box: at T = 1 s its PSV is 62.8 cm/s.
  const ten = lines.dis.find((l) => l.value === 10);
  assert.ok(ten, 'a 10 cm line');
  // 1 g: at T = 0.05 s, PSV = 980.665 * 0.05 / 2 pi = 7.8 cm/s, inside.
  assert.ok(lines.acc.some((l) => l.value === 1), 'a 1 g line');
});

test('tripartite lines on a frequency axis are the same lines mirrored', () => {
  const byPeriod = tripartiteLines({ xMin: 0.1, xMax: 10, yMin: 1, yMax: 100 }, 'period');
  const byFreq = tripartiteLines({ xMin: 0.1, xMax: 10, yMin: 1, yMax: 100 }, 'frequency');
  assert.deepEqual(
    byFreq.dis.map((l) => l.value),
    byPeriod.dis.map((l) => l.value)
  );
  for (const l of byFreq.dis) near(l.from[1], 2 * Math.PI * l.from[0] * l.value);
  for (const l of byFreq.acc) near(l.to[1], l.value / (2 * Math.PI * l.to[0]));
  assert.deepEqual(tripartiteLines({ xMin: 0, xMax: 1, yMin: 1, yMax: 2 }, 'period'), { dis: [], acc: [] });
});
