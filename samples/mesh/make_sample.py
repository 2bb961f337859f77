#!/usr/bin/env python3
"""Makes the synthetic mesh sample: a 2-D mesh of 112 x 38 cells under a
hill, a conductivity model with a conductive body in a half-space whose
resistivity falls from 200 to 50 ohm-m with depth
(air cells hold 1.0E-8), the matching chargeability model, and the hill's
topography profile, sampled every 100 m (off the mesh nodes).

Run from anywhere: python3 make_sample.py [output folder]; the default is
the folder of this script. write_sample(out, refine) makes the same mesh
with `refine` times as many cells in each segment (bench/scale.py).
"""
import math
import os
import sys

# (end, cells) of the x segments after the start, and of the depth segments.
X0 = -1800.0
XSEG = [(-1000, 2), (-600, 2), (-400, 2), (600, 10), (2600, 40), (4600, 40), (5600, 10),
        (5800, 2), (6200, 2), (7000, 2)]
Z0 = 0.0
ZSEG = [(100, 5), (200, 5), (300, 5), (400, 5), (500, 4), (600, 4), (800, 4), (1200, 2),
        (2000, 2), (3600, 2)]
ZTOP = 200.0   # elevation of the mesh top


def refined(segs, f):
    """The segments with f times as many cells each (at least one)."""
    return [(end, max(1, round(n * f))) for end, n in segs]


def nodes(start, segs):
    out = [start]
    prev = start
    for end, n in segs:
        w = (end - prev) / n
        for _ in range(n):
            out.append(out[-1] + w)
        prev = end
    return out


def ground(x):
    return 100.0 + 80.0 * math.exp(-((x - 2600.0) / 900.0) ** 2)


def write_sample(out, refine=1.0):
    """Writes hill.msh, hill.con, hill.chg and hill.topo into `out`, the
    segments' cells multiplied by `refine`; returns the number of cells."""
    xseg, zseg = refined(XSEG, refine), refined(ZSEG, refine)
    xn = nodes(X0, xseg)
    zn = nodes(Z0, zseg)
    nx, nz = len(xn) - 1, len(zn) - 1

    with open(os.path.join(out, "hill.msh"), "w") as f:
        f.write(f"{len(xseg)}\n")
        f.write(f"{X0:g} {xseg[0][0]:g} {xseg[0][1]}\n")
        for end, n in xseg[1:]:
            f.write(f"{end:g} {n}\n")
        f.write(f"{len(zseg)}\n")
        f.write(f"{Z0:g} {zseg[0][0]:g} {zseg[0][1]}\n")
        for end, n in zseg[1:]:
            f.write(f"{end:g} {n}\n")

    xc = [0.5 * (xn[i] + xn[i + 1]) for i in range(nx)]
    gr = [ground(x) for x in xc]
    con, chg = [], []
    for j in range(nz):
        zc = 0.5 * (zn[j] + zn[j + 1])
        elev = ZTOP - zc
        crow, qrow = [], []
        for i in range(nx):
            if elev > gr[i]:
                crow.append("1e-08")
                qrow.append("0")
                continue
            # A dipping conductive, chargeable body below the hill's flank.
            depth = gr[i] - elev
            inside = 60.0 < depth < 260.0 and abs(xc[i] - 2200.0 - 0.8 * depth) < 150.0
            # The half-space grows more conductive with depth (200 to 50 ohm-m).
            back = 0.005 * (1.0 + min(depth, 600.0) / 200.0)
            crow.append("0.2" if inside else f"{back:.5g}")
            qrow.append("0.08" if inside else "0.005")
        con.append(crow)
        chg.append(qrow)

    for name, rows in (("hill.con", con), ("hill.chg", chg)):
        with open(os.path.join(out, name), "w") as f:
            f.write(f"{nx} {nz}\n")
            for row in rows:
                for k in range(0, len(row), 16):
                    f.write(" ".join(row[k:k + 16]) + "\n")

    xs = [X0 + 100.0 * k for k in range(int((xn[-1] - X0) / 100.0) + 1)]
    with open(os.path.join(out, "hill.topo"), "w") as f:
        f.write(f"{len(xs)} {ZTOP:g}\n")
        for x in xs:
            f.write(f"{x:g} {ground(x):.2f}\n")
    return nx * nz


if __name__ == "__main__":
    write_sample(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
