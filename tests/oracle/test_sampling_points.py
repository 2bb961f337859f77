"""Point sampling and grid-on-grid blanking against NumPy.

GRDVAL and GRDVALD (file and memory mode, both row orders, log mode) on
random grids with blank holes are compared with the single-precision
reference of sampling_ref.py at random points (no half-cell ties) and at
points on and next to blank nodes. GRDMSK2 on random grids and masks of
other spacings is compared with a nearest-node reference."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402
import sampling_ref as ref  # noqa: E402


def sample(samptool, grid, pts, *opts):
    out = run([samptool, "grdval", grid, pts, *opts]).stdout.split()
    assert out[0] == "IERR"
    return int(out[1]), np.array([float(v) for v in out[2:]], dtype=np.float32)


def holey_grid(rng, nx, ny, log):
    z = rng.uniform(0.5, 40.0, size=(ny, nx)).astype(np.float32) if log else \
        rng.normal(0, 50, size=(ny, nx)).astype(np.float32)
    for _ in range(3):  # blank holes of a few nodes
        i, j = rng.integers(0, nx), rng.integers(0, ny)
        z[j:j + rng.integers(1, 3), i:i + rng.integers(1, 4)] = ref.BLANK
    return z


def check_grdval(samptool, chk, rng, tmp):
    for case in range(6):
        nx, ny = int(rng.integers(3, 14)), int(rng.integers(3, 11))
        x0, y0 = float(rng.uniform(-1e3, 1e3)), float(rng.uniform(-1e3, 1e3))
        dx, dy = float(rng.uniform(0.5, 30)), float(rng.uniform(0.5, 30))
        log = case % 3 == 2
        z = holey_grid(rng, nx, ny, log)
        if log:
            z[1, 1] = 0.0  # enters its blocks as 1.0E-8
        xs = list(rng.uniform(x0 - dx, x0 + nx * dx, 300))
        ys = list(rng.uniform(y0 - dy, y0 + ny * dy, 300))
        # On nodes (blank ones included) and within 0.001 cell of them.
        for j in range(ny):
            for i in range(0, nx, 2):
                xs.append(x0 + i * dx + 0.0004 * dx)
                ys.append(y0 + j * dy)
        pts = os.path.join(tmp, f"p{case}.txt")
        ref.write_points(pts, xs, ys)
        for sense in (1, -2):
            grid = os.path.join(tmp, f"g{case}_{sense}.grd")
            ref.write_grid(grid, z, x0, y0, dx, dy, sense)
            for dbl in (False, True):
                want, sure = ref.grdval_ref(z, x0, y0, dx, dy, xs, ys, log=log, double=dbl)
                for mode in ("file", "mem"):
                    opts = (["mem"] if mode == "mem" else []) + (["log"] if log else []) + \
                        (["double"] if dbl else [])
                    ierr, got = sample(samptool, grid, pts, *opts)
                    what = f"case {case} sense {sense} {mode} {'double' if dbl else 'single'}{' log' if log else ''}"
                    chk.check(ierr == 0, f"{what}: IERR {ierr}")
                    # Log mode: log10 and the power of 10 may round differently
                    # in NumPy, and the power magnifies one unit of the exponent.
                    bad = np.flatnonzero(sure & ~ref.close(got, want, 24 if log else 4))
                    chk.check(bad.size == 0, f"{what}: {bad.size} points differ, first "
                              f"{[(xs[k], ys[k], got[k], want[k]) for k in bad[:3]]}")
                    # Points whose nearest node is blank never get a value.
                    none = sure & (want == ref.BLANK)
                    chk.check(np.all(got[none] == ref.BLANK), f"{what}: values where the reference has none")
                    chk.check(int(np.count_nonzero(sure)) > len(xs) // 3, f"{what}: too few complete blocks")


def nearest_index(c, origin, step, n):
    t = (np.float32(c) - np.float32(origin)) / np.float32(step)
    r = np.floor(t + np.float32(0.5)) if t > 0 else np.float32(0)
    return int(min(max(r, 0), n - 1))


def check_grdmsk2(samptool, chk, rng, tmp):
    for case in range(5):
        gx, gy = int(rng.integers(6, 25)), int(rng.integers(6, 20))
        g = rng.normal(10, 3, size=(gy, gx)).astype(np.float32)
        g[0, 0] = ref.BLANK
        mx, my = int(rng.integers(4, 15)), int(rng.integers(4, 12))
        mdx, mdy = 1.37, 1.61
        mx0, my0 = float(rng.uniform(-3, 4)), float(rng.uniform(-3, 4))
        m = np.ones((my, mx), dtype=np.float32)
        for _ in range(4):
            i, j = rng.integers(0, mx), rng.integers(0, my)
            m[j:j + 2, i:i + 2] = ref.BLANK
        sense = 1 if case % 2 == 0 else -2
        grid = os.path.join(tmp, f"mg{case}.grd")
        mask = os.path.join(tmp, f"mm{case}.grd")
        ref.write_grid(grid, g, 0.0, 0.0, 1.0, 1.0, sense)
        ref.write_grid(mask, m, mx0, my0, mdx, mdy, 1)
        out = run([samptool, "grdmsk2", grid, mask]).stdout.split()
        chk.check(out == ["IERR", "0"], f"grdmsk2 case {case}: {out}")
        got, _ = ref.read_grid(grid)
        f = np.float32
        mxmax = f(mx0) + f(mx - 1) * f(mdx)
        mymax = f(my0) + f(my - 1) * f(mdy)
        unsure = 0
        for j in range(gy):
            y = f(j)
            for i in range(gx):
                x = f(i)
                old = g[j, i]
                if not (f(my0) <= y <= mymax) or old <= f(-1.0e30):
                    want = old  # rows beyond the mask, blank nodes: untouched
                elif not (f(mx0) - f(mdx) / f(2) <= x <= mxmax + f(mdx) / f(2)):
                    want = ref.BLANK  # beyond half a mask cell west or east
                else:
                    mi = nearest_index(x, mx0, mdx, mx)
                    mj = nearest_index(y, my0, mdy, my)
                    if m[mj, mi] < f(-1.0e30):
                        want = ref.BLANK
                    else:
                        # The nearest mask node holds data; a block with
                        # blanks may still leave no value (the rules decide).
                        i0 = min(max(mi - 1, 0), mx - 3)
                        j0 = min(max(mj - 1, 0), my - 3)
                        if np.any(m[j0:j0 + 3, i0:i0 + 3] < f(-1.0e30)):
                            unsure += 1
                            continue
                        want = old
                chk.check(got[j, i] == want, f"grdmsk2 case {case} node {i},{j}: {got[j, i]} want {want}")
        chk.check(unsure < gx * gy, f"grdmsk2 case {case}: nothing checked")


def main():
    args = parse_args()
    samptool = tool(args.build, "samptool")
    chk = Checker()
    rng = np.random.default_rng(2024)
    with tempdir() as tmp:
        check_grdval(samptool, chk, rng, tmp)
        check_grdmsk2(samptool, chk, rng, tmp)
    chk.finish()


if __name__ == "__main__":
    main()
