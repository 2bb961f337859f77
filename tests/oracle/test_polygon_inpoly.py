"""Point-in-polygon tests and grid masking against matplotlib.path.

Random simple polygons (star-shaped around a centre, both orientations, and
terrain-like profiles closed underneath, whose gentle slopes make edges that
count as near-horizontal under a tolerance of 0.01) are tested at random
points that lie farther than a margin from every edge, where the answer does
not depend on how the boundary is treated. The same polygons mask grid files
through GRDMSK, compared with a NumPy mask of the node coordinates, and cut
random segments through POLLIN, compared with the stretches between the
segment's crossings with the edges whose midpoints matplotlib finds inside.
"""
import os
import struct
import sys

import numpy as np
from matplotlib.path import Path

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402

F = np.float32


def star(rng, n, cx, cy, rmin, rmax, clockwise):
    ang = np.sort(rng.uniform(0.0, 2 * np.pi, n))
    r = rng.uniform(rmin, rmax, n)
    x, y = cx + r * np.cos(ang), cy + r * np.sin(ang)
    if clockwise:
        x, y = x[::-1], y[::-1]
    return x.astype(F).astype(float), y.astype(F).astype(float)


def terrain(rng, n, x0, x1, base, depth):
    # A profile of small slopes (|dy/dx| up to about 0.02), closed below.
    x = np.linspace(x0, x1, n)
    y = base + np.cumsum(rng.uniform(-0.02, 0.02, n) * (x[1] - x[0]))
    x = np.concatenate([x, [x1, x0]])
    y = np.concatenate([y, [base - depth, base - depth]])
    return x.astype(F).astype(float), y.astype(F).astype(float)


def seg_distance(px, py, x, y):
    """Distance from each point to the closed polygon's boundary."""
    ax, ay = x, y
    bx, by = np.roll(x, -1), np.roll(y, -1)
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = ((px[:, None] - ax) * dx + (py[:, None] - ay) * dy) / np.where(ll > 0, ll, 1.0)
    t = np.clip(t, 0.0, 1.0)
    qx, qy = ax + t * dx, ay + t * dy
    return np.min(np.hypot(px[:, None] - qx, py[:, None] - qy), axis=1)


def write_pairs(path, x, y):
    with open(path, "w") as f:
        for a, b in zip(x, y):
            f.write(f"{a!r} {b!r}\n")


def inside_oracle(x, y, px, py):
    return Path(np.column_stack([x, y])).contains_points(np.column_stack([px, py]))


def expected_pieces(x, y, p1, p2):
    """Inside stretches of the segment p1-p2 as (t0, t1) along it, with the
    smallest angle between the segment and an edge it crosses and the
    shortest stretch between two cut points."""
    ax, ay = x, y
    bx, by = np.roll(x, -1), np.roll(y, -1)
    d = np.array(p2) - np.array(p1)
    ex, ey = bx - ax, by - ay
    den = d[0] * ey - d[1] * ex
    ok = den != 0
    rx, ry = ax - p1[0], ay - p1[1]
    with np.errstate(all="ignore"):
        t = (rx * ey - ry * ex) / den
        u = (rx * d[1] - ry * d[0]) / den
    hit = ok & (t >= 0) & (t <= 1) & (u >= 0) & (u <= 1)
    ts = np.sort(np.concatenate([[0.0, 1.0], t[hit]]))
    sines = np.abs(den[hit]) / (np.hypot(*d) * np.hypot(ex[hit], ey[hit]))
    mids = 0.5 * (ts[:-1] + ts[1:])
    inside = inside_oracle(x, y, p1[0] + mids * d[0], p1[1] + mids * d[1])
    pieces = []
    for a, b, ins in zip(ts[:-1], ts[1:], inside):
        if not ins:
            continue
        if pieces and pieces[-1][1] == a:
            pieces[-1] = (pieces[-1][0], b)
        else:
            pieces.append((a, b))
    return pieces, (sines.min() if len(sines) else 1.0), np.diff(ts).min() * np.hypot(*d)


def main():
    args = parse_args()
    rowtool = tool(args.build, "rowtool")
    chk = Checker()
    rng = np.random.default_rng(101)
    polys = []
    for i in range(8):
        polys.append((f"star {i}", *star(rng, int(rng.integers(5, 40)), 50.0, 40.0, 5.0, 45.0, i % 2 == 1), 0.0))
    for i in range(4):
        polys.append((f"star {i} with TOL 0.01", *star(rng, 12, 0.0, 0.0, 2.0, 9.0, i % 2 == 0), 0.01))
    for i in range(4):
        polys.append((f"terrain {i}", *terrain(rng, 30 + 10 * i, 0.0, 1000.0, 100.0, 60.0), 0.01))
    polys.append(("terrain, TOL 0", *terrain(rng, 50, 0.0, 1000.0, 100.0, 60.0), 0.0))

    with tempdir() as tmp:
        pfile, qfile = os.path.join(tmp, "poly.txt"), os.path.join(tmp, "pts.txt")
        for name, x, y, tol in polys:
            write_pairs(pfile, x, y)
            xmin, xmax, ymin, ymax = x.min(), x.max(), y.min(), y.max()
            wx, wy = xmax - xmin, ymax - ymin
            px = rng.uniform(xmin - 0.1 * wx, xmax + 0.1 * wx, 3000).astype(F).astype(float)
            py = rng.uniform(ymin - 0.1 * wy, ymax + 0.1 * wy, 3000).astype(F).astype(float)
            if name.startswith("terrain"):
                # Most points in the thin band just above and below the profile.
                k = rng.integers(0, len(x) - 2, 3000)
                t = rng.uniform(0.0, 1.0, 3000)
                px = (x[k] + t * (x[k + 1] - x[k])).astype(F).astype(float)
                py = (y[k] + t * (y[k + 1] - y[k]) + rng.uniform(-1.0, 1.0, 3000)).astype(F).astype(float)
            margin = max(5 * tol, 1e-5 * max(wx, wy))
            keep = seg_distance(px, py, x, y) > margin
            px, py = px[keep], py[keep]
            write_pairs(qfile, px, py)
            want = inside_oracle(x, y, px, py)
            for prec in ("single", "double"):
                for outside in (False, True):
                    cmd = [rowtool, "inpoly", pfile, qfile, repr(tol), prec] + (["outside"] if outside else [])
                    lines = run(cmd).stdout.splitlines()
                    got = np.array([int(s.split()[0]) for s in lines[1:]]) != 0
                    on = np.array([int(s.split()[1]) for s in lines[1:]]) != 0
                    exp = ~want if outside else want
                    bad = int(np.sum(got != exp))
                    chk.check(bad == 0, f"{name} ({prec}{', outside' if outside else ''}): {bad} of {len(px)} points differ")
                    chk.check(not on.any(), f"{name} ({prec}): a point away from the edges found on an edge")

        # POLLIN on segments between random points away from the edges, not
        # nearly parallel to an edge they cross (TOL is also the parallel
        # test) and without cut points closer than the merging distance.
        sfile = os.path.join(tmp, "seg.txt")
        for name, x, y, tol in polys:
            write_pairs(pfile, x, y)
            xmin, xmax, ymin, ymax = x.min(), x.max(), y.min(), y.max()
            wx, wy = xmax - xmin, ymax - ymin
            margin = max(5 * tol, 1e-4 * max(wx, wy))
            segs, want = [], []
            while len(segs) < 150:
                e = rng.uniform([xmin - 0.2 * wx, ymin - 0.2 * wy], [xmax + 0.2 * wx, ymax + 0.2 * wy], (2, 2))
                e = e.astype(F).astype(float)
                if np.any(seg_distance(e[:, 0], e[:, 1], x, y) <= margin):
                    continue
                pieces, sine, shortest = expected_pieces(x, y, tuple(e[0]), tuple(e[1]))
                if sine <= max(3 * tol, 1e-4) or shortest <= margin:
                    continue
                segs.append(e)
                want.append(pieces)
            with open(sfile, "w") as f:
                for e in segs:
                    f.write(f"{e[0, 0]!r} {e[0, 1]!r} {e[1, 0]!r} {e[1, 1]!r}\n")
            for prec in ("single", "double"):
                lines = run([rowtool, "pollin", pfile, sfile, repr(tol), prec]).stdout.splitlines()[1:]
                bad = 0
                for e, pieces, line in zip(segs, want, lines):
                    v = [float(s) for s in line.split()]
                    nout, pts = int(v[0]), np.array(v[1:]).reshape(-1, 2)
                    exp = np.array([e[0] + t * (e[1] - e[0]) for pc in pieces for t in pc]).reshape(-1, 2)
                    scale = 1e-3 if prec == "single" else 1e-8
                    if nout != len(exp) or (nout and np.max(np.abs(pts - exp)) > scale * max(wx, wy)):
                        bad += 1
                        if os.environ.get("POLLIN_DEBUG"):
                            print(name, prec, e.tolist(), nout, pts.tolist(), exp.tolist())
                chk.check(len(lines) == len(segs) and bad == 0,
                          f"POLLIN on {name} ({prec}): {bad} of {len(segs)} segments differ")

        # GRDMSK on grids of nodes at x0 + i dx, y0 + k dy.
        gfile = os.path.join(tmp, "g.grd")
        for (name, x, y, tol), (sense, iflag) in zip(polys[:6] + polys[12:14],
                                                     [(1, 1), (-2, 1), (1, 2), (-2, 2)] * 2):
            write_pairs(pfile, x, y)
            nx, ny = 61, 47
            x0, y0 = F(x.min() - 3.0), F(y.min() - 2.0)
            dx, dy = F((x.max() - x.min() + 6.0) / (nx - 1)), F((y.max() - y.min() + 4.0) / (ny - 1))
            z = rng.uniform(-5.0, 5.0, (ny, nx)).astype(F)
            z[rng.random((ny, nx)) < 0.1] = F(-1.0e32)
            gx = (np.arange(nx, dtype=F) * dx + x0).astype(F)
            gy = (np.arange(ny, dtype=F) * dy + y0).astype(F)  # by row from the bottom
            stored = z if sense == 1 else z[::-1]
            with open(gfile, "wb") as f:
                # Element size 4, value kind 2, values per row, rows, scan sense.
                f.write(struct.pack("<iiiii", 4, 2, nx, ny, sense).ljust(512, b"\0"))
                f.write(stored.astype("<f4").tobytes())
            out = run([rowtool, "grdmsk", gfile, str(nx), str(ny), str(sense), repr(float(x0)), repr(float(y0)),
                       repr(float(dx)), repr(float(dy)), str(iflag), pfile, repr(tol)]).stdout
            chk.check("IERR 0" in out, f"GRDMSK on {name}: {out.strip()}")
            with open(gfile, "rb") as f:
                f.seek(512)
                got = np.frombuffer(f.read(), dtype="<f4").reshape(ny, nx)
            if sense != 1:
                got = got[::-1]
            X, Y = np.meshgrid(gx.astype(float), gy.astype(float))
            inside = inside_oracle(x, y, X.ravel(), Y.ravel()).reshape(ny, nx)
            far = seg_distance(X.ravel(), Y.ravel(), x, y).reshape(ny, nx) > max(5 * tol, 1e-6)
            blank = (z > F(-1.0e32)) & (~inside if iflag == 1 else inside)
            want = np.where(blank, F(-1.0e32), z)
            bad = int(np.sum((got != want) & far))
            chk.check(bad == 0, f"GRDMSK on {name}, row order {sense}, flag {iflag}: {bad} nodes differ")
            chk.check(np.array_equal(got[z <= F(-1.0e32)], z[z <= F(-1.0e32)]), f"GRDMSK on {name}: blank nodes changed")
            chk.check(int(np.sum(blank & far)) > 0 and int(np.sum(~blank & far & (z > -1e32))) > 0,
                      f"GRDMSK on {name}: the case blanks all or nothing")
    chk.finish()


if __name__ == "__main__":
    main()
