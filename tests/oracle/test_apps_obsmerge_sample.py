"""obsmerge on the synthetic sample survey, checked with NumPy.

The observation files are parsed here independently, the geometric factors,
apparent resistivities, differences, Z scores, plot points and depths are
computed with NumPy, and the IP data file and the pseudosection grids that
obsmerge writes are compared with them: grid frames against the closed form
of the frame rules, values at data nodes against the data, blank nodes
beyond the search radius. The committed sample files must equal what
make_sample.py makes.
"""
import os
import shutil
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402

NAMES = ["dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"]
F = np.float32


def read_grid(path):
    """(nc, nr, order, dx, dy, x0, y0, z) of a Geosoft grid, z bottom row first."""
    b = open(path, "rb").read()
    nc, nr, order = struct.unpack_from("<iii", b, 8)
    dx, dy, x0, y0 = struct.unpack_from("<dddd", b, 20)
    z = np.frombuffer(b[512:512 + 4 * nc * nr], dtype="<f4").reshape(nr, nc)
    return nc, nr, order, dx, dy, x0, y0, z


def widen_down(v, cell):
    w = F(cell * F(np.trunc(F(v / cell))))
    return F(w - cell) if w > v else w


def widen_up(v, cell):
    w = F(cell * F(np.trunc(F(v / cell))))
    return F(w + cell) if w < v else w


def count(lo, hi, cell):
    n = int(np.trunc(F(F(hi - lo) / cell))) + 1
    return n + 1 if F(lo + F(F(n - 1) * cell)) < hi else n


def parse_blocks(path, with_sd):
    """Source blocks: {(c1, c2, p1, p2): (value, sd)} in file order."""
    out = {}
    lines = []
    with open(path) as f:
        for i, raw in enumerate(f):
            if i == 0 or raw.startswith("!") or "IPTYPE" in raw:
                continue
            raw = raw.split("!")[0]
            if raw.strip():
                lines.append([float(t) for t in raw.replace(",", " ").split()])
    nsrc = int(round(lines[0][0]))
    pos = 1
    for _ in range(nsrc):
        a, b, n = lines[pos]
        pos += 1
        for _ in range(int(round(n))):
            row = lines[pos]
            pos += 1
            key = (min(a, b), max(a, b), min(row[0], row[1]), max(row[0], row[1]))
            out[key] = (row[2], row[3] if with_sd else -99999.0)
    return out


def main():
    args = oc.parse_args()
    ck = oc.Checker()
    exe = oc.program(args.build, "obsmerge")
    sample = os.path.normpath(os.path.join(args.data, "..", "..", "samples", "survey"))
    script = os.path.join(args.data, "obsmerge", "make_sample.py")

    with oc.tempdir() as tmp:
        gen = os.path.join(tmp, "gen")
        oc.run([sys.executable, script, gen])
        for n in NAMES:
            with open(os.path.join(gen, n), "rb") as a, open(os.path.join(sample, n), "rb") as b:
                ck.check(a.read() == b.read(), f"committed sample {n} equals the script's output")
            shutil.copy(os.path.join(gen, n), tmp)

        obs = parse_blocks(os.path.join(tmp, "dcobs.obs"), True)
        mod = parse_blocks(os.path.join(tmp, "dcmod.pre"), False)
        ipo = parse_blocks(os.path.join(tmp, "ipobs.obs"), True)
        ipm = parse_blocks(os.path.join(tmp, "ipmod.pre"), False)
        keys = list(obs.keys())
        geo = np.array(keys)
        c1, c2, p1, p2 = geo.T
        am, an, bm, bn = np.abs(p1 - c1), np.abs(p2 - c1), np.abs(p1 - c2), np.abs(p2 - c2)
        k = 2 * np.pi / np.abs(1 / am - 1 / an - 1 / bm + 1 / bn)
        # Data are held in single precision: differences of nearly equal
        # observed and modelled values are taken from the rounded values.
        def single(values):
            return np.array(values, dtype=np.float32).astype(np.float64)

        vo = single([obs[q][0] for q in keys])
        so = single([obs[q][1] for q in keys])
        vm = single([mod[q][0] for q in keys])
        po = single([ipo[q][0] for q in keys])
        ps = single([ipo[q][1] for q in keys])
        pm = single([ipm[q][0] for q in keys])
        spacing = np.abs(p2 - p1)
        inner_c = np.where(c1 < p1, np.maximum(c1, c2), np.minimum(c1, c2))
        inner_p = np.where(c1 < p1, np.minimum(p1, p2), np.maximum(p1, p2))
        level = np.abs(inner_p - inner_c) / spacing
        depth = (level + 1) * spacing / 2

        # Four inputs, Zonge plot points.
        r = oc.run([exe, "merged.dat"] + NAMES, cwd=tmp, check=False)
        ck.check(r.returncode == 0, f"four-input run ends with status 0 ({r.returncode})")
        table = np.loadtxt(os.path.join(tmp, "merged.dat"), skiprows=1)
        ck.check(table.shape == (len(keys), 17), f"one row of 17 columns per reading {table.shape}")
        order = np.lexsort((table[:, 2], table[:, 0]))
        ck.check(np.array_equal(order, np.arange(len(table))), "rows sorted by source, then receiver")
        index = {tuple(row[:4]): i for i, row in enumerate(table)}
        rows = np.array([table[index[q]] for q in keys])
        expected = {
            "pltpt": (rows[:, 4], (c1 + c2 + p1 + p2) / 4),
            "n": (rows[:, 6], level),
            "rho(obs)": (rows[:, 7], np.abs(vo) * k),
            "rho(model)": (rows[:, 8], np.abs(vm) * k),
            "rho(%diff)": (rows[:, 9], (vo - vm) / vo * 100),
            "rho(Z)": (rows[:, 10], (vm - vo) / so),
            "phz(obs)": (rows[:, 11], po),
            "phz(model)": (rows[:, 12], pm),
            "phz(%diff)": (rows[:, 13], (po - pm) / po * 100),
            "phz(Z)": (rows[:, 14], (pm - po) / ps),
            "rho(err)": (rows[:, 15], vo - vm),
            "phz(err)": (rows[:, 16], po - pm),
        }
        for name, (got, want) in expected.items():
            ck.check(np.allclose(got, want, rtol=1e-4, atol=1e-9), f"column {name}")
        # The depth column is written without decimals.
        ck.check(np.all(np.abs(rows[:, 5] - depth) <= 0.5), "depth column")

        ck.check(not os.path.exists(os.path.join(tmp, "tmpdat.tmp")), "point file deleted after the run")

        # Grid frame in closed form: cells a tenth (a fifth) of the smallest
        # spacing, radius 1.5 times the largest, extents widened to whole cells.
        px = F((c1 + c2 + p1 + p2) / 4)
        py = F(-depth)
        dpmin, dpmax = F(spacing.min()), F(spacing.max())
        delx = F(dpmin / F(10))
        xmin, xmax = widen_down(px.min(), delx), widen_up(px.max(), delx)
        ymin, ymax = widen_down(py.min(), delx), widen_up(py.max(), delx)
        radius = F(F(1.5) * dpmax)
        rho_o = (np.abs(vo) * k).astype(F).astype(np.float64)
        rho_m = (np.abs(vm) * k).astype(F).astype(np.float64)
        zo = (vm - vo) / so
        grids = {
            "ors": (delx, rho_o), "mrs": (delx, rho_m), "oip": (delx, po), "mip": (delx, pm),
            "ologrs": (delx, np.log10(rho_o)), "mlogrs": (delx, np.log10(rho_m)),
            "ers": (F(dpmin / F(5)), (vo - vm) / vo * 100), "zrs": (F(dpmin / F(5)), zo),
            "eip": (F(dpmin / F(5)), (po - pm) / po * 100), "zip": (F(dpmin / F(5)), (pm - po) / ps),
        }
        made = sorted(n for n in os.listdir(tmp) if n.endswith(".grd"))
        ck.check(made == sorted(f"merged{c}.grd" for c in grids), f"ten grids made: {made}")
        for code, (cell, values) in grids.items():
            nc, nr, order, dx, dy, x0, y0, z = read_grid(os.path.join(tmp, f"merged{code}.grd"))
            ck.check((nc, nr, order) == (count(xmin, xmax, cell), count(ymin, ymax, cell), 1),
                     f"{code}: counts {nc} x {nr}, row order {order}")
            ck.check(F(dx) == cell and F(dy) == cell and F(x0) == xmin and F(y0) == ymin,
                     f"{code}: spacing {dx} {dy}, origin {x0} {y0}")
            # Data that lie on a node fix it. Every datum lies on a node of the
            # base cell; on the difference cell (5 m here) x lies on a node
            # only at odd levels and the depth only at even ones.
            col = (px - x0) / dx
            row = (py - y0) / dy
            on = (np.abs(col - np.round(col)) < 0.05) & (np.abs(row - np.round(row)) < 0.05)
            if code in ("ors", "mrs", "oip", "mip", "ologrs", "mlogrs"):
                ck.check(on.all(), f"{code}: every datum on a node")
            if on.any():
                got = z[np.round(row[on]).astype(int), np.round(col[on]).astype(int)].astype(np.float64)
                want = values[on]
                ck.check(np.allclose(got, want, rtol=1e-5, atol=1e-5 * np.abs(want).max()),
                         f"{code}: values at data nodes, worst {np.max(np.abs(got - want)):.3g}")
            # Nodes farther than the radius (and a cell) from every datum are
            # blank (the gridder also blanks nodes outside the data outline).
            gx = x0 + dx * np.arange(nc)
            gy = y0 + dy * np.arange(nr)
            dist = np.full((nr, nc), np.inf)
            for x, y in zip(px, py):
                dist = np.minimum(dist, np.hypot(gx[None, :] - x, gy[:, None] - y))
            far = dist > radius + cell
            ck.check(far.any() and np.all(z[far] == F(-1.0e32)), f"{code}: {int(far.sum())} far nodes blank")

        # Geosoft plot points and Edwards depths.
        r = oc.run([exe, "g.dat"] + NAMES + ["-G", "-E"], cwd=tmp, check=False)
        ck.check(r.returncode == 0, "run with -G -E ends with status 0")
        table = np.loadtxt(os.path.join(tmp, "g.dat"), skiprows=1)
        rows = np.array([table[index[q]] for q in keys])
        ck.check(np.allclose(rows[:, 4], (inner_c + inner_p) / 2, rtol=1e-6), "midpoint plot points with -G")
        ck.check(np.all(np.abs(rows[:, 5] - depth) <= 0.5), "data file depth stays unscaled with -E")
        # Edwards depths: the grid rows span the scaled depths in half cells.
        gy = F(-(level * 0.2619 + 0.167) * spacing)
        dely = F(delx / F(2))
        nc, nr, order, dx, dy, x0, y0, z = read_grid(os.path.join(tmp, "gors.grd"))
        ymin, ymax = widen_down(gy.min(), dely), widen_up(gy.max(), dely)
        ck.check(F(dy) == dely and F(y0) == ymin and nr == count(ymin, ymax, dely),
                 f"Edwards depths: rows {nr} from {y0} by {dy}")
        gx = F((inner_c + inner_p) / 2)
        ck.check(F(x0) == widen_down(gx.min(), delx), "midpoint plot points set the x origin with -G")

        # Resistivity plus IP from two inputs.
        r = oc.run([exe, "both.dat", "dcobs.obs", "ipobs.obs", "-BOTH"], cwd=tmp, check=False)
        ck.check(r.returncode == 0, "-BOTH run ends with status 0")
        table = np.loadtxt(os.path.join(tmp, "both.dat"), skiprows=1)
        rows = np.array([table[index[q]] for q in keys])
        ck.check(np.allclose(rows[:, 7], np.abs(vo) * k, rtol=1e-4), "-BOTH rho column")
        ck.check(np.allclose(rows[:, 8], po, rtol=1e-4), "-BOTH phz column")
        made = sorted(n for n in os.listdir(tmp) if n.startswith("both") and n != "both.dat")
        ck.check(made == sorted(["bothologrs.grd", "bothoip.grd", "bothoip.hst", "bothors.grd", "bothors.hst"]),
                 f"-BOTH grids and tables: {made}")

    ck.finish()


if __name__ == "__main__":
    main()
