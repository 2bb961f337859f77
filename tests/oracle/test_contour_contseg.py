"""CONTSEG against NumPy: random grids with blank holes, blank rows and
blank columns are written as converted grids; the row runs, column runs,
column index, padded range and EPS printed by tests/tools/contourtool are
compared with the same quantities found with NumPy array operations."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402

BLANK = np.float32(-1.0e32)


def write_converted(path, grid):
    """512-byte header (only the data position matters here), rows top first."""
    with open(path, "wb") as f:
        f.write(bytes(512))
        f.write(grid.astype("<f4").tobytes())


def true_runs(mask):
    """(start, length) of every maximal run of True in a 1-D boolean array."""
    padded = np.concatenate(([False], mask, [False])).astype(np.int8)
    d = np.diff(padded)
    starts = np.flatnonzero(d == 1)
    ends = np.flatnonzero(d == -1)
    return list(zip(starts, ends - starts))


def expected(grid):
    ny, nx = grid.shape
    valid = grid != BLANK
    rows = []
    lows, highs = [], []
    for r in range(1, ny):  # cell row r between grid rows r and r + 1 (1-based)
        both = valid[r - 1] & valid[r]
        for s, n in true_runs(both):
            if n < 2:
                continue
            block = grid[r - 1:r + 1, s:s + n]
            lo, hi = np.float32(block.min()), np.float32(block.max())
            lows.append(lo)
            highs.append(hi)
            if n >= 3:
                rows.append((r, s + 1, s + n - 1, lo, hi))
    zmin, zmax, eps = np.float32(1e20), np.float32(-1e20), np.float32(0)
    if lows:
        zmin, zmax = min(lows), max(highs)
        rr = np.float32(zmax - zmin)
        pad = np.float32(np.float32(np.float32(0.01) * rr) + np.float32(0.001))
        zmin, zmax = np.float32(zmin - pad), np.float32(zmax + pad)
        g = max(abs(zmin), abs(zmax), np.float32(1))
        # The smallest power of two whose single-precision sum with g differs.
        q = np.float32(1)
        while np.float32(g + np.float32(q / 2)) != g:
            q = np.float32(q / 2)
        if np.float32(g + q) == g:
            q = np.float32(q * 2)
        eps = q
    # Cells covered by row runs, as a boolean image over (cell row, cell column).
    covered = np.zeros((ny, nx + 1), dtype=bool)
    for r, a, b, _, _ in rows:
        covered[r, a:b + 1] = True
    columns = []
    index = {}
    for c in range(1, nx + 1):
        first = len(columns)
        for s, n in true_runs(covered[:, c]):
            columns.append((c, s, s + n - 1))
        if len(columns) > first:
            index[c] = (first, len(columns) - 1)
    return rows, columns, index, (zmin, zmax, eps)


def parse(out):
    lines = out.splitlines()
    status = int(lines[0].split()[1])
    zmin, zmax, eps = (np.float32(v) for v in lines[1].split()[1:])
    n = int(lines[2].split()[1])
    rows = []
    for k in range(n):
        p = lines[3 + k].split()
        rows.append((int(p[0]), int(p[1]), int(p[2]), np.float32(p[3]), np.float32(p[4])))
    at = 3 + n
    m = int(lines[at].split()[1])
    columns = [tuple(int(v) for v in lines[at + 1 + k].split()) for k in range(m)]
    index = {}
    for line in lines[at + 1 + m:]:
        p = line.split()
        index[int(p[1])] = (int(p[2]), int(p[3]))
    return status, rows, columns, index, (zmin, zmax, eps)


def grids(rng):
    yield "smooth without holes", (rng.normal(size=(12, 15)) * 50).astype(np.float32)
    for k in range(8):
        ny, nx = int(rng.integers(2, 40)), int(rng.integers(2, 40))
        g = (rng.normal(size=(ny, nx)) * 10.0 ** rng.integers(-3, 6)).astype(np.float32)
        g[rng.random((ny, nx)) < rng.choice([0.05, 0.2, 0.5])] = BLANK
        if ny > 3:
            g[ny // 2, :] = BLANK
        if nx > 3:
            g[:, nx // 3] = BLANK
        yield f"random {ny}x{nx} with holes", g
    g = np.arange(60, dtype=np.float32).reshape(6, 10)
    g[2:4, 3:6] = BLANK
    yield "ring around a hole", g
    yield "one row", np.arange(7, dtype=np.float32).reshape(1, 7)


def main():
    args = parse_args()
    exe = tool(args.build, "contourtool")
    chk = Checker()
    rng = np.random.default_rng(18)
    with tempdir() as tmp:
        for what, g in grids(rng):
            path = os.path.join(tmp, "g.grd")
            write_converted(path, g)
            ny, nx = g.shape
            out = run([exe, "contseg", path, str(nx), str(ny), "-1e32"]).stdout
            status, rows, columns, index, rng_got = parse(out)
            want_rows, want_cols, want_index, rng_want = expected(g)
            chk.check(status == 0, f"{what}: status {status}")
            chk.check(rows == want_rows, f"{what}: row runs {rows[:4]} != {want_rows[:4]}")
            chk.check(columns == want_cols, f"{what}: column runs differ")
            chk.check(index == want_index, f"{what}: column index differs")
            chk.check(rng_got == rng_want, f"{what}: range/eps {rng_got} != {rng_want}")
    chk.finish()


if __name__ == "__main__":
    main()
