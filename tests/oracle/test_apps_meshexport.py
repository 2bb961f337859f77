"""meshexport on the small mesh fixtures, checked with NumPy.

The mesh, models and topography are parsed here independently (helpers of
the meshslice oracle); the air threshold, the core window and the cell walk
follow their rules, and the outputs are compared:
- the XYZ header and rows, with and without a line label, against NumPy cell
  centres and values, byte for byte in the E13.6 layout;
- the grid frame against the closed form (the rows reach the section top);
- nodes at data points against the data, in all three grids;
- the resistivity grid times the conductivity grid against 1.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402
from test_apps_meshslice import (AIR, BLANK, F, core_window, e13_6, fixture_folder,  # noqa: E402
                                 read_grid, read_mesh, read_model, snapped, square_frame)

HEADER = "/            X             Z   Resistivity Chargeability  Conductivity"
HEADER_LABEL = "/ Line                  X             Z   Resistivity Chargeability  Conductivity"


class Export:
    def __init__(self, d):
        self.xn, self.zn, wx, wz = read_mesh(os.path.join(d, "small.msh"))
        lines = open(os.path.join(d, "small.topo")).read().split("\n")
        n, ztop = lines[0].split()
        self.ztop = F(ztop)
        pts = np.array([[F(v) for v in ln.split()] for ln in lines[1:1 + int(n)]], dtype=F)
        xt, zt = pts[:, 0], pts[:, 1]
        con = read_model(os.path.join(d, "small.con"))
        self.chg = read_model(os.path.join(d, "small.chg"))
        thr = F(1e-8)
        for i in range(con.shape[1]):
            xc = F(F(self.xn[i] + self.xn[i + 1]) * F(0.5))
            p = 0 if xc <= xt[0] else len(xt) - 1 if xc >= xt[-1] else int(np.argmax(xt >= xc))
            if F(self.ztop - self.zn[1]) > zt[p]:
                thr = con[0, i]
                break
        ok = con > thr
        self.cmin, self.cmax = con[ok].min(), con[ok].max()
        self.con = np.where(ok, con, AIR).astype(F)
        self.ixl, self.ixr, self.izb = ixl, ixr, izb = core_window(self.xn, self.zn, wx[2])
        core = wx[4:max(len(wx) - 5, 5)]
        self.xcmax = max(core)
        self.d = F(min(core) / F(10))
        self.x1, self.z1 = self.xn[ixl - 1], self.zn[0]
        _, self.x2 = snapped(self.x1, self.xn[ixr - 1], self.d)
        _, self.z2 = snapped(self.z1, self.zn[izb - 1], self.d)

    def rows(self):
        out = []
        for i in range(self.ixl - 1, self.ixr - 1):
            x = F(F(self.xn[i] + self.xn[i + 1]) * F(0.5))
            if not (self.x1 <= x <= self.x2):
                continue
            for j in range(self.izb - 1):
                zc = F(F(self.zn[j] + self.zn[j + 1]) * F(0.5))
                c = self.con[j, i]
                if self.z1 <= zc <= self.z2 and c > F(1e-6):
                    out.append((x, F(self.ztop - zc), F(F(1) / c), self.chg[j, i], c))
        return out

    def frame(self):
        return square_frame(self.x1, self.x2, self.z1, self.z2, self.ztop, self.d)


def main():
    args = oc.parse_args()
    ck = oc.Checker()
    exe = oc.program(args.build, "meshexport")
    with fixture_folder(args.data) as (d, out):
        s = Export(d)
        want = s.rows()

        for label, header, name in (("", HEADER, "plain.dat"), ("-L  Line27-north", HEADER_LABEL, "lab.dat")):
            cmd = [exe, "../small.msh", "../small.con", "../small.chg", name, "../small.topo"] + ([label] if label else [])
            r = oc.run(cmd, cwd=out)
            ck.check(r.returncode == 0, f"run {name} ends with status 0: {r.stdout[-300:]}")
            stem = name[:-4]
            lines = open(os.path.join(out, stem + ".xyz")).read().splitlines()
            ck.check(lines[0] == header and len(header) == (81 if label else 70), f"header of {name}")
            ck.check(len(lines) - 1 == len(want), f"{name}: {len(lines) - 1} rows, {len(want)} expected")
            lab = " " + "Line27-nor" if label else ""
            ref = [lab + "".join(" " + e13_6(v) for v in w) for w in want]
            bad = [k for k, (a, b) in enumerate(zip(lines[1:], ref)) if a != b]
            ck.check(not bad, f"{name}: rows byte for byte (first bad {bad[:1]}: "
                     f"{lines[1 + bad[0]] if bad else ''!r} vs {ref[bad[0]] if bad else ''!r})")
            ck.check(all(len(ln) == (81 if label else 70) for ln in lines[1:]), f"{name}: row lengths")
            ck.check(not any(n.startswith("tmpdat") for n in os.listdir(out)), "no point file left")

        xo, yo, nc, nr = s.frame()
        grids = {}
        for suffix in ("res", "ip", "con"):
            head, z = read_grid(os.path.join(out, f"plain_{suffix}.grd"))
            grids[suffix] = z
            nc_g, nr_g, order = struct.unpack_from("<iii", head, 8)
            dx, dy, x0, y0 = struct.unpack_from("<dddd", head, 20)
            ck.check((nc_g, nr_g, order) == (nc, nr, 1), f"{suffix}: counts {(nc_g, nr_g)} != {(nc, nr)}")
            ck.check((F(dx), F(dy), F(x0), F(y0)) == (s.d, s.d, xo, yo), f"{suffix}: origin and spacing")
        ck.check(yo + (nr - 1) * s.d >= s.ztop - s.z1, "the frame reaches the section top")

        hits = 0
        for x, y, res, q, c in want:
            col, row = (x - xo) / s.d, (y - yo) / s.d
            if abs(col - round(col)) > 1e-4 or abs(row - round(row)) > 1e-4:
                continue
            for suffix, v in (("res", res), ("ip", q), ("con", c)):
                node = grids[suffix][int(round(row)), int(round(col))]
                if node != BLANK:
                    hits += 1
                    ck.check(abs(node - v) <= 1e-4 * abs(v) + 1e-7, f"{suffix} node at {x},{y}: {node} != {v}")
        ck.check(hits > 30, f"enough data points on nodes ({hits})")

        zr, zc = grids["res"], grids["con"]
        both = (zr != BLANK) & (zc != BLANK)
        ck.check(both.sum() > 1000 and np.all(np.abs(zr[both].astype(np.float64) * zc[both] - 1) < 1e-3),
                 "resistivity grid times conductivity grid is 1")
    ck.finish()


if __name__ == "__main__":
    main()
