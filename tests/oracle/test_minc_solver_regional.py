"""The regional grid against a relaxation model written here in NumPy.

From the points of every block the model computes the regional spacing and
size, converts the points to regional coordinates, builds the node
constraints (weights 1/(r^2 + 0.1), fixed and quadrant nodes, quadrant nodes
starting at their weighted mean), fills the nulls (windowed means on every
fourth node, lines along every fourth row and every column, then the mean)
and runs the 30 sweeps of adaptive over-relaxation, all in double precision.
The regional grid of REJONL (tests/tools/solvertool rejonl) must match it.
"""
import numpy as np

from oracle_common import Checker, parse_args, run, tempdir, tool
from test_minc_curvmn import constraints, equations, sweep

DVAL = -99999.0


def regional_size(nc, nr, nsec, ntier, lap, nmax):
    mgu = (nc - lap) * (nsec - 1) + nc - 1
    ngu = (nr - lap) * (ntier - 1) + nr - 1
    mdel = 4
    while (mgu // mdel + 7) * (ngu // mdel + 7) > nmax:
        mdel += 1
    return mdel, mgu // mdel + 7, ngu // mdel + 7


def plug(z):
    """Null stretches of one line: ends take the nearest value, gaps a line."""
    vals = [k for k, v in enumerate(z) if v != DVAL]
    if not vals:
        return z
    out = list(z)
    for k in range(len(z)):
        if out[k] != DVAL:
            continue
        lo = max((v for v in vals if v < k), default=None)
        hi = min((v for v in vals if v > k), default=None)
        if lo is None:
            out[k] = z[hi]
        elif hi is None:
            out[k] = z[lo]
        else:
            out[k] = z[lo] + (z[hi] - z[lo]) * (k - lo) / (hi - lo)
    return out


def null_fill(Z):
    """Z[j][i] lists, 0-based; returns False when the array has no value."""
    nr, nc = len(Z), len(Z[0])
    if all(v != DVAL for row in Z for v in row):
        return True
    if nc >= 9 and nr >= 9:
        mxpass, ipass, flag = max(nc, nr) // 8, 0, 1
        while True:
            hw = {1: 1, 2: 3, 3: 4}[flag]
            nass = 0
            for j in range(5, nr - hw + 1, 4):
                for i in range(5, nc - hw + 1, 4):
                    if Z[j - 1][i - 1] != DVAL:
                        continue
                    win = [Z[jj - 1][ii - 1] for jj in range(j - hw, j + hw + 1)
                           for ii in range(i - hw, i + hw + 1) if Z[jj - 1][ii - 1] != DVAL]
                    if win:
                        Z[j - 1][i - 1] = sum(win) / len(win)
                        nass += 1
            ipass += 1
            if ipass > mxpass or (flag == 3 and nass == 0):
                break
            flag = min(flag + 1, 3)
    for j in range(5, nr + 1, 4):
        Z[j - 1] = plug(Z[j - 1])
    for i in range(nc):
        col = plug([Z[j][i] for j in range(nr)])
        for j in range(nr):
            Z[j][i] = col[j]
    vals = [v for row in Z for v in row if v != DVAL]
    if not vals:
        return False
    mean = sum(vals) / len(vals)
    for row in Z:
        for i, v in enumerate(row):
            if v == DVAL:
                row[i] = mean
    return True


def relax(Z, con, nc, nr, nim, epsm, iconv=0):
    """Adaptive over-relaxation with the gridder's exits; returns the sweeps done."""
    eqs = equations(nc, nr, con)
    ni, w, dn, epsold, lastdec = 0, 1.3, 1e20, 1e32, 10000

    def put(p, v):
        Z[p[1] - 1][p[0] - 1] = v

    while True:
        if ni >= nim:
            return ni
        eps = sweep(lambda p: Z[p[1] - 1][p[0] - 1], put, eqs, nc, nr, w)
        ni += 1
        if eps == 0.0:
            return ni
        if abs(eps) < epsold:
            epsold, lastdec = abs(eps), ni
        elif abs(eps) > 1.5 * epsold or ni - lastdec > 5:
            return ni
        dn1 = abs(eps / w)
        if dn1 <= epsm and ni >= 5:
            return ni
        dlam, dn = dn1 / dn, dn1
        if dlam <= 1.0:
            # below 1.6 up to the single-precision rounding of the factor
            if dlam >= 0.8 and w < 1.6 - 1e-6:
                w += 0.1
        elif iconv == 1:
            w = max(1.0, w - 0.1 * int(10 * dlam - 9.11))
            iconv = 0
        else:
            iconv += 1


def model(nc, nr, nsec, ntier, lap, blocks, earlier, nmax):
    mdel, mc, mr = regional_size(nc, nr, nsec, ntier, lap, nmax)
    pts = []
    f32 = np.float32
    for b, x, y, z in blocks:
        I, J = (b - 1) % nsec + 1, (b - 1) // nsec + 1
        if earlier and not ((x <= I * (nc - lap) or I == nsec) and (y <= J * (nr - lap) or J == ntier)):
            continue
        xr = float(f32(f32(f32(x) - f32(1)) / f32(mdel)) + f32(3))
        yr = float(f32(f32(f32(y) - f32(1)) / f32(mdel)) + f32(3))
        pts.append((xr, yr, z))
    con = constraints(mc, mr, 0.1, pts)
    Z = [[DVAL] * mc for _ in range(mr)]
    for (i, j), c in con.items():
        Z[j - 1][i - 1] = c[1] if c[0] == "fixed" else c[-1]
    if not null_fill(Z):
        return mdel, mc, mr, None
    relax(Z, con, mc, mr, 30, 1e-4)
    return mdel, mc, mr, np.array(Z)


def run_tool(args, d, nc, nr, nsec, ntier, lap, maxbuf, edition, blocks):
    text = "".join(f"{b} {x!r} {y!r} {z!r}\n" for b, x, y, z in blocks)
    r = run([tool(args.build, "solvertool"), "rejonl", str(nc), str(nr), str(nsec), str(ntier), str(lap),
             str(maxbuf), edition, d], input_text=text)
    lines = r.stdout.splitlines()
    status = int(lines[0].split()[1])
    mc, mr, mdel, irxo = (int(v) for v in lines[1].split()[1:])
    rg = np.zeros((mr, mc))
    for line in lines[2:]:
        c, rr, v, _ = line.split()
        rg[int(rr) - 1][int(c) - 1] = float(v)
    return status, mdel, mc, mr, irxo, rg


def block_points(seed, nc, nr, nsec, ntier, lap, per_block):
    """Points of each block in whole-grid cells, overlap copies included."""
    rng = np.random.default_rng(seed)
    out = []
    f32 = lambda v: float(np.float32(v))
    for J in range(1, ntier + 1):
        for I in range(1, nsec + 1):
            x0, y0 = (I - 1) * (nc - lap), (J - 1) * (nr - lap)
            for _ in range(per_block):
                x, y = x0 + rng.uniform(1.0, nc), y0 + rng.uniform(1.0, nr)
                out.append(((J - 1) * nsec + I, f32(x), f32(y), f32(np.cos(0.05 * x) * 3 + 0.02 * y)))
    return out


def main():
    args = parse_args()
    ck = Checker()
    cases = [
        ("one_block", 60, 48, 1, 1, 1, 7, "current", block_points(1, 60, 48, 1, 1, 1, 120)),
        ("tiled_2x2", 40, 36, 2, 2, 10, 9, "current", block_points(2, 40, 36, 2, 2, 10, 70)),
        ("tiled_2x2_earlier", 40, 36, 2, 2, 10, 9, "obsmerge", block_points(2, 40, 36, 2, 2, 10, 70)),
        ("tiled_3x1_small_area", 30, 50, 3, 1, 5, 20, "ipdgrids", block_points(3, 30, 50, 3, 1, 5, 60)),
    ]
    with tempdir() as d:
        for name, nc, nr, nsec, ntier, lap, maxbuf, ed, blocks in cases:
            nmax = 32000 if ed == "ipdgrids" else 48000
            mdel, mc, mr, want = model(nc, nr, nsec, ntier, lap, blocks, ed != "current", nmax)
            st, tmdel, tmc, tmr, irxo, rg = run_tool(args, d, nc, nr, nsec, ntier, lap, maxbuf, ed, blocks)
            ck.check(st == 0, f"{name}: status {st}")
            ck.check((tmdel, tmc, tmr, irxo) == (mdel, mc, mr, 1 - 2 * mdel),
                     f"{name}: size {(tmdel, tmc, tmr, irxo)} vs {(mdel, mc, mr, 1 - 2 * mdel)}")
            if want is None or rg.shape != want.shape:
                ck.check(False, f"{name}: no model grid to compare")
                continue
            err = np.max(np.abs(rg - want)) / max(1.0, np.max(np.abs(want)))
            print(f"{name}: MDEL {mdel}, {mc} x {mr} nodes, max relative difference {err:.2e}")
            ck.check(err < 1e-4, f"{name}: regional grid differs from the model by {err}")
    ck.finish()


if __name__ == "__main__":
    main()
