"""Makes the IPM model files of the ipmslice tests.

Run: python3 make_models.py <output folder>. Every model has 21 stations,
0 to 1000 every 50, with cells from their tops down to 190 below them.
Values are drawn from a seeded generator: resistivities from 1 to 1000 ohm-m
with some exactly 1.0, errors from -10 to 300 percent, chargeabilities from
0 to 40 with some exactly 0.0, chargeability errors from 0 to 50 (often above
the chargeability). Models:
  ew.ipm          east-west line from (2000, 7000) to (3000, 7000): mode E
  we.ipm          the same line walked from east to west
  ns.ipm          north-south line from (1000, 5000) to (1000, 5800): mode N
  oblique.ipm     line from (1000, 5000) to (1600, 5800): azimuth 36.87, mode P
  stn_east.ipm    stations equal to the eastings: no profile pass
  twelve.ipm      the oblique line in the 12-value layout
  edges.ipm       header variants, InvRes and InvIP of 0, ResErr 250 and -3,
                  IPErr above InvIP, tops within 1.0 of each other
"""
import math
import os
import sys

import numpy as np

DEPTHS = [0.0, 10.0, 25.0, 45.0, 70.0, 100.0, 140.0, 190.0]
STATIONS = [50.0 * i for i in range(21)]


def values(rng, n):
    res = np.round(10 ** rng.uniform(0, 3, n), 2)
    res[rng.uniform(size=n) < 0.1] = 1.0
    rerr = np.round(rng.uniform(-10, 300, n), 2)
    ip = np.round(rng.uniform(0, 40, n), 3)
    ip[rng.uniform(size=n) < 0.1] = 0.0
    iperr = np.round(rng.uniform(0, 50, n), 3)
    return res, rerr, ip, iperr


def cells(name, east, north, top, seed, twelve=False):
    rng = np.random.RandomState(seed)
    n = len(STATIONS) * len(DEPTHS)
    res, rerr, ip, iperr = values(rng, n)
    lines = ["! model " + name, "   Stn  GridE  GridN  Elev  ..."]
    k = 0
    for i, stn in enumerate(STATIONS):
        for d in DEPTHS:
            head = "%.1f %.2f %.2f %.2f" % (stn, east(stn), north(stn), top(stn) - d)
            tail = "%.2f %.2f %.3f %.3f" % (res[k], rerr[k], ip[k], iperr[k])
            if twelve:
                lines.append(head + " 7 8 9 10 " + tail + " m")
            else:
                lines.append(head + " 5 6 7 8 9 10 " + tail)
            k += 1
    return lines


def hilly(stn):
    return 300.0 + 25.0 * math.sin(stn / 170.0)


def models():
    m = {}
    m["ew.ipm"] = cells("ew", lambda s: 2000.0 + s, lambda s: 7000.0, hilly, 1)
    m["we.ipm"] = cells("we", lambda s: 3000.0 - s, lambda s: 7000.0, hilly, 2)
    m["ns.ipm"] = cells("ns", lambda s: 1000.0, lambda s: 5000.0 + 0.8 * s, hilly, 3)
    m["oblique.ipm"] = cells("oblique", lambda s: 1000.0 + 0.6 * s, lambda s: 5000.0 + 0.8 * s, hilly, 4)
    m["stn_east.ipm"] = cells("stn_east", lambda s: s, lambda s: 5000.0, hilly, 5)
    m["twelve.ipm"] = cells("twelve", lambda s: 1000.0 + 0.6 * s, lambda s: 5000.0 + 0.8 * s, hilly, 6,
                            twelve=True)
    edges = cells("edges", lambda s: 2000.0 + s, lambda s: 7000.0, lambda s: 250.0 + 0.0004 * s, 7)
    # Edge values on the cells of the first two stations.
    fixed = [(0.0, 250.0, 0.0, 3.0), (100.0, -3.0, 20.0, 30.0), (100.0, 7.5, 20.0, 2.0), (0.0, 50.0, 5.0, 1.0),
             (-5.0, 100.0, -2.0, 1.0), (1.0, 0.0, 0.0, 0.0)]
    for j, (res, rerr, ip, iperr) in enumerate(fixed):
        f = edges[2 + j].split()
        f[10:14] = ["%g" % res, "%g" % rerr, "%g" % ip, "%g" % iperr]
        edges[2 + j] = " ".join(f)
    edges[5:5] = ["", '"quoted', "\\ backslash", "  Station  list", "      "]
    m["edges.ipm"] = edges
    return m


def main():
    out = sys.argv[1]
    for name, lines in models().items():
        with open(os.path.join(out, name), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
