"""dizazo against an independent NumPy computation.

A synthetic IPR-12 dump is written here: dizazo-dizazo and pole-dizazo lines,
several set-up blocks per line, stations running up or down (a negated
direction code), lines labelled N (along x) and E (along y), channel lines
continued on further lines with blank lines between, Tau after "|". It is
converted once per receive time with a span whose ends lie inside windows,
and with x and y offsets. Every row is recomputed in single precision with
NumPy: the stations and electrodes with the along-line offset, the level n and
geometric factor (pi taken as 3.1415925), the apparent resistivity and the
width-weighted chargeability over the span; the printed values must agree
within half their last digit, and the first rows of each file byte for byte.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, program, run, tempdir  # noqa: E402

F = np.float32
PI = F(3.1415925)
WINDOWS = {
    1: (35, [20, 20, 40, 40, 70, 70, 110, 120, 180, 180]),
    2: (50, [20, 40, 40, 80, 80, 140, 140, 230, 230, 360, 360]),
    4: (40, [20, 40, 40, 80, 80, 160, 160, 280, 280, 460, 460, 720, 720]),
    8: (40, [40, 40, 80, 80, 160, 160, 320, 320, 560, 560, 920, 920, 1440, 1440]),
    16: (80, [80, 80, 160, 160, 320, 320, 640, 640, 1120, 1120, 1840, 1840, 2880, 2880]),
    32: (160, [160, 160, 320, 320, 640, 640, 1280, 1280, 2240, 2240, 3680, 3680, 5760, 5760]),
}


def make_dump(rng):
    """The dump text and, per reading, what a row is computed from."""
    lines = ["IPR-12 synthetic receiver dump", ""]
    readings = []
    for line_no, (label_dir, pole, descending) in enumerate(
            [("N", False, False), ("E", True, False), ("N", True, True), ("E", False, True)]):
        number = 1000 + 100 * line_no
        lines += [f"P-L: {number}{label_dir}", " Pole-Dizazo array" if pole else " Dizazo-Dizazo array"]
        for block in range(2):
            a = float(rng.choice([25.0, 50.0]))
            nst = int(rng.integers(4, 10))
            first = float(rng.integers(0, 20)) * a
            pos = [first + a * k for k in range(nst)]
            if descending:
                pos = pos[::-1]
            step = -a if descending else a
            if pole:
                c1, c2 = pos[0] - step * 3, 0.0
            else:
                c1, c2 = pos[0] - step * 3, pos[0] - step * 2
            current = float(rng.integers(500, 4000))
            lines += ["", "* set-up block", "  "]
            letter = "E" if label_dir == "N" else "N"
            lines.append(f"{number}{label_dir} " + " ".join(f"{p:.0f}{letter}" for p in pos))
            lines.append(f"{number}{label_dir} {c1:.1f} {c2:.1f} {current:.0f}")
            count = int(rng.integers(1, 9))
            for r in rng.permutation(np.arange(1, nst))[:count]:
                # Values as the dump shows them.
                vp = float(f"{rng.uniform(-400, 400):.3f}")
                mx = float(f"{rng.uniform(0, 40):.2f}")
                ch = rng.uniform(0.5, 30.0, 14).astype(F)
                tau = float(f"{rng.uniform(0.1, 3):.3f}")
                lines.append("")
                lines.append(f"{r}: {vp:.3f} {rng.uniform(0, 1):.2f} {mx:.2f} 1 2 3 4 5")
                text = [f"{v:.3f}" for v in ch]
                lines.append("   " + " ".join(text[:6]) + f" | 1.25 {tau:.3f}")
                lines.append("   " + " ".join(text[6:11]))
                lines.append("")
                lines.append("   " + ",".join(text[11:]) + " | 0 0")
                readings.append(dict(pole=pole, code=1 if label_dir == "N" else 2, pos=pos, c1=c1, c2=c2,
                                     a=a, current=current, r=int(r), vp=vp, mx=mx,
                                     ch=[F(float(t)) for t in text], tau=tau))
    lines += ["", "end of dump"]
    return "\n".join(lines) + "\n", readings


def window_span(rx, ts, te):
    delay, widths = WINDOWS[rx]
    starts = delay + np.concatenate([[0], np.cumsum(widths)[:-1]]).astype(float)
    ends = starts + widths
    first = next(k for k in range(len(widths)) if ends[k] > ts + 0.1)
    last = next(k for k in range(first, len(widths)) if ends[k] >= te - 0.1)
    weights = []
    for k in range(first, last + 1):
        if first == last:
            w = F(te) - F(ts)
        elif k == first:
            w = F(ends[k]) - F(ts)
        elif k == last:
            w = F(te) - F(starts[k])
        else:
            w = F(widths[k])
        weights.append(F(w))
    return first + 1, last + 1, weights, F(te) - F(ts), starts


def expected_row(rd, xoff, yoff, span):
    first, _, weights, length, _ = span
    off = F(xoff) if rd["code"] == 1 else F(yoff)
    pos = [F(p) + off for p in rd["pos"]]
    c1, c2 = F(rd["c1"]) + off, F(rd["c2"]) + off
    p1, p2 = pos[rd["r"] - 1], pos[rd["r"]]
    if rd["pole"]:
        a = abs(F(0.5) * (pos[1] + pos[2]) - F(0.5) * (pos[0] + pos[1]))
        s = abs(c1 - max(p1, p2)) if p1 < c1 else abs(min(p1, p2) - c1)
    else:
        a = abs(F(rd["c1"]) - F(rd["c2"]))
        s = abs(min(c1, c2) - max(p1, p2)) if p1 < c1 else abs(min(p1, p2) - max(c1, c2))
    n = F(np.floor(F(s / a) + F(0.5)))
    if rd["pole"]:
        k = F(F(F(F(2) * PI) * a) * n) * (n + F(1))
    else:
        k = F(F(F(F(PI * a) * n) * (n + F(1))) * (n + F(2)))
    vp, cur = F(rd["vp"]), F(rd["current"])
    rho = F(abs(vp) / cur) * k
    mu = F(0)
    for j, w in enumerate(weights):
        mu = F(mu + F(rd["ch"][first - 1 + j] * w))
    mu = F(mu / length)
    vals = [c1, None if rd["pole"] else c2, p1, p2, vp, cur, k, F(rd["tau"]), rho, F(rd["mx"]), mu] + rd["ch"]
    text = "".join(f"{float(v):10.1f}" if v is not None else "         *" for v in vals[:6])
    text += f"{float(vals[6]):12.1f}" + "".join(f"{float(v):9.2f}" for v in vals[7:])
    return vals, text


def main():
    args = parse_args()
    chk = Checker()
    rng = np.random.default_rng(112)
    exe = os.path.abspath(program(args.build, "dizazo"))
    with tempdir() as d:
        dump, readings = make_dump(rng)
        with open(os.path.join(d, "dump.txt"), "w") as f:
            f.write(dump)
        for rx in WINDOWS:
            delay, widths = WINDOWS[rx]
            starts = delay + np.concatenate([[0], np.cumsum(widths)[:-1]])
            i, j = sorted(rng.choice(len(widths), 2, replace=False))
            ts = round(float(starts[i] + rng.uniform(0.2, 0.8) * widths[i]), 1)
            te = round(float(starts[j] + rng.uniform(0.2, 0.8) * widths[j]), 1)
            xoff, yoff = round(float(rng.uniform(-500, 500)), 1), round(float(rng.uniform(-500, 500)), 1)
            out = f"rows{rx}.dat"
            r = run([exe], cwd=d, input_text=f"dump.txt\n{out}\n{xoff}\n{yoff}\n{ts}\n{te}\n{rx}\n", check=False)
            chk.check(r.returncode == 0, f"receive time {rx}: status {r.returncode} {r.stderr}")
            span = window_span(rx, ts, te)
            starts = span[4]
            chk.check(f"  start window : {span[0]:12d}   {starts[span[0] - 1]:g}" in r.stdout and
                      f"  end window : {span[1]:12d}   {starts[span[1] - 1]:g}" in r.stdout,
                      f"receive time {rx}: windows {span[:2]}")
            chk.check(r.stdout.rstrip().endswith(f"number of points : {len(readings):12d}"),
                      f"receive time {rx}: point count")
            with open(os.path.join(d, out)) as f:
                rows = f.read().splitlines()[3:]
            chk.check(len(rows) == len(readings), f"receive time {rx}: {len(rows)} rows for {len(readings)} readings")
            for n, (row, rd) in enumerate(zip(rows, readings)):
                vals, text = expected_row(rd, xoff, yoff, span)
                widths_ = [10] * 6 + [12] + [9] * (len(vals) - 7)
                decimals = [1] * 7 + [2] * (len(vals) - 7)
                at, ok = 0, True
                for v, w, dec in zip(vals, widths_, decimals):
                    field = row[at:at + w]
                    at += w
                    if v is None:
                        ok &= field == "         *"
                    else:
                        ok &= abs(float(field) - float(v)) <= 0.5 * 10 ** -dec + 1e-9
                chk.check(ok, f"receive time {rx} row {n + 1}:\n  got  {row}\n  want {text}")
                if n < 4:
                    chk.check(row == text, f"receive time {rx} row {n + 1} bytes:\n  got  {row}\n  want {text}")
    chk.finish()


if __name__ == "__main__":
    main()
