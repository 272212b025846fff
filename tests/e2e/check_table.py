#!/usr/bin/env python3
"""Independent check of a spectrum table: recomputes it from the record and compares byte for byte.

    check_table.py RECORD DAMPING TABLE

Written apart from the program, in plain Python: every stored quantity is rounded to single
precision with struct (round to nearest even), every formula is evaluated in double precision one
operation at a time in the order the program's solver documents, with the C library's sqrt, exp,
sin and cos (which Python's math module calls). The record must be a plain one: a header line,
then one row of 34 comma-separated numbers per line. Slow (pure Python): use short records.
"""
import math
import struct
import sys

WAVES = 33


def f32(x):
    """Rounds a double to the nearest single-precision value (ties to even)."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def resp_peaks(h, w, dt, ddy):
    nn = len(ddy)
    w2 = f32(w * w)
    hw = f32(h * w)
    r = f32(math.sqrt(1.0 - h * h)) if 1.0 - h * h >= 0 else math.nan
    wd = f32(r * w)
    wdt = f32(wd * dt)
    e = f32(math.exp(-(hw * dt)))
    cwdt = f32(math.cos(wdt))
    swdt = f32(math.sin(wdt))

    def div(a, b):
        try:
            return a / b
        except ZeroDivisionError:  # IEEE division, as the program's arithmetic does it
            if a == 0 or math.isnan(a):
                return math.nan
            return math.copysign(math.inf, a) * math.copysign(1.0, b)

    a11 = f32((div(hw * swdt, wd) + cwdt) * e)
    a12 = f32(div(e * swdt, wd))
    a21 = f32(-div((e * w2) * swdt, wd))
    a22 = f32((cwdt - div(hw * swdt, wd)) * e)
    ss = f32(-(hw * swdt) - wd * cwdt)
    cc = f32(-(hw * cwdt) + wd * swdt)
    s1 = f32((e * ss + wd) / w2)
    c1 = f32((e * cc + hw) / w2)
    s2 = f32(((e * dt) * ss + hw * s1 + wd * c1) / w2)
    c2 = f32(((e * dt) * cc + hw * c1 - wd * s1) / w2)
    s3 = f32(dt * s1 - s2)
    c3 = f32(dt * c1 - c2)
    b11 = f32(-div(s2, wdt))
    b12 = f32(-div(s3, wdt))
    b21 = f32(div(hw * s2 - wd * c2, wdt))
    b22 = f32(div(hw * s3 - wd * c3, wdt))

    sa = sv = sd = 0.0
    x = 0.0
    dx = f32(-(ddy[0] * dt)) if nn >= 1 else 0.0
    two_hw = 2.0 * hw
    for m in range(1, nn):
        xf, dxf = x, dx
        ddym, ddyf = ddy[m], ddy[m - 1]
        x = f32(a12 * dxf + a11 * xf + b12 * ddym + b11 * ddyf)
        dx = f32(a22 * dxf + a21 * xf + b22 * ddym + b21 * ddyf)
        ddx = f32(-(two_hw * dx) - w2 * x)
        # A peak is kept only if it is >= the new value: a NaN value replaces it.
        if not sa >= abs(ddx):
            sa = abs(ddx)
        if not sv >= abs(dx):
            sv = abs(dx)
        if not sd >= abs(x):
            sd = abs(x)
    return sa, sv, sd


def f_field(value, w, d):
    """Fw.d editing: right-justified, no minus on a zero, asterisks when the text does not fit."""
    if math.isnan(value):
        text, sign = "nan", ""
    elif math.isinf(value):
        text, sign = "inf", "-" if value < 0 else ""
    else:
        sign = "-" if value < 0 else ""
        text = "%#.*f" % (d, abs(value))
        if sign and text.strip("0.") == "":
            sign = ""
    needed = len(text) + len(sign)
    if needed > w:
        if text.startswith("0") and needed - 1 == w:
            text = text[1:]
        else:
            return "*" * w
    return sign.rjust(w - len(text)) + text if sign else text.rjust(w)


def main():
    record_path, damping, table_path = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(record_path, newline="") as f:
        lines = [line.rstrip("\r\n") for line in f][1:]
    rows = [[f32(float(v)) for v in line.split(",")] for line in lines if line.strip()]
    times = [row[0] for row in rows] + [0.0, 0.0]
    waves = [[row[1 + j] for row in rows] for j in range(WAVES)]
    h = f32(float(damping))
    dt = f32(times[1] - times[0])
    step = f32(0.005)
    two_pi_below = struct.unpack("<f", bytes.fromhex("da0fc940"))[0]  # bits 0x40C90FDA

    out = [" period(s)" + "".join("      " + lab for lab in [",Acc"] * WAVES + [",Vel"] * WAVES + [",Dis"] * WAVES)]
    for j in range(10, 3001):
        period = f32(j * step)
        omega = f32(two_pi_below / period)
        peaks = [resp_peaks(h, omega, dt, wave) for wave in waves]
        cells = [f_field(period, 8, 4)]
        for kind in range(3):
            cells += [f_field(p[kind], 8, 2) for p in peaks]
        out.append(",".join(cells))
    expected = "".join(line + "\r\n" for line in out).encode()

    with open(table_path, "rb") as f:
        actual = f.read()
    if actual == expected:
        print(f"{table_path}: identical to the independent computation ({len(out)} lines)")
        return 0
    a_lines, e_lines = actual.split(b"\r\n"), expected.split(b"\r\n")
    for i, (a, e) in enumerate(zip(a_lines, e_lines)):
        if a != e:
            print(f"{table_path}: line {i + 1} differs\n  table:    {a[:200]!r}\n  expected: {e[:200]!r}")
            return 1
    print(f"{table_path}: lengths differ ({len(a_lines)} vs {len(e_lines)} lines)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
