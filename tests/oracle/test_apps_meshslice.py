"""meshslice on the small mesh fixtures, checked with NumPy, GDAL and matplotlib.

The mesh, model and topography are parsed here independently; nodes are
accumulated cell by cell in float32, the air value and the window follow
their rules, and the outputs are compared:
- the topography at the nodes against numpy.interp;
- the XYZ rows against NumPy cell centres, elevations and selection (relative
  1e-6), and the E13.6 layout byte for byte;
- the block grid's header and values bit for bit against a NumPy rebuild
  (left-cell rule through searchsorted), and its GXF form, read by GDAL's
  GXF driver, against the binary form;
- the gridded section's frame against the closed form, nodes at data points
  against the data, the topography mask against matplotlib.path, and the
  inverted grid times the direct grid against 1;
- model files in the row, five-per-line and comma forms give the same outputs;
  a chargeability model keeps a negative value in the block grid only.
"""
import contextlib
import os
import struct
import sys

import numpy as np
from matplotlib.path import Path
from osgeo import gdal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402

F = np.float32
AIR = F(-1.0e30)
BLANK = F(-1.0e32)


@contextlib.contextmanager
def fixture_folder(data):
    """A scratch folder holding the mesh fixtures of tests/data/mesh, and an
    empty folder out/ in it to run the programs from: yields both paths."""
    sys.path.insert(0, os.path.join(data, "mesh"))
    import make_fixtures  # noqa: E402
    with oc.tempdir() as d:
        make_fixtures.write_all(d)
        out = os.path.join(d, "out")
        os.mkdir(out)
        yield d, out


def read_mesh(path):
    vals = [ln.replace(",", " ").split() for ln in open(path) if ln.strip()]
    pos = 0

    def axis():
        nonlocal pos
        nseg = int(vals[pos][0])
        pos += 1
        start = F(vals[pos][0])
        nodes, widths = [start], []
        for k in range(nseg):
            row = vals[pos]
            end, n = (F(row[1]), int(row[2])) if k == 0 else (F(row[0]), int(row[1]))
            w = F(F(end - start) / F(n))
            widths.append(w)
            for _ in range(n):
                nodes.append(F(nodes[-1] + w))
            start = end
            pos += 1
        return np.array(nodes, dtype=F), widths

    xn, wx = axis()
    zn, wz = axis()
    return xn, zn, wx, wz


def read_model(path):
    toks = open(path).read().replace(",", " ").split()
    nx, nz = int(toks[0]), int(toks[1])
    return np.array([F(t) for t in toks[2:2 + nx * nz]], dtype=F).reshape(nz, nx)


def e13_6(v):
    """Fortran E13.6: 0.dddddd mantissa, two-digit exponent."""
    if v == 0:
        body = "0.000000E+00"
    else:
        m, e = ("%.5e" % abs(float(v))).split("e")
        body = ("-" if v < 0 else "") + "0." + m.replace(".", "") + "E%+03d" % (int(e) + 1)
    return body.rjust(13)


def read_grid(path):
    b = open(path, "rb").read()
    head = b[:512]
    nc, nr = struct.unpack_from("<ii", head, 8)
    z = np.frombuffer(b[512:512 + 4 * nc * nr], dtype="<f4").reshape(nr, nc)
    return head, z


def nint(v):
    return int(np.sign(v) * np.floor(abs(v) + 0.5))


def core_window(xn, zn, wpad):
    """First and last x node and last depth node (1-based) of the core."""
    nxn, nzn = len(xn), len(zn)
    ixl = 1
    while ixl < nxn and xn[ixl] - xn[ixl - 1] >= wpad:
        ixl += 1
    ixr = nxn
    while ixr > 1 and xn[ixr - 1] - xn[ixr - 2] >= wpad:
        ixr -= 1
    izb = nzn
    while izb > 1 and zn[izb - 1] - zn[izb - 2] > wpad:
        izb -= 1
    return ixl, ixr, izb


def snapped(lo, hi, cell):
    """Whole cells across lo..hi and the snapped far end."""
    n = nint(F(F(hi - lo) / cell))
    return n, F(lo + F(F(n) * cell))


def square_frame(x1, x2, z1, z2, ztop, d):
    """x origin, y origin, columns and rows of the gridded section."""
    ybot, ytop = F(ztop - z2), F(ztop - z1)
    yo = F(F(nint(F(ybot / d))) * d)
    if yo > ybot:
        yo = F(yo - d)

    def count(lo, hi):
        n = int(F(F(hi - lo) / d)) + 1
        return n + 1 if F(lo + F(F(n - 1) * d)) < hi else n

    return x1, yo, count(x1, x2), count(yo, ytop)


class Section:
    """The rules of meshslice on the fixture, in NumPy."""

    def __init__(self, d, model, conductivity=True, topo=True):
        self.xn, self.zn, wx, wz = read_mesh(os.path.join(d, "small.msh"))
        t = np.loadtxt(os.path.join(d, "small.topo"), skiprows=1, dtype=np.float64)
        self.ztop = F(open(os.path.join(d, "small.topo")).readline().split()[1]) if topo else F(0)
        self.xt, self.zt = t[:, 0].astype(F), t[:, 1].astype(F)
        self.topx = np.interp(self.xn.astype(np.float64), t[:, 0], t[:, 1])
        val = read_model(os.path.join(d, model))
        air = AIR
        if conductivity and topo:
            for i in range(val.shape[1]):
                if F(self.ztop - self.zn[1]) > F(self.topx[i]):
                    air = val[0, i]
                    break
        self.val = np.where(val > air, val, AIR).astype(F)
        ok = val > air
        self.vmin, self.vmax = val[ok].min(), val[ok].max()
        self.ixl, self.ixr, self.izb = ixl, ixr, izb = core_window(self.xn, self.zn, wx[2])
        core = wx[4:len(wx) - 4]
        self.xcmax = max(core)
        self.dx = max(F(min(core) / F(10)), F(5))
        self.dz = self.dx
        self.xmin, self.zmin = self.xn[ixl - 1], self.zn[0]
        self.ncx, self.xmax = snapped(self.xmin, self.xn[ixr - 1], self.dx)
        self.ncz, self.zmax = snapped(self.zmin, self.zn[izb - 1], self.dz)

    def cells(self):
        """(i, j, xc, zc) of the selected cells, rows first."""
        out = []
        for j in range(self.izb - 1):
            for i in range(self.ixl - 1, self.ixr - 1):
                xc = F(F(self.xn[i] + self.xn[i + 1]) / F(2))
                zc = F(F(self.zn[j] + self.zn[j + 1]) / F(2))
                if self.zmin <= zc <= self.zmax and self.xmin <= xc <= self.xmax:
                    out.append((i, j, xc, zc))
        return out

    def block(self, dummy):
        xs = (self.xmin + (np.arange(1, self.ncx + 1, dtype=F) - F(0.5)) * self.dx).astype(F)
        zs = (self.zmax - (np.arange(1, self.ncz + 1, dtype=F) - F(0.5)) * self.dz).astype(F)
        ci = np.searchsorted(self.xn, xs, side="left") - 1
        g = np.full((self.ncz, self.ncx), dummy, dtype=F)
        for r, z in enumerate(zs):
            if not (self.zn[0] <= z <= self.zn[-1]):
                continue
            k = max(int(np.searchsorted(self.zn, z, side="left")) - 1, 0)
            for c, x in enumerate(xs):
                if self.xn[0] < x < self.xn[-1]:
                    v = self.val[k, ci[c]]
                    g[r, c] = dummy if v == AIR else v
        return g

    def frame(self):
        return square_frame(self.xmin, self.xmax, self.zmin, self.zmax, self.ztop, self.dx)


def check_xyz(ck, s, path, inverted):
    rows = open(path).read().splitlines()
    want = []
    for i, j, xc, zc in s.cells():
        v = s.val[j, i]
        elev = F(s.ztop - zc)
        if inverted:
            if v > F(1e-6):
                want.append((xc, elev, v, min(F(F(1) / v), F(1e6))))
        elif v >= 0 and v > AIR:
            want.append((xc, elev, v))
    ck.check(len(rows) == len(want), f"xyz rows {len(rows)} != {len(want)}")
    got = np.array([[float(t) for t in r.split()] for r in rows])
    ref = np.array(want, dtype=np.float64)
    if got.shape == ref.shape:
        # Six significant digits are printed: within half the last one.
        ck.check(np.allclose(got, ref, rtol=5e-6, atol=0), "xyz values against NumPy")
    lines = ["".join(" " + e13_6(v) for v in w) for w in want]
    bad = [k for k, (a, b) in enumerate(zip(rows, lines)) if a != b]
    ck.check(not bad, f"xyz rows in the E13.6 layout byte for byte (first bad: {bad[:1]})")
    return ref


def check_block(ck, s, path, vmin, vmax):
    head, z = read_grid(path)
    ref = struct.pack("<5i7d", 4, 2, s.ncx, s.ncz, 1, s.dx, s.dz, s.xmin, s.ztop - s.zmax, 0.0, 0.0, 1.0)
    ref += b" " * 64 + struct.pack("<5i4f", 0, 0, 0, 0, 0, vmin, vmax, BLANK, BLANK)
    ref += struct.pack("<di", float(BLANK), 0) + b" " * 324
    ck.check(head == ref, f"block grid header of {path}")
    g = s.block(BLANK)
    ck.check(z.shape == g.shape and np.array_equal(z.view(np.uint32), g.view(np.uint32)),
             f"block grid values of {path} bit for bit")
    return z


def main():
    args = oc.parse_args()
    ck = oc.Checker()
    exe = oc.program(args.build, "meshslice")
    with fixture_folder(args.data) as (d, out):
        r = oc.run([exe, "../small.msh", "../small.con", "sec.grd", "../small.topo", "-Iinv.grd"], cwd=out)
        ck.check(r.returncode == 0, "conductivity run ends with status 0")
        s = Section(d, "small.con")

        # Topography at the nodes.
        t = oc.run([oc.tool(args.build, "meshtool"), "topx", os.path.join(d, "small.msh"),
                    os.path.join(d, "small.topo")])
        topx = np.array([[float(v) for v in ln.split()] for ln in t.stdout.splitlines()])
        ck.check(np.array_equal(topx[:, 0], s.xn.astype(np.float64)), "x nodes accumulated in float32")
        ck.check(np.allclose(topx[:, 1], s.topx, rtol=1e-6, atol=0), "topography at the nodes vs numpy.interp")

        check_xyz(ck, s, os.path.join(out, "sec.xyz"), inverted=True)
        check_block(ck, s, os.path.join(out, "Mesh_sec.grd"), s.vmin, s.vmax)

        # Gridded section: frame, data at nodes, mask, inverted pass.
        xo, yo, nc, nr = s.frame()
        head, z = read_grid(os.path.join(out, "sec.grd"))
        nc_g, nr_g, order = struct.unpack_from("<iii", head, 8)
        dxg, dyg, xog, yog = struct.unpack_from("<dddd", head, 20)
        ck.check((nc_g, nr_g, order) == (nc, nr, 1), f"frame counts {(nc_g, nr_g)} != {(nc, nr)}")
        ck.check((F(dxg), F(dyg), F(xog), F(yog)) == (s.dx, s.dx, xo, yo), "frame origin and spacing")
        ck.check(yo + (nr - 1) * s.dx >= s.ztop - s.zmin, "frame reaches the section top")

        poly = [(x, y) for x, y in zip(s.xt, s.zt)]
        bottom = F(s.ztop - s.zmax)
        poly += [(s.xt[-1], bottom), (s.xt[0], bottom)]
        path = Path(np.array(poly, dtype=np.float64), closed=False)
        gx = xo + np.arange(nc) * s.dx
        gy = yo + np.arange(nr) * s.dx
        X, Y = np.meshgrid(gx, gy)
        pts = np.column_stack([X.ravel(), Y.ravel()])
        inside = path.contains_points(pts).reshape(nr, nc)
        # Nodes near an edge are not judged.
        seg = np.array(poly + [poly[0]], dtype=np.float64)
        dist = np.full(len(pts), np.inf)
        for (ax, ay), (bx, by) in zip(seg[:-1], seg[1:]):
            ab = np.array([bx - ax, by - ay])
            tt = np.clip(((pts - [ax, ay]) @ ab) / (ab @ ab), 0, 1)
            proj = np.array([ax, ay]) + tt[:, None] * ab
            dist = np.minimum(dist, np.hypot(*(pts - proj).T))
        far = (dist > 1e-3 * s.dx).reshape(nr, nc)
        blank = z == BLANK
        ck.check(np.all(blank[far & ~inside]), "nodes outside the ground polygon are blank")
        ck.check((~blank & inside).sum() > 0.5 * inside.sum(), "most nodes inside the ground hold values")

        hits = 0
        for i, j, xc, zc in s.cells():
            v = s.val[j, i]
            c = (xc - xo) / s.dx
            rr = (F(s.ztop - zc) - yo) / s.dx
            if v > 0 and abs(c - round(c)) < 1e-4 and abs(rr - round(rr)) < 1e-4:
                node = z[int(round(rr)), int(round(c))]
                if node != BLANK:
                    hits += 1
                    ck.check(abs(node - v) <= 1e-4 * abs(v), f"node at data point {xc},{zc}: {node} != {v}")
        ck.check(hits > 20, f"enough data points on nodes ({hits})")

        _, zi = read_grid(os.path.join(out, "inv.grd"))
        both = (z != BLANK) & (zi != BLANK)
        ck.check(both.sum() > 100 and np.all(np.abs(z[both].astype(np.float64) * zi[both] - 1) < 1e-3),
                 "inverted grid times direct grid is 1")
        ck.check(np.array_equal(zi == BLANK, z == BLANK), "both passes blank the same nodes")
        ck.check(not any(n.startswith("tmpdat") for n in os.listdir(out)), "no point file left")

        # The inverted block grid: reciprocals of the values above 1.0E-6.
        inv_val = np.where(s.val > F(1e-6), (F(1) / np.where(s.val > F(1e-6), s.val, F(1))).astype(F), AIR)
        s.val = inv_val.astype(F)
        ok = s.val > AIR
        check_block(ck, s, os.path.join(out, "Mesh_inv.grd"), s.val[ok].min(), s.val[ok].max())

        # The GXF form of the block grid, read by GDAL.
        s = Section(d, "small.con")
        r = oc.run([exe, "../small.msh", "../small.con", "blk.GXF.gxf", "../small.topo"], cwd=out)
        ck.check(os.path.exists(os.path.join(out, "Mesh_blk.GXF.grd")), "GXF block grid named Mesh_blk.GXF.grd")
        ds = gdal.OpenEx(os.path.join(out, "Mesh_blk.GXF.grd"), allowed_drivers=["GXF"])
        ck.check(ds is not None and ds.GetDriver().ShortName == "GXF", "GDAL reads the GXF block grid")
        if ds is not None:
            b = ds.GetRasterBand(1)
            a = b.ReadAsArray().astype(np.float64)
            ref = s.block(F(-99999.0))[::-1].astype(np.float64)
            nd = b.GetNoDataValue()
            ck.check(a.shape == ref.shape, f"GXF shape {a.shape}")
            if a.shape == ref.shape:
                isnull = (ref == -99999.0)
                ck.check(np.array_equal(a == nd, isnull) if nd is not None else np.array_equal(a == -99999.0, isnull),
                         "GXF blanks where the binary grid has blanks")
                ck.check(np.allclose(a[~isnull], ref[~isnull], rtol=1e-6, atol=0), "GXF values equal the binary ones")
            gt = ds.GetGeoTransform()
            # GDAL puts the corner half a cell outside the first node.
            top = float(s.ztop - s.zmax) + (s.ncz - 1) * float(s.dz) + float(s.dz) / 2
            ck.check(np.allclose(gt, (s.xmin - s.dx / 2, s.dx, 0, top, 0, -s.dz), rtol=0, atol=1e-9),
                     f"GXF origin and spacing {gt}")
        ck.check(os.path.exists(os.path.join(out, "blk.GXF.grd")), "gridded section of a GXF pass")
        _, zg = read_grid(os.path.join(out, "blk.GXF.grd"))
        ck.check(not np.any(zg == F(-99999.0)), "the mask of a GXF pass blanks with -1.0E32")
        _, zs = read_grid(os.path.join(out, "sec.grd"))
        ck.check(np.array_equal(zg.view(np.uint32), zs.view(np.uint32)), "GXF pass grids like the binary pass")

        # Other forms of the same model give the same outputs.
        base = open(os.path.join(out, "sec.xyz"), "rb").read()
        for form in ("small5.con", "smallc.con"):
            r = oc.run([exe, "../small.msh", "../" + form, "f.grd", "../small.topo", "-Ifi.grd"], cwd=out)
            ck.check(open(os.path.join(out, "f.xyz"), "rb").read() == base, f"{form} reads as small.con")

        # Chargeabilities: no air value, a negative value in the block grid only.
        r = oc.run([exe, "../small.msh", "../small.chg", "q.grd", "../small.topo"], cwd=out)
        q = Section(d, "small.chg", conductivity=False)
        check_xyz(ck, q, os.path.join(out, "q.xyz"), inverted=False)
        zq = check_block(ck, q, os.path.join(out, "Mesh_q.grd"), q.vmin, q.vmax)
        ck.check((zq[(zq != BLANK)] < 0).any(), "a negative chargeability shows in the block grid")

        # Faulty inputs: the message, the status, no output.
        faults = [
            ("small.msh", "small_wrongx.con", 1, "  the number of x data does not agree with mesh file\n"),
            ("small.msh", "small_wrongz.con", 1, "  the number of z data does not agree with mesh file\n"),
            ("small_rev.msh", "small.con", 1, " x mesh incorrectly defined :     240.00    200.00     2\n"),
            ("small.msh", "small_short.con", 2, None),
            ("small_cut.msh", "small.con", 2, None),
        ]
        for msh, model, status, tail in faults:
            r = oc.run([exe, "../" + msh, "../" + model, "bad.grd", "../small.topo"], cwd=out, check=False)
            ck.check(r.returncode == status, f"{msh} {model}: status {r.returncode}")
            if tail:
                ck.check(r.stdout.endswith(tail), f"{msh} {model}: message {r.stdout[-80:]!r}")
            elif "short" in model:
                # A model that ends early: the message, then the file on standard error.
                ck.check("  error reading mesh data file \n" in r.stdout, f"{model}: read error message")
                ck.check(model in r.stderr, f"{model}: run-time error names the file: {r.stderr!r}")
            else:
                ck.check(msh in r.stderr, f"{msh}: run-time error names the file: {r.stderr!r}")
            ck.check(not os.path.exists(os.path.join(out, "bad.xyz")), f"{msh} {model}: no output")
    ck.finish()


if __name__ == "__main__":
    main()
