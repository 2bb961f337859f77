"""ipmslice on the models of tests/data/ipm/make_models.py, checked with NumPy
and matplotlib.

The model files are parsed here independently (header rules, both layouts).
Checked against NumPy in single precision: every XYZ row byte for byte
(station, coordinates, elevation, resistivity, its base-10 logarithm, the
chargeability and the two normalised, clamped errors); the window, cell and
node counts of the grids; the azimuth, line length, scale and end points of
the coordinate file and the distances of the baseline file against
arctan2/hypot within the printed rounding. The clip band is checked against
matplotlib.path on the node coordinates of the section grids and of the
profile grids (nodes outside blank, nodes inside gridded). Metamorphic: 10
to the log-resistivity grid equals the resistivity grid within 1e-3
relative in the section passes of models whose resistivities are all
positive (looser where the relaxation stops early, see check_metamorphic).
"""
import os
import struct
import sys

import numpy as np
from matplotlib.path import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402

F = np.float32
BLANK = F(-1.0e32)
CLIP = 120.0


def read_grid(path):
    b = open(path, "rb").read()
    nc, nr, order = struct.unpack_from("<iii", b, 8)
    dx, dy, x0, y0 = struct.unpack_from("<dddd", b, 20)
    z = np.frombuffer(b[512:512 + 4 * nc * nr], dtype="<f4").reshape(nr, nc)
    return dict(nc=nc, nr=nr, order=order, dx=dx, dy=dy, x0=x0, y0=y0, z=z)


def is_header(line):
    if line.strip(" ") == "":
        return True
    if line[0] in "!\"\\":
        return True
    return "STN" in line or "Stn" in line or "Station" in line


def parse_model(path):
    """Rows of 16 float32 columns (index 0 unused: columns 1 to 16)."""
    rows = []
    layout = None
    for raw in open(path):
        line = raw.rstrip("\n").rstrip("\r")
        if is_header(line):
            continue
        tok = line.replace(",", " ").split()
        if layout is None:
            try:
                [float(t) for t in tok[:14]]
                layout = 14 if len(tok) >= 14 else None
            except ValueError:
                layout = 12
        vals = [F(float(t)) for t in tok[:layout]]
        row = np.zeros(17, dtype=F)
        if layout == 14:
            row[1:15] = vals
        else:
            row[1:5] = vals[:4]
            row[7:15] = vals[4:12]
        # Correctly rounded single-precision logarithm (NumPy's float32
        # log10 may be one unit in the last place off).
        row[16] = F(np.log10(np.float64(row[11]))) if row[11] > 0 else F(-99999.0)
        rows.append(row)
    return np.array(rows)


def fmt_e(v):
    """Ew.6 in the 0.dddddd form, 13 wide."""
    v = float(v)
    if v == 0.0:
        s = ("-" if np.signbit(v) else "") + "0.000000E+00"
    else:
        m, e = ("%.5E" % abs(v)).split("E")
        s = ("-" if v < 0 else "") + "0." + m.replace(".", "") + "E%+03d" % (int(e) + 1)
    return s.rjust(13)


def xyz_expected(rows):
    """Each row as a list of the accepted texts: one text for the fields up
    to the elevation, then a set per value field (the logarithm may lie one
    unit in the last place either side of the correctly rounded one)."""
    out = []
    for r in rows:
        rerr = min(max(r[12], F(0.0)), F(100.0)) / F(100.0)
        q = max(r[14], F(0.0))
        q = min(q, r[13])
        iperr = F(q / r[13]) if r[13] > 0 else F(1.0)
        fields = ["".join(" %15.1f" % float(v) for v in r[1:4]) + " %10.2f" % float(r[4])]
        for k, v in enumerate((r[11], r[16], r[13], F(rerr), iperr)):
            near = [v] if k != 1 or v == F(-99999.0) else [np.nextafter(v, F(-1e30)), v, np.nextafter(v, F(1e30))]
            fields.append({" " + fmt_e(u) for u in near})
        out.append(fields)
    return out


def row_matches(text, fields):
    if len(text) != 129 or text[:59] != fields[0]:
        return False
    return all(text[59 + 14 * k:73 + 14 * k] in accepted for k, accepted in enumerate(fields[1:]))


def stations(rows):
    st = [rows[0]]
    for r in rows[1:]:
        if r[1] != st[-1][1]:
            st.append(r)
    return st


def widen(lo, hi, cell):
    lo, hi, cell = F(lo), F(hi), F(cell)
    a = F(cell * F(np.trunc(F(lo / cell))))
    if a > lo:
        a = F(a - cell)
    b = F(cell * F(np.trunc(F(hi / cell))))
    if b < hi:
        b = F(b + cell)
    return a, b


def count(lo, hi, cell):
    n = int(np.trunc(F(F(hi - lo) / cell))) + 1
    return n + 1 if F(lo + F(F(n - 1) * cell)) < hi else n


def check_band(ck, grid, xs, tops, dist, what):
    """Nodes outside the band blank, nodes inside gridded; nodes within a
    thousandth of a cell of the boundary are not judged."""
    corners = [(x, t) for x, t in zip(xs, tops)] + [(x, t - dist) for x, t in reversed(list(zip(xs, tops)))]
    path = Path(corners + [corners[0]], closed=True)
    eps = 1e-3 * min(grid["dx"], grid["dy"])
    gx = grid["x0"] + grid["dx"] * np.arange(grid["nc"])
    gy = grid["y0"] + grid["dy"] * np.arange(grid["nr"])
    X, Y = np.meshgrid(gx, gy)
    pts = np.column_stack([X.ravel(), Y.ravel()])
    # The sign of matplotlib's radius depends on the orientation of the
    # path: a node is surely inside when both signs say so, surely outside
    # when neither does.
    grown = path.contains_points(pts, radius=eps)
    shrunk = path.contains_points(pts, radius=-eps)
    sure_in = grown & shrunk
    sure_out = ~(grown | shrunk)
    z = grid["z"].ravel()
    bad_out = int(np.sum(sure_out & (z != BLANK)))
    bad_in = int(np.sum(sure_in & (z == BLANK)))
    ck.check(bad_out == 0, f"{what}: {bad_out} nodes outside the band not blank")
    ck.check(bad_in == 0, f"{what}: {bad_in} nodes inside the band blank")
    ck.check(np.sum(sure_in) > 0 and np.sum(sure_out) > 0, f"{what}: band splits the grid")


def check_metamorphic(ck, res, logres, what, tol):
    """The same points gridded as ln and as log10: the same blank nodes, and
    equal values after the back-transforms within TOL relative. The
    relaxation stops on its own convergence test, which the two scalings of
    the data may pass at different iterations; where it does (the profile
    passes, some of which stop after a few dozen iterations), values differ
    by a few percent. A point left out of one grid only (a zero logarithm
    taken as null) or the missing marker gridded as a value departs by a
    factor of two or more."""
    a, b = res["z"], logres["z"]
    both = (a != BLANK) & (b != BLANK)
    ck.check(np.array_equal(a == BLANK, b == BLANK), f"{what}: blank nodes of the two grids differ")
    if np.any(both):
        rel = np.abs(10.0 ** b[both].astype(np.float64) - a[both]) / a[both]
        ck.check(rel.max() < tol, f"{what}: 10**logres departs from res by {rel.max():.2e}")


def main():
    args = oc.parse_args()
    ck = oc.Checker()
    exe = oc.program(args.build, "ipmslice")
    script = os.path.join(args.data, "ipm", "make_models.py")
    suffixes = ["rs_inv", "logres_inv", "ip_inv", "rs_err", "ip_err"]
    modes = {"ew.ipm": "E", "we.ipm": "E", "ns.ipm": "N", "oblique.ipm": "P", "stn_east.ipm": None,
             "twelve.ipm": "P", "edges.ipm": "E"}

    with oc.tempdir() as tmp:
        oc.run([sys.executable, script, tmp])
        for name, mode in modes.items():
            stem = name[:-4]
            r = oc.run([exe, name, "-C%g" % CLIP], cwd=tmp, check=False)
            ck.check(r.returncode == 0, f"{name}: status {r.returncode}\n{r.stdout[-500:]}")
            if r.returncode != 0:
                continue
            rows = parse_model(os.path.join(tmp, name))
            st = stations(rows)

            # XYZ file, byte for byte.
            got = open(os.path.join(tmp, stem + ".xyz")).read().split("\n")
            want = xyz_expected(rows)
            ck.check(got[0] == "             Stn           GridE           GridN       Elev        InvRes"
                     "        LogRes         InvIP        ResErr         IPErr", f"{name}: XYZ header")
            ck.check(len(got) == len(want) + 2 and got[-1] == "", f"{name}: XYZ row count")
            bad = [i for i, (a, b) in enumerate(zip(got[1:], want)) if not row_matches(a, b)]
            ck.check(not bad, f"{name}: XYZ rows differ, first at {bad[:1]}")

            # Window, cells and node counts of the section grids.
            spacing = min(np.float32(10000.0), min(F(abs(b[1] - a[1])) for a, b in zip(st, st[1:])))
            cell = F(F(2.0) * spacing) / F(10.0)
            tops = np.array([s[4] for s in st], dtype=F)
            clip = tops.max() - tops.min() >= 1.0
            zmax = rows[:, 4].max()
            zmin = F(zmax - F(CLIP)) if not clip else (F(tops.min() - F(CLIP)) if F(CLIP) < zmax else rows[:, 4].min())
            zlo, zhi = widen(zmin, zmax, cell)
            xlo, xhi = widen(rows[:, 1].min(), rows[:, 1].max(), cell)
            grids = {s: read_grid(os.path.join(tmp, stem + s + ".grd")) for s in suffixes}
            g = grids["rs_inv"]
            ck.check((g["nc"], g["nr"]) == (count(xlo, xhi, cell), count(zlo, zhi, cell)),
                     f"{name}: node counts {g['nc']} x {g['nr']}")
            ck.check((g["x0"], g["y0"], g["dx"], g["dy"]) == (xlo, zlo, cell, cell), f"{name}: grid origin or cell")
            positive = bool(np.all(rows[:, 11] > 0))
            check_metamorphic(ck, grids["rs_inv"], grids["logres_inv"], f"{name} section", 1e-3 if positive else 2e-2)
            if clip:
                for s in suffixes:
                    check_band(ck, grids[s], [x[1] for x in st], tops, CLIP, f"{name} section {s}")
            else:
                # No band: nodes above the tops are gridded too.
                ck.check(np.all(grids["rs_inv"]["z"][-1] != BLANK), f"{name}: top row blanked without a band")

            # Profile pass.
            prefix = mode or ""
            crd = os.path.join(tmp, stem + ".crd")
            base = os.path.join(tmp, stem + "_baseline.dat")
            ck.check(os.path.exists(crd) == (mode == "P"), f"{name}: coordinate file present {os.path.exists(crd)}")
            ck.check(os.path.exists(base) == (mode is not None), f"{name}: baseline file")
            if mode is None:
                ck.check(not os.path.exists(os.path.join(tmp, stem + "Prs_inv.grd")), f"{name}: no profile grids")
                continue
            e = np.array([s[2] for s in st], dtype=np.float64)
            n = np.array([s[3] for s in st], dtype=np.float64)
            dist = np.concatenate([[0.0], np.cumsum(np.hypot(np.diff(e), np.diff(n)))])
            px = {"E": e, "N": n, "P": dist}[mode]
            blines = open(base).read().split("\n")
            ck.check(blines[0] == "Station,X,Y,Z" and len(blines) == len(st) + 2, f"{name}: baseline lines")
            vals = np.array([[float(line[i:i + 14]) for i in range(0, 56, 14)] for line in blines[1:-1]])
            ck.check(np.allclose(vals[:, 0], px, atol=2e-3) and np.allclose(vals[:, 1], e, atol=5e-5) and
                     np.allclose(vals[:, 2], n, atol=5e-5) and np.allclose(vals[:, 3], tops, atol=5e-5),
                     f"{name}: baseline values")
            if mode == "P":
                dE, dN = float(rows[-1][2] - rows[0][2]), float(rows[-1][3] - rows[0][3])
                L = np.hypot(dE, dN)
                az = np.degrees(np.arctan2(dE / L, dN / L))
                c = open(crd).read().split("\n")
                l1 = [float(c[0][i:i + 10]) for i in (0, 10, 20)]
                l2 = [float(c[1][i:i + 14]) for i in range(0, 70, 14)]
                l3 = [float(c[2][i:i + 14]) for i in range(0, 70, 14)]
                s = L / abs(float(rows[-1][1] - rows[0][1]))
                ck.check(abs(l1[0] - az) <= 0.05 + 1e-6 and l1[1:] == [0.0, 1.0], f"{name}: azimuth {l1}")
                ck.check(abs(az - 36.8699) < 1e-3, f"{name}: line of azimuth {az}")
                ck.check(np.allclose(l2, [0.0, s, rows[0][2], L, rows[-1][2]], atol=6e-5), f"{name}: crd line 2 {l2}")
                ck.check(np.allclose(l3, [0.0, s, rows[0][3], 0.0, rows[-1][3]], atol=6e-5), f"{name}: crd line 3 {l3}")
            pg = {s: read_grid(os.path.join(tmp, stem + prefix + s + ".grd")) for s in suffixes}
            plo, phi = widen(min(px[0], px[-1]), max(px[0], px[-1]), cell)
            ck.check(abs(pg["rs_inv"]["x0"] - plo) < 1e-3 and pg["rs_inv"]["nc"] == count(plo, phi, cell) and
                     pg["rs_inv"]["nr"] == g["nr"] and pg["rs_inv"]["y0"] == g["y0"],
                     f"{name}: profile grid frame {pg['rs_inv']['x0']} {pg['rs_inv']['nc']}")
            check_metamorphic(ck, pg["rs_inv"], pg["logres_inv"], f"{name} profile", 0.1)
            if clip:
                for s in suffixes:
                    check_band(ck, pg[s], px, tops, CLIP, f"{name} profile {s}")
            ck.check(not any(f.startswith("~tmpipm") for f in os.listdir(tmp)), f"{name}: point file left")
    ck.finish()


if __name__ == "__main__":
    main()
