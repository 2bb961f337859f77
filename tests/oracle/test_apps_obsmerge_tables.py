"""obsmerge's histogram colour tables against a NumPy model.

Grids of several value distributions are written through the grid writer
(tests/tools/gridtool), their equalised tables made through
tests/tools/hsttool, and each table compared with:
  - the histogram range and counts of a NumPy float32 re-statement of GRDHST
    (the model in test_grid_hist_grdhst.py: 4096 bins, 513-sample thinning, the
    1 % clip and its refinements);
  - the equalisation computed here: end bins dropped, running counts,
    entry i = trunc(running x 4095 / total + 1.0001), entry 1 = 0;
  - the file layout: 16,394 bytes, int16 1, low and high ends, 4096 int32
    entries rising to 4096.
The tables that obsmerge itself writes beside the grids of the sample survey
are checked the same way, from the grids read with NumPy.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402
from test_grid_hist_grdhst import expect_hist  # noqa: E402  (NumPy model of GRDHST)

F = np.float32
NB = 4096
BLANK = -1.0e32


def read_table(path):
    b = open(path, "rb").read()
    one, lo, hi = struct.unpack_from("<hff", b, 0)
    return len(b), one, F(lo), F(hi), np.frombuffer(b[10:], dtype="<i4").astype(np.int64)


def read_grid(path):
    b = open(path, "rb").read()
    nc, nr = struct.unpack_from("<ii", b, 8)
    zmin, zmax = struct.unpack_from("<ff", b, 160)
    z = np.frombuffer(b[512:512 + 4 * nc * nr], dtype="<f4").reshape(nr, nc)
    return z, F(zmin), F(zmax)


def expected_table(z, zmin, zmax):
    """(low, high, entries) or None when GRDHST refuses the grid."""
    exp = expect_hist(z, 1.0, zmin, zmax, BLANK, BLANK, BLANK)
    if exp is None:
        return None
    (lo, hi), cell = exp
    # The ends are the histogram range as it stands (equal for a constant grid).
    lo, hi = F(lo), F(hi)
    c = np.array(cell, dtype=np.int64)
    c[0] = 0
    c[-1] = 0
    run = np.cumsum(c)
    total = run[-1]
    if total == 0:
        t = np.arange(1, NB + 1, dtype=np.int64)
    else:
        t = np.floor(run.astype(np.float64) * 4095.0 / float(total) + 1.0 + 0.0001).astype(np.int64)
    t[0] = 0
    return lo, hi, t


def check_table(ck, name, path, want):
    size, one, lo, hi, t = read_table(path)
    ck.check(size == 16394, f"{name}: table file of {size} bytes")
    ck.check(one == 1, f"{name}: leading 16-bit 1")
    ck.check(lo == want[0] and hi == want[1], f"{name}: range {lo} {hi}, expected {want[0]} {want[1]}")
    ck.check(np.array_equal(t, want[2]), f"{name}: entries differ in {int(np.sum(t != want[2]))} places")
    ck.check(t[0] == 0 and t[-1] == NB and np.all(np.diff(t) >= 0), f"{name}: entries rise from 0 to 4096")


def main():
    args = oc.parse_args()
    ck = oc.Checker()
    gridtool = oc.tool(args.build, "gridtool")
    hsttool = oc.tool(args.build, "hsttool")
    rng = np.random.default_rng(4104)

    def make(kind, ny, nx):
        if kind == "uniform":
            return rng.uniform(10.0, 20.0, (ny, nx))
        if kind == "lognormal":
            return rng.lognormal(4.0, 1.2, (ny, nx))
        if kind == "normal-outliers":
            z = rng.normal(50.0, 10.0, (ny, nx))
            m = rng.random((ny, nx)) < 0.01
            z[m] = rng.choice([-1.0e4, 1.0e4], size=m.sum())
            return z
        if kind == "blanks":
            z = rng.normal(-3.0, 1.0, (ny, nx))
            z[rng.random((ny, nx)) < 0.3] = -99999.0
            return z
        if kind == "constant":
            return np.full((ny, nx), 42.5)
        if kind == "two-values":
            return np.where(rng.random((ny, nx)) < 0.5, 1.0, 2.0)
        if kind == "pile":
            z = rng.uniform(0.0, 100.0, (ny, nx))
            z[rng.random((ny, nx)) < 0.4] = 0.0
            return z
        raise ValueError(kind)

    cases = [
        ("uniform", "uniform", 60, 80),
        ("lognormal, thinned", "lognormal", 700, 1100),
        ("normal with outliers", "normal-outliers", 200, 300),
        ("30 % blank nodes", "blanks", 120, 90),
        ("constant grid", "constant", 20, 30),
        ("two values", "two-values", 50, 50),
        ("pile at the low end", "pile", 150, 100),
    ]
    with oc.tempdir() as tmp:
        for name, kind, ny, nx in cases:
            raw = os.path.join(tmp, "v.f32")
            grid = os.path.join(tmp, "g.grd")
            hst = os.path.join(tmp, "g.hst")
            make(kind, ny, nx).astype("<f4").tofile(raw)
            oc.run([gridtool, "write", grid, str(nx), str(ny), raw, "--dval", "-99999"])
            r = oc.run([hsttool, "equalised", grid, hst])
            ck.check(r.stdout.split() == ["0", "0"], f"{name}: status {r.stdout.strip()}")
            z, zmin, zmax = read_grid(grid)
            want = expected_table(z, zmin, zmax)
            ck.check(want is not None, f"{name}: the model accepts the grid")
            if want is not None:
                check_table(ck, name, hst, want)
                if kind == "constant":
                    ck.check(want[0] == want[1] == F(42.5), f"{name}: both ends at the value")

        # A grid whose nodes are all blank: no table is made.
        raw = os.path.join(tmp, "v.f32")
        grid = os.path.join(tmp, "blank.grd")
        hst = os.path.join(tmp, "blank.hst")
        np.full((10, 10), -99999.0).astype("<f4").tofile(raw)
        oc.run([gridtool, "write", grid, "10", "10", raw, "--dval", "-99999"])
        r = oc.run([hsttool, "equalised", grid, hst])
        ck.check(r.stdout.split()[0] != "0" and not os.path.exists(hst), "all-blank grid: failure, no table")

        # Flat tables.
        r = oc.run([hsttool, "flat", hst, "-10", "10"])
        size, one, lo, hi, t = read_table(hst)
        ck.check(size == 16394 and one == 1 and lo == -10 and hi == 10 and np.all(t == 1), "flat table")

        # The tables obsmerge writes beside the sample survey's grids.
        sample = os.path.normpath(os.path.join(args.data, "..", "..", "samples", "survey"))
        names = ["dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"]
        for n in names:
            with open(os.path.join(sample, n), "rb") as a, open(os.path.join(tmp, n), "wb") as b:
                b.write(a.read())
        r = oc.run([oc.program(args.build, "obsmerge"), "s.dat"] + names, cwd=tmp, check=False)
        ck.check(r.returncode == 0, f"sample run ends with status 0 ({r.returncode})")
        for code in ["ors", "mrs", "oip", "mip"]:
            z, zmin, zmax = read_grid(os.path.join(tmp, f"s{code}.grd"))
            want = expected_table(z, zmin, zmax)
            check_table(ck, f"sample {code}", os.path.join(tmp, f"s{code}.hst"), want)
        for code, lo, hi in [("ers", -10, 10), ("eip", -10, 10), ("zrs", -4, 4), ("zip", -4, 4)]:
            size, one, glo, ghi, t = read_table(os.path.join(tmp, f"s{code}.hst"))
            ck.check(size == 16394 and glo == lo and ghi == hi and np.all(t == 1), f"sample {code}: flat table")
        for code in ["ologrs", "mlogrs"]:
            ck.check(not os.path.exists(os.path.join(tmp, f"s{code}.hst")), f"sample {code}: no table")
    ck.finish()


if __name__ == "__main__":
    main()
