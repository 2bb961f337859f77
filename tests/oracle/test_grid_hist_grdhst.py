"""Grid histograms, equalisation tables and statistics against NumPy.

Each case writes a float32 grid, runs GRDHST, GRDCUMHST and GRDSTAT through
tests/tools/rowtool and checks:
  - the final histogram against numpy.histogram of the same thinned samples
    over the returned range (bins may differ only for samples that lie on a
    bin edge to within 1e-3 of a bin);
  - the returned range against a NumPy float32 re-statement of the narrowing
    rules (4096 bins, the 513-sample thinning, the clip, spike and widening
    refinements);
  - the equalisation table against its cumulative-count formula;
  - minimum, maximum, mean and population standard deviation against NumPy.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402

F = np.float32
NB = 4096


def write_grid(path, z):
    header = struct.pack("<ii", 4, 2).ljust(512, b"\0")
    with open(path, "wb") as f:
        f.write(header)
        f.write(np.ascontiguousarray(z, dtype="<f4").tobytes())


def thinned(z):
    ny, nx = z.shape
    return z[:: (ny - 1) // 513 + 1, :: (nx - 1) // 513 + 1].ravel()


def valid(v):
    return v[v > F(-1.0e30)]


def counts(s, z0, z1):
    """Bin counts with the single-precision bin rule trunc((v - Z0) / DZ) + 1."""
    v = valid(s)
    v = v[(v >= z0) & (v <= z1)]
    dz = F(F(z1 - z0) / F(NB))
    with np.errstate(all="ignore"):
        q = (v - z0) / dz
    k = np.where(q >= F(NB - 1), NB, np.trunc(q).astype(np.int64) + 1)
    return np.bincount(k, minlength=NB + 1)[1:], len(v)


def flat(z0, z1):
    m = max(abs(z0), abs(z1), F(1.0))
    return abs(F(z1 - z0)) < F(m * F(1.0e-6))


def clip_bins(cell, iclip):
    cum = np.cumsum(cell)
    ks = np.nonzero(cum[1:] >= iclip)[0]
    imin = int(ks[0]) + 2 if len(ks) else NB
    rcum = np.cumsum(cell[::-1])[::-1]
    ks = np.nonzero(rcum[: NB - 1] >= iclip)[0]
    imax = int(ks[-1]) + 1 if len(ks) else 1
    return imin, int(cum[imin - 1]), imax, int(rcum[imax - 1])


def start(zmin, zmax, lo, hi, blank):
    lo, hi, narrow = F(lo), F(hi), False
    if lo >= hi:
        lo, hi, narrow = F(zmin), F(zmax), True
    if not (np.isfinite(lo) and np.isfinite(hi)) or lo > hi or abs(lo - F(blank)) < F(0.1):
        return None
    return lo, hi, narrow


def expect_hist(z, hclip, zmin, zmax, lo, hi, blank):
    """Final (range, cell) of GRDHST, or None for a refused range."""
    st = start(zmin, zmax, lo, hi, blank)
    if st is None:
        return None
    lo, hi, narrow = st
    s = thinned(z)
    counted = spikes = 0
    while True:
        if flat(lo, hi):
            cell = np.zeros(NB, dtype=np.int64)
            cell[0] = 1
            return (lo, hi), cell
        cell, ndat = counts(s, lo, hi)
        if not narrow or counted >= 3:
            return (lo, hi), cell
        counted += 1
        iclip = int(F(ndat // 100) * F(hclip))
        if iclip <= 0:
            return (lo, hi), cell
        imin, s1, imax, s2 = clip_bins(cell, iclip)
        if imax - imin >= 3000:
            return (lo, hi), cell
        if s1 > 5 * iclip or s2 > 5 * iclip:
            imin = max(1, imin * s2 // (s1 + s2))
            imax = min(4095, 4095 - (-(-(4095 - imax) * s1 // (s1 + s2))))
            if spikes < 10:
                counted -= 1
                spikes += 1
        if imax < imin:
            return (lo, hi), cell
        dz = F(F(hi - lo) / F(NB))
        lo, hi = F(lo + F(imin - 1) * dz), F(lo + F(imax - 1) * dz)


def expect_cumhist(z, hclip, zmin, zmax, lo, hi, blank):
    st = start(zmin, zmax, lo, hi, blank)
    if st is None:
        return None
    lo, hi, narrow = st
    if lo == hi:
        return (lo, hi), np.ones(NB, dtype=np.int64), np.arange(1, NB + 1)
    s = thinned(z)
    refinements = 0
    while True:
        cell, ndat = counts(s, lo, hi)
        if not narrow or refinements >= 3:
            break
        refinements += 1
        iclip = int(F(ndat // 100) * F(hclip))
        if iclip <= 0:
            break
        imin, _, imax, _ = clip_bins(cell, iclip)
        while imax - imin < 1024:
            imin, imax = max(imin - 1, 3), min(imax + 1, 4095)
        if imax - imin >= 2000:
            break
        dz = F(F(hi - lo) / F(NB))
        lo, hi = F(lo + F(imin - 1) * dz), F(lo + F(imax - 1) * dz)
    cum = None
    if ndat > 0:
        hsc = F(F(32000.0) / F(ndat)) if ndat > 32000 else F(1.0)
        cum = np.zeros(NB, dtype=np.int64)
        run_ = int(F(cell[0]) * hsc)
        cum[0] = run_
        for k in range(1, NB):
            run_ = int(F(F(run_) + F(F(cell[k]) * hsc)))
            cum[k] = run_
        t = cum[-1]
        if t > 0:
            cum = 1 + (cum * 4095) // t
    return (lo, hi), cell, cum


def parse(out):
    res = {}
    for line in out.splitlines():
        key, *vals = line.split()
        res[key] = vals
    return res


def near_edge_count(s, lo, hi):
    v = valid(s).astype(np.float64)
    v = v[(v >= lo) & (v <= hi)]
    pos = (v - float(lo)) / (float(hi) - float(lo)) * NB
    return int(np.sum(np.abs(pos - np.round(pos)) < 1e-3))


def main():
    args = parse_args()
    rowtool = tool(args.build, "rowtool")
    chk = Checker()
    rng = np.random.default_rng(20261212)

    def grid(kind, ny, nx):
        if kind == "uniform":
            return rng.uniform(0.0, 100.0, (ny, nx)).astype(F)
        if kind == "normal-outliers":
            z = rng.normal(50.0, 10.0, (ny, nx)).astype(F)
            m = rng.random((ny, nx)) < 0.01
            z[m] = rng.choice([-1.0e4, 1.0e4], size=m.sum()).astype(F)
            return z
        if kind == "spike-low":
            # Half the values 0, the rest spread a little, a few far above.
            z = rng.exponential(10.0, (ny, nx)).astype(F)
            r = rng.random((ny, nx))
            z[r < 0.5] = F(0.0)
            z[r > 0.995] = rng.uniform(1000.0, 5000.0, (r > 0.995).sum()).astype(F)
            return z
        if kind == "spike-high":
            # A third of the values at 100, the rest below, a few far below.
            z = rng.uniform(0.0, 100.0, (ny, nx)).astype(F)
            r = rng.random((ny, nx))
            z[r < 0.33] = F(100.0)
            z[r > 0.992] = rng.uniform(-8000.0, -2000.0, (r > 0.992).sum()).astype(F)
            return z
        if kind == "spike-persistent":
            # Half the values 0, the rest 4096 u^20: every pass finds the pile
            # and a long thin tail, so the spike rule fires ten times and three
            # counted refinements follow (14 passes, the most there can be).
            u = (np.arange(ny * nx - ny * nx // 2) + 0.5) / (ny * nx - ny * nx // 2)
            v = np.concatenate([np.zeros(ny * nx // 2), 4096.0 * u ** 20])
            return v.astype(F).reshape(ny, nx)
        if kind == "nulls":
            z = rng.lognormal(2.0, 1.0, (ny, nx)).astype(F)
            r = rng.random((ny, nx))
            z[r < 0.2] = F(-1.0e32)
            z[(r >= 0.2) & (r < 0.21)] = np.nan
            z[(r >= 0.21) & (r < 0.22)] = F(-1.0e30)
            return z
        raise ValueError(kind)

    cases = [
        # name, kind, ny, nx, hclip, given range (lo, hi) or None
        ("uniform, thinned by 2", "uniform", 650, 700, 1.0, None),
        ("normal with outliers", "normal-outliers", 300, 400, 1.0, None),
        ("pile of zeros at the low end", "spike-low", 300, 300, 1.0, None),
        ("pile at the high end", "spike-high", 250, 260, 1.0, None),
        ("pile and a thin tail, 14 passes", "spike-persistent", 100, 100, 1.0, None),
        ("nulls and NaN, 1027 columns", "nulls", 40, 1027, 1.0, None),
        ("caller's range", "normal-outliers", 200, 150, 1.0, (30.0, 60.0)),
        ("clip of 5 %", "normal-outliers", 200, 200, 5.0, None),
        ("fewer than 100 samples", "uniform", 9, 9, 1.0, None),
    ]
    with tempdir() as tmp:
        for name, kind, ny, nx, hclip, given in cases:
            z = grid(kind, ny, nx)
            path = os.path.join(tmp, "g.grd")
            write_grid(path, z)
            v = valid(z.ravel())
            zmin, zmax = F(v.min()), F(v.max())
            lo, hi = given if given else (-1.0e32, -1.0e32)
            argv = [path, str(nx), str(ny), repr(hclip), repr(float(zmin)), repr(float(zmax)), repr(lo), repr(hi),
                    "-1e32"]

            # GRDHST
            got = parse(run([rowtool, "hist"] + argv).stdout)
            exp = expect_hist(z, hclip, zmin, zmax, lo, hi, -1.0e32)
            chk.check(got["IERR"] == ["0"], f"{name}: GRDHST status {got['IERR']}")
            (elo, ehi), ecell = exp
            glo, ghi = F(got["RANGE"][0]), F(got["RANGE"][1])
            chk.check(glo == elo and ghi == ehi, f"{name}: GRDHST range {glo} {ghi}, expected {elo} {ehi}")
            cell = np.array([int(c) for c in got["CELL"]])
            chk.check(np.array_equal(cell, ecell), f"{name}: GRDHST counts differ from the float32 bin rule")
            s = thinned(z)
            if not flat(glo, ghi):
                hist, _ = np.histogram(valid(s), bins=NB, range=(float(glo), float(ghi)))
                diff = int(np.abs(hist - cell).sum())
                allowed = 2 * near_edge_count(s, glo, ghi)
                chk.check(hist.sum() == cell.sum() and diff <= allowed,
                          f"{name}: numpy.histogram differs in {diff} counts (allowed {allowed})")
            print(f"{name}: GRDHST range {glo:.6g} .. {ghi:.6g} of {zmin:.6g} .. {zmax:.6g}")
            if given is None and len(valid(s)) >= 100 * 100 and not kind.startswith("spike"):
                # With narrowing about HCLIP percent of the samples lie beyond
                # each end (a pile at the top is cut off by the bin-edge rule).
                vs = valid(s)
                below = np.mean(vs < glo) * 100.0
                above = np.mean(vs > ghi) * 100.0
                chk.check(below <= 3 * hclip + 0.5 and above <= 3 * hclip + 0.5,
                          f"{name}: {below:.2f} % below and {above:.2f} % above the range")

            # GRDCUMHST
            got = parse(run([rowtool, "cumhist"] + argv).stdout)
            (elo, ehi), ecell, ecum = expect_cumhist(z, hclip, zmin, zmax, lo, hi, -1.0e32)
            glo, ghi = F(got["RANGE"][0]), F(got["RANGE"][1])
            chk.check(got["IERR"] == ["0"], f"{name}: GRDCUMHST status")
            chk.check(glo == elo and ghi == ehi, f"{name}: GRDCUMHST range {glo} {ghi}, expected {elo} {ehi}")
            cell = np.array([int(c) for c in got["CELL"]])
            cum = np.array([int(c) for c in got["CUM"]])
            chk.check(np.array_equal(cell, ecell), f"{name}: GRDCUMHST counts")
            hist, _ = np.histogram(valid(s), bins=NB, range=(float(glo), float(ghi)))
            diff = int(np.abs(hist - cell).sum())
            chk.check(diff <= 2 * near_edge_count(s, glo, ghi), f"{name}: GRDCUMHST against numpy.histogram")
            if ecum is not None:
                chk.check(np.array_equal(cum, ecum), f"{name}: equalisation table")
                chk.check(cum.min() >= 1 and cum.max() == 4096 and np.all(np.diff(cum) >= 0),
                          f"{name}: equalisation table not 1..4096 and rising")

            # GRDSTAT
            got = parse(run([rowtool, "stat", path, str(nx), str(ny)]).stdout)
            st = [float(x) for x in got["STAT"][:4]]
            ndat, nnull = int(got["STAT"][4]), int(got["STAT"][5])
            vd = v.astype(np.float64)
            chk.check(got["IERR"] == ["0"], f"{name}: GRDSTAT status")
            chk.check(F(st[0]) == zmin and F(st[1]) == zmax, f"{name}: GRDSTAT min/max {st[:2]}")
            chk.check(abs(st[2] - vd.mean()) <= 1e-6 * max(1.0, abs(vd.mean())),
                      f"{name}: GRDSTAT mean {st[2]} vs {vd.mean()}")
            chk.check(abs(st[3] - vd.std()) <= 1e-6 * max(1.0, vd.std()),
                      f"{name}: GRDSTAT std {st[3]} vs {vd.std()}")
            chk.check(ndat == len(v) and nnull == z.size - len(v), f"{name}: GRDSTAT counts {ndat} {nnull}")
    chk.finish()


if __name__ == "__main__":
    main()
