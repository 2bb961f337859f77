"""polymask's point test and the whole program against matplotlib.path and PROJ.

1. PMINPOLY on random simple polygons (star-shaped around a centre, in both
   orientations) at random points farther than a margin from every edge,
   where the boundary rules do not matter: inside as matplotlib finds it, and
   the opposite for the exterior (negative count).
2. polymask itself with a polygon given in longitude and latitude (zone 56):
   "pol.cnv" against PROJ's conversion of the corners (southern UTM on the
   Australian National Spheroid), to the printed decimal, and the records it
   keeps (interior, then exterior with the mask flag 1) against matplotlib on
   the converted polygon.
"""
import os
import sys

import numpy as np
from pyproj import Transformer

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, program, run, tempdir, tool  # noqa: E402
from test_polygon_inpoly import inside_oracle as inside  # noqa: E402
from test_polygon_inpoly import seg_distance as edge_distance  # noqa: E402
from test_polygon_inpoly import star, write_pairs  # noqa: E402


def point_test(args, chk, rng, d):
    for case in range(12):
        n = int(rng.integers(3, 40))
        scale = [1.0, 1000.0, 1.0e5][case % 3]
        cx, cy = rng.uniform(-5, 5) * scale, rng.uniform(-5, 5) * scale
        x, y = star(rng, n, cx, cy, 0.3 * scale, 3.0 * scale, clockwise=case % 2 == 1)
        corners = os.path.join(d, "corners.txt")
        write_pairs(corners, x, y)
        px = cx + rng.uniform(-3.5, 3.5, 3000) * scale
        py = cy + rng.uniform(-3.5, 3.5, 3000) * scale
        keep = edge_distance(px, py, x, y) > 1e-3 * scale
        px, py = px[keep], py[keep]
        want = inside(x, y, px, py)
        pts = "".join(f"{a!r} {b!r}\n" for a, b in zip(px, py))
        for sign in (1, -1):
            out = run([tool(args.build, "pmpolytool"), corners, str(sign), "1e-6"], input_text=pts).stdout.split()
            chk.check(out[0] == "0" and int(out[1]) == sign * n, f"polygon {case}: table {out[:2]}")
            got = np.array([v == "1" for v in out[2:]])
            exp = want if sign > 0 else ~want
            bad = np.flatnonzero(got != exp)
            chk.check(len(got) == len(exp) and bad.size == 0,
                      f"polygon {case} sign {sign}: {bad.size} of {len(exp)} points differ"
                      + (f", first at {px[bad[0]]}, {py[bad[0]]}" if bad.size else ""))


def program_run(args, chk, rng, d):
    lon = np.array([151.20, 151.95, 152.40, 151.80, 151.35])
    lat = np.array([-27.10, -26.95, -27.60, -28.05, -27.80])
    t = Transformer.from_crs("+proj=longlat +a=6378160 +rf=298.25",
                             "+proj=utm +zone=56 +south +a=6378160 +rf=298.25", always_xy=True)
    east, north = t.transform(lon, lat)
    with open(os.path.join(d, "zone.pol"), "w") as f:
        f.write("56\n5\n")
        for a, b in zip(lon, lat):
            f.write(f"{a:.4f},{b:.4f}\n")
    px = rng.uniform(east.min() - 5000, east.max() + 5000, 2000)
    py = rng.uniform(north.min() - 5000, north.max() + 5000, 2000)
    near = edge_distance(px, py, east, north) < 1.0
    px, py = px[~near], py[~near]
    want = inside(east, north, px, py)
    with open(os.path.join(d, "points.dat"), "w") as f:
        f.write("/ synthetic points\nid east north value\n")
        for k, (a, b) in enumerate(zip(px, py)):
            f.write(f"P{k} {a:.3f} {b:.3f} {k * 0.5:.1f}\n")
    for mask in (0, 1):
        with open(os.path.join(d, "mask.inp"), "w") as f:
            f.write(f"points.dat\n2 0 1 2 3\n2\n1 4\nzone.pol\n{mask}\n")
        r = run([os.path.abspath(program(args.build, "polymask")), "mask.inp", f"kept{mask}.dat"], cwd=d)
        chk.check(r.returncode == 0, f"polymask mask {mask} status {r.returncode}")
        with open(os.path.join(d, f"kept{mask}.dat")) as f:
            ids = [int(line.split()[0][1:]) for line in f]
        exp = np.flatnonzero(want if mask == 0 else ~want)
        chk.check(ids == list(exp), f"mask {mask}: kept {len(ids)} records, expected {len(exp)}")
        summary = r.stdout.splitlines()[-3:]
        chk.check(summary[0].split()[-1] == str(len(px)) and summary[1].split()[-1] == str(len(exp))
                  and summary[2].split()[-1] == str(len(px) - len(exp)), f"mask {mask}: summary {summary}")
    with open(os.path.join(d, "pol.cnv")) as f:
        lines = f.read().splitlines()
    chk.check(lines[0].strip() == "0" and lines[1].strip() == "5", f"pol.cnv header {lines[:2]}")
    ok = len(lines) == 7
    for line, a, b in zip(lines[2:], east, north):
        ok &= len(line) == 19 and abs(float(line[:9]) - a) <= 0.05 + 1e-6 and abs(float(line[9:]) - b) <= 0.05 + 1e-6
    chk.check(ok, f"pol.cnv corners {lines[2:]} against {list(zip(east, north))}")


def main():
    args = parse_args()
    chk = Checker()
    rng = np.random.default_rng(21)
    with tempdir() as d:
        point_test(args, chk, rng, d)
        program_run(args, chk, rng, d)
    chk.finish()


if __name__ == "__main__":
    main()
