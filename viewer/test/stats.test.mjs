// Statistics across waves, under node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import stats from '../src/stats.js';

const { acrossWaves, positiveOnly } = stats;
const near = (a, b, tol = 1e-12) => assert.ok(Math.abs(a - b) <= tol * Math.max(1, Math.abs(b)), `${a} != ${b}`);

test('arithmetic: mean and mean ± the sample standard deviation at each period', () => {
  const s = acrossWaves([[1, 10], [2, 20], [3, 30], [6, 40]], 2, 'arithmetic');
  near(s.centre[0], 3);
  const sd0 = Math.sqrt((4 + 1 + 0 + 9) / 3);
  near(s.upper[0], 3 + sd0);
  near(s.lower[0], 3 - sd0);
  near(s.centre[1], 25);
  near(s.upper[1], 25 + Math.sqrt((225 + 25 + 25 + 225) / 3));
  assert.equal(s.excluded, 0);
});

test('log-normal: geometric mean and exp(mean ± sd) of ln', () => {
  const s = acrossWaves([[1], [10], [100]], 1, 'lognormal');
  near(s.centre[0], 10);
  const sd = Math.sqrt((2 * Math.LN10 ** 2) / 2); // ln values 0, ln10, 2 ln10
  near(s.upper[0], Math.exp(Math.LN10 + sd));
  near(s.lower[0], Math.exp(Math.LN10 - sd));
});

test('gaps are left out; one value gives a centre but no spread; none gives nothing', () => {
  const s = acrossWaves([[null, 4, null], [2, null, null], [4, null, null]], 3, 'arithmetic');
  near(s.centre[0], 3);
  near(s.upper[0], 3 + Math.SQRT2);
  assert.equal(s.centre[1], 4);
  assert.equal(s.upper[1], null);
  assert.equal(s.lower[1], null);
  assert.deepEqual([s.centre[2], s.upper[2], s.lower[2]], [null, null, null]);
});

test('log-normal statistics leave out values at or below zero and count them', () => {
  const s = acrossWaves([[0, 1], [-1, 1], [4, 1], [16, 1]], 2, 'lognormal');
  near(s.centre[0], 8);
  near(s.centre[1], 1);
  near(s.upper[1], 1);
  assert.equal(s.excluded, 2);
  // Arithmetic statistics keep them.
  near(acrossWaves([[0], [-1], [4], [16]], 1, 'arithmetic').centre[0], 19 / 4);
});

test('a small spread about large values keeps its digits', () => {
  const s = acrossWaves([[1e8 + 1], [1e8 + 2], [1e8 + 3]], 1, 'arithmetic');
  near(s.upper[0] - s.centre[0], 1, 1e-6);
});

test('positiveOnly hides zero and below for a log axis and counts them; gaps stay gaps', () => {
  const p = positiveOnly([1, 0, -2, null, 3, 0.01]);
  assert.deepEqual(p.values, [1, null, null, null, 3, 0.01]);
  assert.equal(p.hidden, 2);
});
