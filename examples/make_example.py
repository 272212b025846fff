#!/usr/bin/env python3
"""Makes examples/quake33.csv: a synthetic 33-wave ground-motion record that looks like a real one.

Each wave is white noise shaped by a Kanai-Tajimi ground filter (its own dominant frequency and
damping, as for different sites), given a build-up / strong-motion / decay envelope (Jennings type),
high-passed (no drift in velocity), tapered to rest at both ends, scaled to its own peak ground acceleration.
Units: time in seconds, acceleration in gal (cm/s2). Deterministic: the same file every run.
"""
import math
import random

DT = 0.01          # s
N = 2500           # samples: 25 s
WAVES = 33


def envelope(t):
    rise, strong, decay = 2.0, 8.0, 0.35   # s, s, 1/s
    if t < rise:
        return (t / rise) ** 2
    if t < rise + strong:
        return 1.0
    return math.exp(-decay * (t - rise - strong))


def kanai_tajimi(noise, fg, zg):
    """Absolute acceleration of a damped ground layer under white-noise base motion."""
    wg = 2 * math.pi * fg
    x = v = 0.0
    out = []
    for a in noise:
        # Semi-implicit Euler with small sub-steps: plenty for a 0.01 s record at these frequencies.
        for _ in range(10):
            h = DT / 10
            acc = -a - 2 * zg * wg * v - wg * wg * x
            v += acc * h
            x += v * h
        out.append(-2 * zg * wg * v - wg * wg * x)
    return out


def high_pass(signal, fc):
    """Second-order high-pass run forwards and backwards, so the phase is not shifted."""
    def once(s):
        rc = 1 / (2 * math.pi * fc)
        alpha = rc / (rc + DT)
        y, prev_x, prev_y = [], s[0], 0.0
        for xi in s:
            prev_y = alpha * (prev_y + xi - prev_x)
            prev_x = xi
            y.append(prev_y)
        return y
    s = once(once(signal))
    return once(once(s[::-1]))[::-1]


def wave(k):
    rng = random.Random(1000 + k)
    fg = 1.2 + 4.8 * rng.random()          # dominant frequency, Hz: soft to firm sites
    zg = 0.3 + 0.4 * rng.random()
    pga = 80 + 420 * rng.random()         # gal
    noise = [rng.gauss(0, 1) for _ in range(N)]
    shaped = kanai_tajimi(noise, fg, zg)
    shaped = [s * envelope(i * DT) for i, s in enumerate(shaped)]
    shaped = high_pass(shaped, 0.1)
    # Cosine tapers over the first and last second: the record starts and ends at rest.
    taper = int(1.0 / DT)
    for i in range(taper):
        f = 0.5 - 0.5 * math.cos(math.pi * i / taper)
        shaped[i] *= f
        shaped[-1 - i] *= f
    peak = max(abs(s) for s in shaped)
    return [s * pga / peak for s in shaped]


def cell(value):
    text = f"{value:.3f}"
    return "0.000" if text == "-0.000" else text


def main():
    waves = [wave(k) for k in range(WAVES)]
    lines = ["time(s)," + ",".join(f"acc{k + 1:02d}(gal)" for k in range(WAVES))]
    for i in range(N):
        lines.append(f"{i * DT:.2f}," + ",".join(cell(w[i]) for w in waves))
    with open("quake33.csv", "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
