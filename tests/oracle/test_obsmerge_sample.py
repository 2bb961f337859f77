"""obsmerge on the synthetic sample survey, checked with NumPy.

The observation files are parsed here independently, the geometric factors,
apparent resistivities, differences, Z scores, plot points and depths are
computed with NumPy, and the IP data file and the point file that obsmerge
writes are compared with them. The committed sample files must equal what
make_sample.py makes.
"""
import os
import shutil
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402

NAMES = ["dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"]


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

        pts = np.fromfile(os.path.join(tmp, "tmpdat.tmp"), dtype="<f4").reshape(-1, 12)
        ck.check(pts.shape[0] == len(keys), "one point record per reading")
        prow = np.array([pts[index[q]] for q in keys])
        ck.check(np.allclose(prow[:, 0], (c1 + c2 + p1 + p2) / 4, rtol=1e-6), "point x is the plot point")
        ck.check(np.allclose(prow[:, 1], -depth, rtol=1e-6), "point y is minus the depth")
        ck.check(np.allclose(prow[:, 2], np.abs(vo) * k, rtol=1e-5), "channel 1 observed resistivity")
        ck.check(np.allclose(prow[:, 10], np.log10(np.abs(vo) * k), rtol=1e-5), "channel 9 log10 observed")
        ck.check(np.allclose(prow[:, 11], np.log10(np.abs(vm) * k), rtol=1e-5), "channel 10 log10 model")

        # Geosoft plot points and Edwards depths.
        r = oc.run([exe, "g.dat"] + NAMES + ["-G", "-E"], cwd=tmp, check=False)
        ck.check(r.returncode == 0, "run with -G -E ends with status 0")
        table = np.loadtxt(os.path.join(tmp, "g.dat"), skiprows=1)
        rows = np.array([table[index[q]] for q in keys])
        ck.check(np.allclose(rows[:, 4], (inner_c + inner_p) / 2, rtol=1e-6), "midpoint plot points with -G")
        ck.check(np.all(np.abs(rows[:, 5] - depth) <= 0.5), "data file depth stays unscaled with -E")
        pts = np.fromfile(os.path.join(tmp, "tmpdat.tmp"), dtype="<f4").reshape(-1, 12)
        prow = np.array([pts[index[q]] for q in keys])
        ck.check(np.allclose(prow[:, 1], -(level * 0.2619 + 0.167) * spacing, rtol=1e-5),
                 "point depths use Edwards scaling with -E")

        # Resistivity plus IP from two inputs.
        r = oc.run([exe, "both.dat", "dcobs.obs", "ipobs.obs", "-BOTH"], cwd=tmp, check=False)
        ck.check(r.returncode == 0, "-BOTH run ends with status 0")
        table = np.loadtxt(os.path.join(tmp, "both.dat"), skiprows=1)
        rows = np.array([table[index[q]] for q in keys])
        ck.check(np.allclose(rows[:, 7], np.abs(vo) * k, rtol=1e-4), "-BOTH rho column")
        ck.check(np.allclose(rows[:, 8], po, rtol=1e-4), "-BOTH phz column")
        pts = np.fromfile(os.path.join(tmp, "tmpdat.tmp"), dtype="<f4").reshape(-1, 5)
        ck.check(pts.shape[0] == len(keys), "-BOTH point records of three channels")

    ck.finish()


if __name__ == "__main__":
    main()
