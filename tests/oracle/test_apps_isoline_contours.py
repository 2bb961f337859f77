"""isoline against contourpy, closed forms and NumPy.

- contourpy (corner_mask=False, quad_as_tri=False: a cell is valid when its
  four corners are, a saddle is resolved by the mean of its four corners) on
  the same grids, with and without blank holes: the set of crossed edges, the
  number of lines once isoline's chunks and split lines are put back
  together, and the total length per level within 0.5 %.
- A paraboloid z = r^2: rings of length 2 pi R within 1e-3 (a straight-line
  contourer such as contourpy is short by about 1/(8 R^2)).
- The crossing routine on random edges against a NumPy transcription of its
  cubic, halving and secant steps; the slope value on a plane with equal
  spacings equals the gradient.
- The same surface as Geosoft binary, ER Mapper and ESRI ASCII grids (the
  latter two written by GDAL) gives the same contour file.
"""
import os
import struct
import sys

import contourpy
import numpy as np
from osgeo import gdal

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, program, run, tempdir, tool  # noqa: E402

gdal.UseExceptions()
NULL = -99999.0


def write_geosoft(path, z, dx=1.0, x0=0.0, y0=0.0, blank=None):
    """Geosoft binary grid of 4-byte reals, bottom row first. Z[0] is the top row."""
    ny, nx = z.shape
    h = bytearray(512)
    struct.pack_into("<5i", h, 0, 4, 2, nx, ny, 1)
    struct.pack_into("<7d", h, 20, dx, dx, x0, y0, 0.0, 0.0, 1.0)
    h[76:140] = b" " * 64
    h[188:512] = b" " * 324
    struct.pack_into("<i4f", h, 156, 0, -1e32, -1e32, -1e32, -1e32)
    zz = z.astype(np.float32).copy()
    if blank is not None:
        zz[blank] = np.float32(-1e32)
    with open(path, "wb") as f:
        f.write(bytes(h))
        f.write(zz[::-1].astype("<f4").tobytes())


def write_gdal(driver, path, z, dx=1.0, x0=0.0, y0=0.0, blank=None):
    ny, nx = z.shape
    zz = z.astype(np.float32).copy()
    if blank is not None:
        zz[blank] = NULL
    mem = gdal.GetDriverByName("MEM").Create("", nx, ny, 1, gdal.GDT_Float32)
    # Pixel-is-area: the corner lies half a cell outside the first node.
    mem.SetGeoTransform([x0 - dx / 2, dx, 0, y0 + (ny - 1) * dx + dx / 2, 0, -dx])
    band = mem.GetRasterBand(1)
    band.WriteArray(zz)
    band.SetNoDataValue(NULL)
    opts = ["DECIMAL_PRECISION=9"] if driver == "AAIGrid" else []
    gdal.GetDriverByName(driver).CreateCopy(path, mem, options=opts)


def contour_file(path):
    """Lines of a contour file: list of (label, points N x 3)."""
    data = open(path, "rb").read()
    pos = 0
    recs = []
    while pos < len(data):
        (n,) = struct.unpack_from("<i", data, pos)
        recs.append(data[pos + 4:pos + 4 + n])
        pos += 8 + n
    lines = []
    for k in range(2, len(recs) - 1, 2):
        _, npts, _ = struct.unpack_from("<3i", recs[k], 0)
        label = recs[k][12:22].decode()
        pts = np.frombuffer(recs[k + 1], dtype="<f4").reshape(npts, 3)
        lines.append((label, pts))
    return lines


def isoline(build, d, grid, levels, out="out.cnt"):
    with open(os.path.join(d, "lev.txt"), "w") as f:
        f.write(f"{len(levels)}\n" + "".join(f"{v!r}\n" for v in levels))
    run([program(build, "isoline"), grid, "lev.txt", out], cwd=d)
    return contour_file(os.path.join(d, out))


def reassemble(lines):
    """Puts chunks and split lines back together: two open lines that share
    an end point exactly become one (a pass walks each part of a split
    line from whichever end it reaches first, so parts may meet end to end
    or start to start)."""
    lines = [np.asarray(p[:, :2], dtype=np.float64) for p in lines]
    closed = [p for p in lines if len(p) > 1 and np.array_equal(p[0], p[-1])]
    open_ = [p for p in lines if not (len(p) > 1 and np.array_equal(p[0], p[-1]))]

    def join(p, q):
        for a in (p, p[::-1]):
            for b in (q, q[::-1]):
                if np.array_equal(a[-1], b[0]):
                    return np.vstack([a, b[1:]])
        return None

    merged = True
    while merged:
        merged = False
        for i in range(len(open_)):
            for j in range(i + 1, len(open_)):
                pq = join(open_[i], open_[j])
                if pq is None:
                    continue
                open_ = [r for k, r in enumerate(open_) if k not in (i, j)]
                (closed if np.array_equal(pq[0], pq[-1]) else open_).append(pq)
                merged = True
                break
            if merged:
                break
    return closed, open_


def length(p):
    return float(np.sum(np.hypot(np.diff(p[:, 0]), np.diff(p[:, 1]))))


def crossed_edges(points, nx, ny, x0, ytop, dx):
    """Edges holding the points (not at nodes): ('v', col, row) for a point
    on the column line between rows, ('h', col, row) on a row line."""
    edges = set()
    for x, y in points:
        f = (x - x0) / dx
        g = (ytop - y) / dx
        fi, gi = round(f), round(g)
        on_col = abs(f - fi) < 1e-4
        on_row = abs(g - gi) < 1e-4
        if on_col and on_row:
            continue
        if on_col:
            edges.add(("v", fi, int(np.floor(g))))
        elif on_row:
            edges.add(("h", int(np.floor(f)), gi))
    return edges


def compare_with_contourpy(chk, build, name, z, levels, blank=None):
    ny, nx = z.shape
    with tempdir() as d:
        write_geosoft(os.path.join(d, "g.grd"), z, blank=blank)
        lines = isoline(build, d, "g.grd", levels)
    zz = np.ma.masked_array(z.astype(np.float64), mask=blank if blank is not None else False)
    # contourpy's y runs up the rows; isoline's map y of row j (top first) is ny - 1 - j.
    gen = contourpy.contour_generator(np.arange(nx), np.arange(ny)[::-1], zz, name="serial",
                                      corner_mask=False, quad_as_tri=False,
                                      line_type=contourpy.LineType.Separate)
    for lev in levels:
        label = f"{lev:10.4f}"
        ours = [p for lab, p in lines if lab == label]
        theirs = [np.asarray(p) for p in gen.lines(lev)]
        closed, open_ = reassemble(ours)
        # isoline drops closed lines of fewer than 5 points.
        theirs_kept = [p for p in theirs if not (np.array_equal(p[0], p[-1]) and len(p) < 5)]
        chk.check(len(closed) + len(open_) == len(theirs_kept),
                  f"{name} level {lev}: {len(closed)}+{len(open_)} lines, contourpy {len(theirs_kept)}")
        lo = sum(length(p) for p in closed + open_)
        lt = sum(length(p) for p in theirs_kept)
        chk.check(lt > 0 and abs(lo - lt) <= 0.005 * lt, f"{name} level {lev}: length {lo} vs {lt}")
        eo = crossed_edges(np.vstack([p for p in closed + open_]) if ours else np.zeros((0, 2)),
                           nx, ny, 0.0, ny - 1.0, 1.0)
        et = crossed_edges(np.vstack(theirs) if theirs else np.zeros((0, 2)), nx, ny, 0.0, ny - 1.0, 1.0)
        # isoline keeps a point only when it lies 0.01 cell or more from the
        # last one kept, and rings of fewer than 5 points are dropped: its
        # edges are a subset of contourpy's, missing only a few.
        extra = eo - et
        missing = et - eo
        chk.check(not extra, f"{name} level {lev}: edges contourpy does not cross: {sorted(extra)[:5]}")
        chk.check(len(missing) <= max(2, 0.01 * len(et)),
                  f"{name} level {lev}: {len(missing)} of {len(et)} crossed edges missing")


def controot_reference(a, b, c, d, eps):
    """The crossing routine's algorithm, transcribed in NumPy double precision."""
    if abs(b) <= eps:
        return 0.0
    if abs(c) <= eps:
        return 1.0
    if b * c >= 0:
        return 0.0

    def P(t):
        return (b + t * (c - a) / 2 + t * t * (2 * a - 5 * b + 4 * c - d) / 2
                + t ** 3 * (-a + 3 * b - 3 * c + d) / 2)
    lo, hi, plo, phi = 0.0, 1.0, b, c
    for _ in range(5):
        m = (lo + hi) / 2
        pm = P(m)
        if pm == 0:
            return m
        if pm * plo >= 0:
            lo, plo = m, pm
        else:
            hi, phi = m, pm
    return (phi * lo - plo * hi) / (phi - plo)


def main():
    args = parse_args()
    chk = Checker()
    rng = np.random.default_rng(7)

    # --- contourpy on smooth surfaces, with and without blank holes ---
    n = 120
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    smooth = (np.sin(x / 9.3) * np.cos(y / 13.1) * 50 + 0.2 * x + np.sin((x + y) / 31.0) * 20).astype(np.float32)
    levels = sorted(float(np.float32(v)) for v in rng.uniform(-50, 60, 8))
    compare_with_contourpy(chk, args.build, "smooth", smooth, levels)
    holes = np.zeros_like(smooth, dtype=bool)
    holes[30:45, 40:70] = True
    holes[80:100, 10:25] = True
    holes[:, 115:] = True
    compare_with_contourpy(chk, args.build, "holes", smooth, levels, blank=holes)
    # Long lines over 960 points: a wavy band across a wide grid.
    w = 1500
    yy, xx = np.mgrid[0:40, 0:w].astype(np.float64)
    wavy = (yy + 6 * np.sin(xx / 37.0)).astype(np.float32)
    compare_with_contourpy(chk, args.build, "long", wavy, [15.3, 20.7])

    # --- paraboloid rings ---
    m = 61
    py, px = np.mgrid[0:m, 0:m].astype(np.float64)
    para = ((px - 30.2) ** 2 + (py - 29.9) ** 2).astype(np.float32)
    radii = [10.0, 15.0, 20.0]
    with tempdir() as d:
        write_geosoft(os.path.join(d, "p.grd"), para)
        lines = isoline(args.build, d, "p.grd", [r * r for r in radii])
    gen = contourpy.contour_generator(np.arange(m), np.arange(m)[::-1], para.astype(np.float64),
                                      corner_mask=False, quad_as_tri=False,
                                      line_type=contourpy.LineType.Separate)
    for r in radii:
        ours = [p for lab, p in lines if lab == f"{r * r:10.4f}"]
        chk.check(len(ours) == 1, f"ring {r}: {len(ours)} lines")
        lo = length(ours[0][:, :2].astype(np.float64))
        lt = sum(length(np.asarray(p)) for p in gen.lines(r * r))
        exact = 2 * np.pi * r
        chk.check(abs(lo - exact) / exact < 1e-3, f"ring {r}: length {lo} vs {exact}")
        chk.check(abs(lt - exact) > abs(lo - exact), f"ring {r}: straight-line contourer {lt} not shorter")
        wv = ours[0][1:, 2]
        chk.check(np.all(np.abs(wv - 2 * r) < 0.1 * 2 * r), f"ring {r}: slope values {wv.min()}..{wv.max()}")

    # --- the crossing routine against its NumPy transcription ---
    quads = rng.normal(size=(400, 4)).astype(np.float32)
    quads[:, 2] = np.where(quads[:, 1] * quads[:, 2] < 0, quads[:, 2], -quads[:, 2])
    text = "".join(f"{a!r} {b!r} {c!r} {d!r} 1e-6\n" for a, b, c, d in quads.tolist())
    out = run([tool(args.build, "isotracetool"), "roots"], input_text=text).stdout.split()
    got = np.array([float(v) for v in out])
    want = np.array([controot_reference(*map(float, q), float(np.float32(1e-6))) for q in quads])
    chk.check(len(got) == len(want) and np.max(np.abs(got - want)) < 1e-6,
              f"crossings: largest difference {np.max(np.abs(got - want)) if len(got) == len(want) else 'count'}")

    # --- slope on a plane with equal spacings ---
    a, b = 0.37, -0.52
    q = 30
    qy, qx = np.mgrid[0:q, 0:q].astype(np.float64)
    dx = 2.5
    plane = (a * qx * dx + b * (q - 1 - qy) * dx).astype(np.float32)  # y up the map
    with tempdir() as d:
        write_geosoft(os.path.join(d, "pl.grd"), plane, dx=dx)
        lines = isoline(args.build, d, "pl.grd", [-5.0, 0.5, 7.0])
    ws = np.concatenate([p[:, 2] for _, p in lines])
    g = np.hypot(a, b)
    chk.check(len(ws) > 0 and np.max(np.abs(ws - g)) < 1e-4 * 10, f"plane slope {ws.min()}..{ws.max()} vs {g}")

    # --- one surface in three formats ---
    s = np.round(smooth[:50, :70] * 8) / 8
    sblank = np.zeros_like(s, dtype=bool)
    sblank[20:30, 30:45] = True
    files = {}
    with tempdir() as d:
        write_geosoft(os.path.join(d, "s.grd"), s, dx=2.0, x0=100.0, y0=50.0, blank=sblank)
        write_gdal("ERS", os.path.join(d, "s.ers"), s, dx=2.0, x0=100.0, y0=50.0, blank=sblank)
        write_gdal("AAIGrid", os.path.join(d, "s.asc"), s, dx=2.0, x0=100.0, y0=50.0, blank=sblank)
        for name in ("s.grd", "s.ers", "s.asc"):
            isoline(args.build, d, name, [-20.0, 0.3, 25.0], out=name + ".cnt")
            files[name] = open(os.path.join(d, name + ".cnt"), "rb").read()
    chk.check(len(files["s.grd"]) > 84, "formats: lines written")
    for name in ("s.ers", "s.asc"):
        chk.check(files[name] == files["s.grd"], f"formats: {name} differs from the Geosoft grid's contours")

    chk.finish()


if __name__ == "__main__":
    main()
