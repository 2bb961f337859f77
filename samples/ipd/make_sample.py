#!/usr/bin/env python3
"""Writes line1.ipd, a small synthetic IPD data file: a dipole-dipole line
with 25 m dipoles, transmitters from 0 to 450 m, levels 1 to 6, over a
half-space of 100 ohm-m with a conductive, chargeable block near 250 m.
The "modelled" columns are the observed values with a smooth misfit, so the
percentage differences and Z scores vary along the line. One reading has
its resistivity and one its IP value marked missing (error 9999).

Run: python3 make_sample.py  (writes line1.ipd beside this script)
"""
import math
import os

A = 25.0


def response(x, depth):
    """Apparent resistivity and chargeability of the block at (x, depth)."""
    w = math.exp(-((x - 250.0) / 60.0) ** 2 - ((depth - 45.0) / 35.0) ** 2)
    return 100.0 * (1.0 - 0.6 * w), 5.0 + 25.0 * w


def main():
    lines = [
        "! synthetic dipole-dipole line, a = 25 m",
        '"Line 1"',
        "    plt   depth      P1      P2      C1      C2     res    err    phz    err    cres   cphz",
    ]
    k = 0
    for it in range(19):
        c1 = it * A
        c2 = c1 + A
        for n in range(1, 7):
            p1 = c2 + n * A
            p2 = p1 + A
            if p2 > 500.0:
                break
            plt = (c1 + c2 + p1 + p2) / 4.0
            depth = -(n + 1) * A / 2.0
            rho, phz = response(plt, -depth)
            misfit = 0.04 * math.sin(plt / 40.0 + n)
            crho = rho * (1.0 + misfit)
            cphz = phz + 1.5 * math.cos(plt / 55.0 - n)
            rerr, perr = 3.0, 0.5
            k += 1
            if k == 17:
                rerr = 9999.0
            if k == 40:
                perr = 9999.0
            lines.append("%8.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.2f %6.1f %6.2f %6.1f %7.2f %6.2f"
                         % (plt, depth, p1, p2, c1, c2, rho, rerr, phz, perr, crho, cphz))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "line1.ipd")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
