#!/usr/bin/python3
"""Make a synthetic grid and contour level list for isoline.

Writes into the output folder (default: this script's folder):

  anomaly.grd   a Geosoft binary grid of 4-byte reals, 161 x 121 nodes 25 m
                apart from (400000, 6250000), bottom row first: two
                chargeability highs on a gentle regional slope, with a blank
                (-1.0E32) block where no data were taken
  levels.txt    the level list: a count, then 12 levels from 5 to 21.5 in ascending order,
                one per line (text after a level is ignored)

write_sample(out, density) covers the same ground with `density` times as
many nodes along each side (bench/scale.py).

Usage: make_sample.py [output folder]
"""
import math
import os
import struct
import sys


def write_sample(out, density=1.0):
    """Writes anomaly.grd and levels.txt into `out`; returns the number of nodes."""
    os.makedirs(out, exist_ok=True)
    nx, ny = max(8, round(161 * density)), max(8, round(121 * density))
    d = 25.0 / density
    x0, y0 = 400000.0, 6250000.0
    head = bytearray(512)
    struct.pack_into("<5i", head, 0, 4, 2, nx, ny, 1)
    struct.pack_into("<7d", head, 20, d, d, x0, y0, 0.0, 0.0, 1.0)
    head[76:140] = b" " * 64
    head[188:512] = b" " * 324
    struct.pack_into("<i4f", head, 156, 0, -1e32, -1e32, -1e32, -1e32)
    values = []
    for j in range(ny):  # bottom row first
        v = j / density  # position in sample node steps
        for i in range(nx):
            u = i / density
            if 120 <= u <= 140 and 10 <= v <= 30:
                values.append(-1.0e32)
                continue
            a = 18.0 * math.exp(-((u - 55) ** 2 + (v - 70) ** 2) / 400.0)
            b = 11.0 * math.exp(-((u - 110) ** 2 / 250.0 + (v - 45) ** 2 / 900.0))
            values.append(4.0 + 0.02 * u + 0.01 * v + a + b)
    with open(os.path.join(out, "anomaly.grd"), "wb") as f:
        f.write(bytes(head))
        f.write(struct.pack(f"<{len(values)}f", *values))
    levels = [5.0 + 1.5 * k for k in range(12)]
    with open(os.path.join(out, "levels.txt"), "w") as f:
        f.write(f"{len(levels)}\n")
        for v in levels:
            f.write(f"{v:.1f}   mV/V\n")
    return nx * ny


if __name__ == "__main__":
    write_sample(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
