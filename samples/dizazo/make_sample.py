#!/usr/bin/python3
"""Make a synthetic IPR-12 receiver dump for dizazo.

Writes survey.dmp into the output folder (default: this script's folder): two
survey lines over a chargeable body near station 400, line 1200N read with a
dizazo-dizazo array (a = 50 m, two set-up blocks of six readings) and line
1300N with a pole-dizazo array (one block of eight readings, stations
running west). Each reading holds the primary voltage, the receiver's own
chargeability and 14 window chargeabilities of a 2 s receive time, over two
channel lines, with Tau after "|". The values come from a smooth model, not
from a real receiver. write_sample(out, pairs) repeats the two lines
`pairs` times (bench/scale.py).

Usage: make_sample.py [output folder]
"""
import math
import os
import sys

A = 50.0
PI = 3.1415925


def window_values(m, tau):
    """Window chargeabilities of a decay m * exp(-t / tau) at the 2 s window centres."""
    widths = [20, 40, 40, 80, 80, 140, 140, 230, 230, 360, 360, 0, 0, 0]
    t, out = 50.0, []
    for w in widths:
        centre = t + w / 2.0 if w else t + 200.0 * (len(out) - 10)
        out.append(m * math.exp(-centre / (tau * 1000.0)))
        t += w
    return out


def reading_lines(r, pos, c1, c2, current, pole):
    p1, p2 = pos[r - 1], pos[r]
    mid = 0.5 * (p1 + p2)
    m = 5.0 + 25.0 * math.exp(-((mid - 400.0) / 150.0) ** 2)
    rho = 120.0 - 60.0 * math.exp(-((mid - 400.0) / 200.0) ** 2)
    s = abs(min(p1, p2) - max(c1, c2)) if p1 > c1 else abs(min(c1, c2) - max(p1, p2))
    n = round(s / A)
    k = 2 * PI * A * n * (n + 1) if pole else PI * A * n * (n + 1) * (n + 2)
    vp = rho * current / k * (1 if r % 2 else -1)
    tau = 0.4 + 0.002 * abs(mid - 400.0)
    ch = [f"{v:.2f}" for v in window_values(m, tau)]
    return ["", f"{r}: {vp:.3f} 0.25 {m:.2f} 0 0 0 1 1",
            "   " + " ".join(ch[:8]) + f" | 1.00 {tau:.3f}",
            "   " + " ".join(ch[8:])]


def write_sample(out, pairs=1):
    """Writes survey.dmp into `out`: `pairs` times the two lines, each pair
    200 m north of the one before; returns the number of readings."""
    os.makedirs(out, exist_ok=True)
    lines = ["IPR-12 RECEIVER DUMP (synthetic)", ""]
    for p in range(pairs):
        north = 1200 + 200 * p
        lines += [f"P-L: {north}N", " Dizazo-Dizazo", ""]
        for first in (150.0, 450.0):
            pos = [first + A * k for k in range(7)]
            c1, c2 = first - 100.0, first - 50.0
            lines += ["* SETUP", "100N " + " ".join(f"{x:.0f}E" for x in pos), f"{north}N {c1:.0f} {c2:.0f} 2000"]
            for r in range(1, 7):
                lines += reading_lines(r, pos, c1, c2, 2000.0, False)
            lines.append("")
        lines += [f"P-L: {north + 100}N", " Pole-Dizazo", "", "* SETUP"]
        pos = [800.0 - A * k for k in range(9)]
        c1 = 900.0
        lines += ["100N " + " ".join(f"{x:.0f}E" for x in pos), f"{north + 100}N {c1:.0f} 0 1500"]
        for r in range(1, 9):
            lines += reading_lines(r, pos, c1, 0.0, 1500.0, True)
        lines.append("")
    lines += ["END OF DUMP"]
    with open(os.path.join(out, "survey.dmp"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return pairs * 20


if __name__ == "__main__":
    write_sample(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
