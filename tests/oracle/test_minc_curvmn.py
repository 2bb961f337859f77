"""Minimum-curvature relaxation against a direct sparse solve.

The discrete system is assembled here from the gridder's equations, written
independently of the suite: nearest-node assignment of the points with
weights 1/(r^2 + SLOPE), fixed nodes (mean data position within 0.05 cell),
off-node constraint equations with their six coefficients at interior quadrant
nodes, the biharmonic equation at the other interior nodes and the free-edge
equations on the two outer rings. SciPy solves it; CURVMN, driven to
convergence by tests/tools/solvertool, must agree to about 1e-5 relative.
A few sweeps from the same start are also compared with a Gauss-Seidel
over-relaxation written here.
"""
import math
import sys

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spl

from oracle_common import Checker, parse_args, run, tool


def nearest(X):
    ig = math.floor(abs(X + 1e-6) + 0.5) * (1 if X + 1e-6 >= 0 else -1)
    if ig - X > 0.4999:
        ig -= 1
    return ig


def constraints(nc, nr, slope, pts):
    """Per node: ('fixed', z) or ('quad', code, c1..c6) or None."""
    acc = {}
    for x, y, z in pts:
        i, j = nearest(x), nearest(y)
        if not (1 <= i <= nc and 1 <= j <= nr):
            continue
        dx, dy = x - i, y - j
        w = 1.0 / (dx * dx + dy * dy + slope)
        a = acc.setdefault((i, j), [0.0, 0.0, 0.0, 0.0])
        a[0] += w; a[1] += w * dx; a[2] += w * dy; a[3] += w * z
    out = {}
    for (i, j), (sw, sx, sy, sz) in acc.items():
        mx, my, mz = sx / sw, sy / sw, sz / sw
        if mx * mx + my * my <= 0.0025:
            out[(i, j)] = ("fixed", mz)
            continue
        code = {(True, True): 1, (False, True): 2, (False, False): 3, (True, False): 4}[(mx >= 0, my >= 0)]
        if not (3 <= i <= nc - 2 and 3 <= j <= nr - 2):
            out[(i, j)] = ("ring", code, mz)
            continue
        DX, DY = abs(mx), abs(my)
        F1 = (DX + 2 * DY + 1) * DX
        B5 = 4 / (F1 + DY * DY + DY)
        B4 = B5 * F1 * 0.5 - 1
        B3 = (DY + 1) * B5 * DX - 2 * B4
        c = [B3 + B4 - B5 * DX, B5 * DX + 2 - (B5 * DY * DY + 2 * B4 + B3), B3, B4, B5 * mz]
        c.append(1 / (1 + c[0] + c[1] + c[2] + c[3] + B5))
        out[(i, j)] = ("quad", code, c, mz)
    return out


def axis(k, n):
    if k == 1:
        return 0, 1
    if k == n:
        return 0, -1
    if k == 2:
        return 1, 1
    if k == n - 1:
        return 1, -1
    return 2, 1


def stencil(i, j, nc, nr):
    """Weights {(i, j): w} and divisor of a node's free equation."""
    cx, dx = axis(i, nc)
    cy, dy = axis(j, nr)
    t = {}

    def add(p, w):
        t[p] = t.get(p, 0) + w

    if cx == 2 and cy == 2:
        for p in [(i - 1, j), (i + 1, j), (i, j - 1), (i, j + 1)]:
            add(p, 8)
        for p in [(i - 1, j - 1), (i + 1, j - 1), (i - 1, j + 1), (i + 1, j + 1)]:
            add(p, -2)
        for p in [(i - 2, j), (i + 2, j), (i, j - 2), (i, j + 2)]:
            add(p, -1)
        return t, 20
    swap = (cx, cy) in [(0, 1), (0, 2), (1, 2)]
    if swap:
        cx, cy, dx, dy = cy, cx, dy, dx

    def P(u, v):
        return (i + u, j + v) if not swap else (i + v, j + u)

    if (cx, cy) == (0, 0):
        add(P(dx, 0), 2); add(P(0, dy), 2); add(P(2 * dx, 0), -1); add(P(0, 2 * dy), -1)
        return t, 2
    if (cx, cy) == (1, 0):
        add(P(-dx, 0), 2); add(P(dx, 0), 4); add(P(0, dy), 4)
        for p in [P(2 * dx, 0), P(-dx, dy), P(dx, dy), P(0, 2 * dy)]:
            add(p, -1)
        return t, 6
    if (cx, cy) == (2, 0):
        for p in [P(-1, 0), P(1, 0), P(0, dy)]:
            add(p, 4)
        for p in [P(-1, dy), P(1, dy), P(-2, 0), P(2, 0), P(0, 2 * dy)]:
            add(p, -1)
        return t, 7
    if (cx, cy) == (1, 1):
        add(P(dx, 0), 8); add(P(0, dy), 8); add(P(0, -dy), 4); add(P(-dx, 0), 4); add(P(dx, dy), -2)
        for p in [P(dx, -dy), P(-dx, dy), P(2 * dx, 0), P(0, 2 * dy)]:
            add(p, -1)
        return t, 18
    if (cx, cy) == (2, 1):
        for p in [P(-1, 0), P(1, 0), P(0, dy)]:
            add(p, 8)
        add(P(0, -dy), 4)
        for p in [P(-1, dy), P(1, dy)]:
            add(p, -2)
        for p in [P(-1, -dy), P(1, -dy), P(-2, 0), P(2, 0), P(0, 2 * dy)]:
            add(p, -1)
        return t, 19
    raise AssertionError((i, j, cx, cy))


def equation(i, j, nc, nr, con):
    """Z(i,j) = sum(w * Z(p)) + r as ({p: w}, r), or None for a fixed node."""
    c = con.get((i, j))
    if c is not None and c[0] == "fixed":
        return None
    if c is not None and c[0] == "quad":
        code, cf = c[1], c[2]
        sx = 1 if code in (1, 4) else -1
        sy = 1 if code in (1, 2) else -1
        w = {}

        def add(p, v):
            w[p] = w.get(p, 0) + v

        add((i + sx, j - sy), cf[0]); add((i, j - sy), cf[1]); add((i - sx, j), cf[2]); add((i - sx, j + sy), cf[3])
        # minus T
        for p in [(i - 2, j), (i + 2, j), (i, j - 2), (i, j + 2)]:
            add(p, -0.25)
        for p in [(i - 1, j - 1), (i + 1, j - 1), (i - 1, j + 1), (i + 1, j + 1)]:
            add(p, -0.5)
        for p in [(i - 1, j), (i + 1, j), (i, j - 1), (i, j + 1)]:
            add(p, 1.0)
        return {p: v * cf[5] for p, v in w.items()}, cf[4] * cf[5]
    t, d = stencil(i, j, nc, nr)
    return {p: v / d for p, v in t.items()}, 0.0


def solve(nc, nr, con):
    n = nc * nr
    idx = lambda p: (p[1] - 1) * nc + (p[0] - 1)
    rows, cols, vals, rhs = [], [], [], np.zeros(n)
    for j in range(1, nr + 1):
        for i in range(1, nc + 1):
            k = idx((i, j))
            rows.append(k); cols.append(k); vals.append(1.0)
            e = equation(i, j, nc, nr, con)
            if e is None:
                rhs[k] = con[(i, j)][1]
                continue
            w, r = e
            for p, v in w.items():
                rows.append(k); cols.append(idx(p)); vals.append(-v)
            rhs[k] = r
    A = sp.csr_matrix((vals, (rows, cols)), shape=(n, n))
    return spl.spsolve(A.tocsc(), rhs)


def sweep(get, put, eqs, nc, nr, w):
    """One Gauss-Seidel over-relaxation sweep in storage order, in place
    through get((i, j)) and put((i, j), value); returns the sweep's largest
    interior change by the gridder's rule (below 1.0E8, a later node wins a
    tie)."""
    eps = 0.0
    for j in range(1, nr + 1):
        for i in range(1, nc + 1):
            e = eqs[j - 1][i - 1]
            if e is None:
                continue
            wts, r = e
            zs = sum(v * get(p) for p, v in wts.items()) + r
            old = get((i, j))
            put((i, j), old + w * (zs - old))
            ch = get((i, j)) - old
            if 3 <= i <= nc - 2 and 3 <= j <= nr - 2 and abs(ch) < 1e8 and abs(ch) >= abs(eps):
                eps = ch
    return eps


def equations(nc, nr, con):
    return [[equation(i, j, nc, nr, con) for i in range(1, nc + 1)] for j in range(1, nr + 1)]


def sor_sweeps(nc, nr, con, z, w, sweeps):
    """Gauss-Seidel over-relaxation in storage order with a fixed factor."""
    z = z.copy()
    idx = lambda p: (p[1] - 1) * nc + (p[0] - 1)
    eqs = equations(nc, nr, con)

    def put(p, v):
        z[idx(p)] = v

    for _ in range(sweeps):
        sweep(lambda p: z[idx(p)], put, eqs, nc, nr, w)
    return z


def run_tool(args, nc, nr, slope, pts, extra):
    text = "".join(f"{x!r} {y!r} {zv!r}\n" for x, y, zv in pts)
    r = run([tool(args.build, "solvertool"), "chain", str(nc), str(nr), repr(slope)] + extra, input_text=text)
    z = np.zeros(nc * nr)
    codes = np.zeros(nc * nr, int)
    coef = np.zeros((nc * nr, 6))
    stats = None
    for line in r.stdout.splitlines():
        f = line.split()
        if f[0] == "stats":
            stats = f[1:]
            continue
        i, j = int(f[0]), int(f[1])
        k = (j - 1) * nc + i - 1
        z[k] = float(f[2]); codes[k] = int(f[3]); coef[k] = [float(v) for v in f[4:10]]
    return z, codes, coef, stats


def case_points(seed, nc, nr, npts, on_nodes):
    rng = np.random.default_rng(seed)
    pts = []
    f32 = lambda v: float(np.float32(v))
    for _ in range(npts):
        x, y = rng.uniform(1, nc), rng.uniform(1, nr)
        pts.append((f32(x), f32(y), f32(np.sin(0.4 * x) + 0.3 * y + 0.05 * x * y)))
    for (i, j, v) in on_nodes:
        pts.append((float(i), float(j), float(v)))
    return pts


def main():
    args = parse_args()
    ck = Checker()
    cases = [
        ("dense_16x13_slope10", 16, 13, 10.0, case_points(1, 16, 13, 140, [(5, 5, 2.0), (12, 9, -1.0)])),
        ("dense_12x10_slope01", 12, 10, 0.1, case_points(2, 12, 10, 90, [(3, 3, 0.5)])),
        ("narrow_5x9", 5, 9, 10.0, case_points(3, 5, 9, 30, [(1, 1, 0.0), (5, 9, 1.0), (3, 5, 2.0)])),
        ("sparse_20x15", 20, 15, 10.0, case_points(4, 20, 15, 70, [])),
    ]
    for name, nc, nr, slope, pts in cases:
        con = constraints(nc, nr, slope, pts)
        exact = solve(nc, nr, con)
        z, codes, coef, stats = run_tool(args, nc, nr, slope, pts, ["1e-12", "5000", "400"])
        # codes and coefficients of BWTS
        for (i, j), c in con.items():
            k = (j - 1) * nc + i - 1
            want = -1 if c[0] == "fixed" else c[1]
            ck.check(codes[k] == want, f"{name}: code at {i},{j}: {codes[k]} vs {want}")
            if c[0] == "quad":
                err = np.max(np.abs(coef[k] - np.array(c[2])) / np.maximum(1.0, np.abs(c[2])))
                ck.check(err < 1e-5, f"{name}: coefficients at {i},{j} off by {err}")
        scale = max(1.0, np.max(np.abs(exact)))
        err = np.max(np.abs(z - exact)) / scale
        print(f"{name}: relaxed vs direct solve, max relative difference {err:.2e} ({stats})")
        ck.check(err < 2e-5, f"{name}: relaxed surface differs from the direct solve by {err}")

        # Sweep by sweep: the tool's state after one sweep, advanced by one
        # Python sweep, must equal the tool's state after two. The factor is
        # still 1.3 in the second sweep (after the first, the change ratio is
        # measured against 1e20 and cannot raise it).
        z1, _, _, _ = run_tool(args, nc, nr, slope, pts, ["0", "1", "1", "1"])
        z2, _, _, _ = run_tool(args, nc, nr, slope, pts, ["0", "1", "1", "2"])
        z2py = sor_sweeps(nc, nr, con, z1, 1.3, 1)
        err = np.max(np.abs(z2 - z2py)) / max(1.0, np.max(np.abs(z2py)))
        ck.check(err < 1e-5, f"{name}: second sweep differs from a Python sweep by {err}")
    ck.finish()


if __name__ == "__main__":
    main()
