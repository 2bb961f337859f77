"""meshtrans on the small mesh fixtures, checked with NumPy.

The air threshold (1.0E-8 without a topography; with one, 0.0 unless a
column's top cell lies above the ground at the profile point that ends its
segment), the smallest resistivity, the shift to 1.025 and the transform
1 / log10(1 / M + shift) are computed here in NumPy; every written value must
lie within half a unit of its last printed digit, and the rows must be in
the 1P5E13.5 layout byte for byte.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402
from test_apps_meshslice import F, fixture_folder, read_mesh, read_model  # noqa: E402


def e13_5_1p(v):
    """1PE13.5: one digit before the point, five after."""
    m, e = ("%.5e" % float(v)).split("e")
    return (m + "E%+03d" % int(e)).rjust(13)


def expected(d, model, topo):
    xn, zn, _, _ = read_mesh(os.path.join(d, "small.msh"))
    m = read_model(os.path.join(d, model))
    thr = F(1e-8)
    if topo:
        lines = open(os.path.join(d, topo)).read().split("\n")
        n, ztop = int(lines[0].split()[0]), F(lines[0].split()[1])
        pts = np.array([[F(v) for v in ln.split()[:2]] for ln in lines[1:1 + n]], dtype=F)
        xt, zt = pts[:, 0], pts[:, 1]
        thr = F(0)
        for i in range(m.shape[1]):
            xc = F(F(xn[i] + xn[i + 1]) * F(0.5))
            p = 0 if xc <= xt[0] else n - 1 if xc >= xt[-1] else int(np.argmax(xt >= xc))
            if F(ztop - zn[1]) > zt[p]:
                thr = m[0, i]
                break
    live = m > thr
    rmin = min(F(1e6), (F(1) / m[live]).min()) if live.any() else F(1e6)
    shift = F(F(1.025) - rmin) if rmin < F(1.025) else F(0)
    out = m.astype(np.float64)
    out[live] = 1.0 / np.log10(1.0 / m[live].astype(np.float64) + float(shift))
    return m.shape, out.astype(F)


def main():
    args = oc.parse_args()
    ck = oc.Checker()
    exe = oc.program(args.build, "meshtrans")
    with fixture_folder(args.data) as (d, _):
        # A model whose largest conductivity puts the smallest resistivity
        # below 1.025 (a shift), and the fixture's own (above it).
        rows = open(os.path.join(d, "small.con")).read().splitlines()
        rows[3] = rows[3].replace("0.0082", "4.5", 1)
        assert "4.5" in rows[3]
        open(os.path.join(d, "shift.con"), "w").write("\n".join(rows) + "\n")
        for model, topo in (("small.con", None), ("small.con", "small.topo"), ("shift.con", None),
                            ("shift.con", "small.topo"), ("small5.con", "small.topo")):
            out = os.path.join(d, "out.con")
            cmd = [exe, os.path.join(d, "small.msh"), os.path.join(d, model), out]
            r = oc.run(cmd + ([os.path.join(d, topo)] if topo else []))
            ck.check(r.returncode == 0, f"{model} {topo}: status 0")
            (nz, nx), want = expected(d, model, topo)
            text = open(out).read().splitlines()
            ck.check(text[0] == "%12d%12d" % (nx, nz), f"{model} {topo}: counts line {text[0]!r}")
            vals = np.array([float(t) for ln in text[1:] for t in ln.split()])
            ref = want.ravel().astype(np.float64)
            ok = vals.shape == ref.shape
            ck.check(ok, f"{model} {topo}: {vals.size} values")
            if ok:
                half = 0.5e-5 * 10.0 ** np.floor(np.log10(np.maximum(np.abs(ref), 1e-37)))
                ck.check(np.all(np.abs(vals - ref) <= half * 1.0001), f"{model} {topo}: values within half a digit")
            lines = []
            for j in range(nz):
                row = [e13_5_1p(v) for v in want[j]]
                lines += ["".join(row[k:k + 5]) for k in range(0, nx, 5)]
            bad = [k for k, (a, b) in enumerate(zip(text[1:], lines)) if a != b]
            ck.check(len(text) - 1 == len(lines) and not bad,
                     f"{model} {topo}: rows in the 1P5E13.5 layout (first bad {bad[:1]})")
    ck.finish()


if __name__ == "__main__":
    main()
