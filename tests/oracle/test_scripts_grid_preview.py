"""scripts/grid_preview.py on small Geosoft grids, checked with GDAL.

Grids: 30 x 20 square cells with a blank block (top row first), 25 x 15 of
four decades of positive values (bottom row first) and 40 x 16 cells of
10 x 2.5 with a blank block. For each:
- the .vrt beside the grid opens in GDAL with the grid's size, geotransform
  (nodes at pixel centres) and nodata, reads back every node bit for bit, and
  converts to a GeoTIFF that reads back the same;
- the PNG is RGBA and in colour; its transparent pixels are exactly one
  filled rectangle whose sides have the ratio of the blank block drawn to
  scale (so cells of 10 x 2.5 are not drawn square), and none where no node
  is blank;
- the stretch: logarithmic for the four decades, centred on zero for both
  signs, the class boundaries of a flat and of an equalised .hst table;
- --contours draws the lines of a binary contour file; a file that is not a
  grid ends with status 1;
- with -o the pictures lie below DIR in the grids' folders below the folder
  common to the names given, so that grids of one name in two folders give
  two pictures; no picture replaces another of the same run, the list
  printed is the pictures written, and --quiet prints nothing.
No picture is compared pixel by pixel.
"""
import importlib.util
import os
import struct
import sys

import numpy as np
from osgeo import gdal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402

gdal.UseExceptions()

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "grid_preview.py")
BLANK = np.float32(-1.0e32)


def load_script():
    spec = importlib.util.spec_from_file_location("grid_preview", SCRIPT)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


def write_grid(path, top_first_values, dx, dy, x0, y0, sense):
    """A Geosoft grid of float32; values given top row first."""
    v = np.asarray(top_first_values, dtype="<f4")
    ny, nx = v.shape
    head = bytearray(512)
    struct.pack_into("<5i", head, 0, 4, 2, nx, ny, sense)
    struct.pack_into("<7d", head, 20, dx, dy, x0, y0, 0.0, 0.0, 1.0)
    head[76:124] = b" " * 48
    stored = v[::-1] if sense == 1 else v
    with open(path, "wb") as f:
        f.write(bytes(head))
        f.write(stored.tobytes())


def write_hst(path, low, high, entries):
    with open(path, "wb") as f:
        f.write(struct.pack("<hff", 1, low, high))
        f.write(np.asarray(entries, dtype="<i4").tobytes())


def write_cnt(path, lines, bounds):
    def rec(payload):
        return struct.pack("<i", len(payload)) + payload + struct.pack("<i", len(payload))

    out = rec(struct.pack("<3i", 0, 0, 0) + b" " * 10) + rec(struct.pack("<4f", *bounds))
    for label, xy in lines:
        out += rec(struct.pack("<3i", 1, len(xy), len(label.strip())) + label.encode().rjust(10))
        out += rec(b"".join(struct.pack("<3f", x, y, 0.0) for x, y in xy))
    out += rec(struct.pack("<3i", 0, -1, 0) + b" " * 10)
    with open(path, "wb") as f:
        f.write(out)


def fixtures(d, rng):
    """(name, values top row first, dx, dy, x0, y0, sense, blank block as
    (rows, cols) from the top-left, or None)."""
    g = []
    yy, xx = np.mgrid[0:20, 0:30]
    a = (np.sin(xx / 5.0) * 40 + yy * 3 - 20 + rng.normal(0, 1, xx.shape)).astype(np.float32)
    a[0:6, 0:9] = BLANK
    g.append(("blanks", a, 10.0, 10.0, 100.0, -200.0, -2, (6, 9)))
    yy, xx = np.mgrid[0:15, 0:25]
    b = (10.0 ** (-1.0 + 4.0 * (xx + 25 * yy) / (25 * 15 - 1))).astype(np.float32)
    g.append(("decades", b, 5.0, 5.0, 0.0, 0.0, 1, None))
    yy, xx = np.mgrid[0:16, 0:40]
    c = (np.cos(xx / 6.0) * yy + rng.normal(0, 0.1, xx.shape) + 30).astype(np.float32)
    c[0:8, 0:10] = BLANK
    g.append(("stretched", c, 10.0, 2.5, 500.0, 80.0, 1, (8, 10)))
    for name, v, dx, dy, x0, y0, sense, _ in g:
        write_grid(os.path.join(d, name + ".grd"), v, dx, dy, x0, y0, sense)
    return g


def read_png(path):
    ds = gdal.Open(path)
    return np.dstack([ds.GetRasterBand(k + 1).ReadAsArray() for k in range(ds.RasterCount)])


def check_vrt(ck, d, name, v, dx, dy, x0, y0):
    ny, nx = v.shape
    vrt = os.path.join(d, name + ".vrt")
    ck.check(os.path.exists(vrt), f"{name}: .vrt beside the grid")
    if not os.path.exists(vrt):
        return
    info = oc.run(["gdalinfo", vrt], check=False)
    ck.check(info.returncode == 0 and f"Size is {nx}, {ny}" in info.stdout, f"{name}: gdalinfo opens the .vrt")
    ds = gdal.Open(vrt)
    ck.check((ds.RasterXSize, ds.RasterYSize) == (nx, ny), f"{name}: size {ds.RasterXSize} x {ds.RasterYSize}")
    want = (x0 - dx / 2, dx, 0.0, y0 + (ny - 1) * dy + dy / 2, 0.0, -dy)
    gt = ds.GetGeoTransform()
    ck.check(np.allclose(gt, want, rtol=0, atol=1e-9), f"{name}: geotransform {gt}, expected {want}")
    band = ds.GetRasterBand(1)
    ck.check(band.GetNoDataValue() == float(BLANK), f"{name}: nodata {band.GetNoDataValue()}")
    back = band.ReadAsArray()
    ck.check(back.dtype == np.float32 and np.array_equal(back.view(np.uint32), v.view(np.uint32)),
             f"{name}: every node read back through the .vrt")
    tif = os.path.join(d, name + ".tif")
    gdal.Translate(tif, vrt, format="GTiff")
    t = gdal.Open(tif)
    ck.check(np.array_equal(t.GetRasterBand(1).ReadAsArray().view(np.uint32), v.view(np.uint32))
             and t.GetRasterBand(1).GetNoDataValue() == float(BLANK)
             and np.allclose(t.GetGeoTransform(), want, rtol=0, atol=1e-9),
             f"{name}: GeoTIFF converted from the .vrt holds the grid")


def check_png(ck, png, name, v, dx, dy, block):
    ck.check(os.path.exists(png), f"{name}: PNG written")
    if not os.path.exists(png):
        return
    img = read_png(png)
    ck.check(img.ndim == 3 and img.shape[2] == 4, f"{name}: PNG has an alpha channel ({img.shape})")
    if img.ndim != 3 or img.shape[2] != 4:
        return
    rgb = img[..., :3].astype(int)
    coloured = (rgb.max(axis=2) - rgb.min(axis=2)) > 60
    ck.check(coloured.sum() > 0.1 * img.shape[0] * img.shape[1], f"{name}: PNG in colour ({coloured.sum()} px)")
    clear = img[..., 3] == 0
    if block is None:
        ck.check(clear.sum() == 0, f"{name}: no transparent pixel without a blank node ({clear.sum()})")
        return
    rows, cols = np.nonzero(clear)
    ck.check(rows.size > 100, f"{name}: blank nodes transparent ({rows.size} px)")
    if rows.size == 0:
        return
    h, w = rows.max() - rows.min() + 1, cols.max() - cols.min() + 1
    ck.check(rows.size >= 0.97 * h * w, f"{name}: transparent pixels fill one rectangle ({rows.size} of {h * w})")
    ratio = (w / h) / ((block[1] * dx) / (block[0] * dy))
    ck.check(abs(ratio - 1) < 0.08, f"{name}: blank block drawn to scale ({w} x {h} px, ratio {ratio:.3f})")
    # The block is at the top-left of the map: coloured pixels lie right of
    # it and below it, none above it or left of it within the map.
    ck.check(coloured[rows.min():rows.max() + 1, cols.max() + 3:].any()
             and coloured[rows.max() + 3:, cols.min():cols.max() + 1].any(),
             f"{name}: grid drawn beside and below the blank block")


def check_stretch(ck, gp, d):
    class Args:
        stretch, no_hst, cmap = "auto", False, None

    def grid(values):
        v = np.asarray(values, dtype=float)
        return gp.Grid(gp.Path(os.path.join(d, "none.grd")), v, 0.0, 0.0, 1.0, 1.0)

    import matplotlib.colors as mc

    _, norm, _, _ = gp.choose_stretch(grid([[0.1, 1.0], [10.0, 1000.0]]), Args)
    ck.check(isinstance(norm, mc.LogNorm) and norm.vmin == 0.1 and norm.vmax == 1000.0,
             f"four decades: logarithmic stretch ({type(norm).__name__})")
    _, norm, _, _ = gp.choose_stretch(grid([[1.0, 2.0], [3.0, 9.0]]), Args)
    ck.check(type(norm) is mc.Normalize and (norm.vmin, norm.vmax) == (1.0, 9.0), "under a decade: linear")
    _, norm, _, _ = gp.choose_stretch(grid([[-3.0, 1.0], [np.nan, 5.0]]), Args)
    ck.check(type(norm) is mc.Normalize and (norm.vmin, norm.vmax) == (-5.0, 5.0), "both signs: centred on zero")

    # A flat table: equal steps over its range; an equalised one: boundaries
    # where the entries pass multiples of 4096 / 12, inside its range.
    write_hst(os.path.join(d, "flat.hst"), -20.0, 20.0, np.ones(4096))
    r = gp.hst_classes(gp.Path(os.path.join(d, "flat.grd")))
    ck.check(r is not None and r[1] and np.allclose(r[0], np.linspace(-20, 20, 9)), "flat table: 8 equal steps")
    entries = np.minimum(4096, (np.arange(4096) ** 2 / 4096.0).astype(int) + 1)
    write_hst(os.path.join(d, "eq.hst"), 2.0, 6.0, entries)
    r = gp.hst_classes(gp.Path(os.path.join(d, "eq.grd")))
    want = [2.0] + [2.0 + 4.0 / 4096 * np.searchsorted(entries, 4096 * k / 12, side="right") for k in range(1, 12)] \
        + [6.0]
    ck.check(r is not None and not r[1] and np.allclose(r[0], np.unique(want)),
             f"equalised table: class boundaries {None if r is None else r[0]}")
    g = grid([[2.5, 3.0], [4.0, 5.5]])
    g.path = gp.Path(os.path.join(d, "eq.grd"))
    _, norm, ticks, note = gp.choose_stretch(g, Args)
    ck.check(isinstance(norm, mc.BoundaryNorm) and np.allclose(ticks, r[0]) and "eq.hst" in note,
             "a table beside the grid gives the colour steps")
    Args.no_hst = True
    _, norm, _, _ = gp.choose_stretch(g, Args)
    ck.check(not isinstance(norm, mc.BoundaryNorm), "--no-hst ignores the table")


def listed(stdout):
    """The pictures a run lists: the first field of each line."""
    return [line.split()[0] for line in stdout.splitlines() if line.strip()]


def pictures_in(folder):
    """Every file below the folder, by its path relative to it."""
    return sorted(os.path.relpath(os.path.join(top, f), folder) for top, _, files in os.walk(folder) for f in files)


def check_output_folders(ck, d):
    tree = os.path.join(d, "tree")
    yy, xx = np.mgrid[0:12, 0:18]
    ramp = (xx * 2.0 + yy).astype(np.float32)
    for rel, values in (("a/hill.grd", ramp), ("b/hill.grd", ramp[::-1, ::-1] * 3 - 20),
                        ("b/sub/deep.grd", np.sin(xx / 3.0) + yy), ("c/x.grd", ramp), ("c/x.GRD", -ramp)):
        os.makedirs(os.path.dirname(os.path.join(tree, rel)), exist_ok=True)
        write_grid(os.path.join(tree, rel), values, 5.0, 5.0, 0.0, 0.0, -2)
    a, b, deep = (os.path.join(tree, *p) for p in (("a", "hill.grd"), ("b", "hill.grd"), ("b", "sub", "deep.grd")))

    # Named as folders, as files, or as the folder above them: grids of one
    # name in two folders give two pictures, in the folders they lie in.
    runs = [
        ("the folders", [os.path.join(tree, "a"), os.path.join(tree, "b")],
         ["a/hill.png", "b/hill.png", "b/sub/deep.png"]),
        ("the files", [a, b, deep], ["a/hill.png", "b/hill.png", "b/sub/deep.png"]),
        ("one folder's grids", [b, deep], ["hill.png", "sub/deep.png"]),
        ("a grid named twice", [a, a], ["hill.png"]),
    ]
    for k, (what, names, want) in enumerate(runs):
        out = os.path.join(d, f"pics{k}")
        r = oc.run([sys.executable, SCRIPT, "-o", out] + names, check=False)
        ck.check(r.returncode == 0, f"-o, {what}: status {r.returncode} {r.stderr}")
        ck.check(pictures_in(out) == want, f"-o, {what}: pictures {pictures_in(out)}, expected {want}")
        ck.check(sorted(listed(r.stdout)) == sorted(os.path.join(out, w) for w in want),
                 f"-o, {what}: the list printed is the pictures written ({r.stdout!r})")
    twice = [open(os.path.join(d, "pics0", p), "rb").read() for p in ("a/hill.png", "b/hill.png")]
    ck.check(twice[0] != twice[1], "-o: the two grids named hill.grd give two pictures of their own")

    # The folder above them all: every grid below it, x.GRD and x.grd of one
    # folder too (found in that order), whose pictures would share one name:
    # the second is not drawn (status 1, said), the first's picture stays.
    out = os.path.join(d, "all")
    r = oc.run([sys.executable, SCRIPT, "-o", out, tree], check=False)
    want = ["a/hill.png", "b/hill.png", "b/sub/deep.png", "c/x.png"]
    ck.check(r.returncode == 1 and "x.grd: not drawn" in r.stderr and "would replace that of" in r.stderr
             and r.stderr.rstrip().endswith("x.GRD"),
             f"-o, two grids of one picture name: status {r.returncode} {r.stderr!r}")
    ck.check(pictures_in(out) == want, f"-o, the folder above: pictures {pictures_in(out)}, expected {want}")
    ck.check(sorted(listed(r.stdout)) == sorted(os.path.join(out, w) for w in want),
             f"-o, the folder above: the list printed is the pictures written ({r.stdout!r})")
    alone = os.path.join(d, "alone")
    oc.run([sys.executable, SCRIPT, "-o", alone, os.path.join(tree, "c", "x.GRD")])
    ck.check(open(os.path.join(out, "c", "x.png"), "rb").read() == open(os.path.join(alone, "x.png"), "rb").read(),
             "-o: the picture kept is the first grid's")

    # --quiet: the same pictures, nothing printed.
    quiet = os.path.join(d, "quiet")
    r = oc.run([sys.executable, SCRIPT, "--quiet", "-o", quiet, os.path.join(tree, "a"), os.path.join(tree, "b")],
               check=False)
    ck.check(r.returncode == 0 and r.stdout == "" and pictures_in(quiet) == pictures_in(os.path.join(d, "pics0")),
             f"--quiet: status {r.returncode}, printed {r.stdout!r}, pictures {pictures_in(quiet)}")


def main():
    oc.parse_args()
    ck = oc.Checker()
    rng = np.random.default_rng(20261213)
    gp = load_script()
    with oc.tempdir() as d:
        grids = fixtures(d, rng)
        out = os.path.join(d, "png")
        r = oc.run([sys.executable, SCRIPT, "-o", out] + [os.path.join(d, g[0] + ".grd") for g in grids])
        ck.check(r.returncode == 0, "script runs")
        for name, v, dx, dy, x0, y0, _, block in grids:
            check_vrt(ck, d, name, v, dx, dy, x0, y0)
            check_png(ck, os.path.join(out, name + ".png"), name, v, dx, dy, block)

        # Contour lines over the grid: more dark pixels than without.
        cnt = os.path.join(d, "lines.cnt")
        write_cnt(cnt, [("  10.0000", [(150, -150), (350, -150), (350, -50), (150, -50), (150, -150)])],
                  (100, 390, -200, -10))
        oc.run([sys.executable, SCRIPT, "-o", out, "--contours", cnt, os.path.join(d, "blanks.grd")])
        over = os.path.join(out, "blanks_contours.png")
        ck.check(os.path.exists(over), "contour picture written")
        if os.path.exists(over):
            dark = [int((read_png(p)[..., :3].max(axis=2) < 40).sum()) for p in (os.path.join(out, "blanks.png"), over)]
            ck.check(dark[1] > dark[0] + 300, f"contour lines drawn ({dark[0]} -> {dark[1]} dark pixels)")

        bad = os.path.join(d, "text.grd")
        with open(bad, "w") as f:
            f.write("not a grid\n")
        r = oc.run([sys.executable, SCRIPT, bad], check=False)
        ck.check(r.returncode == 1 and "text.grd" in r.stderr, f"a file that is not a grid: status {r.returncode}")

        check_stretch(ck, gp, d)
        check_output_folders(ck, d)
    ck.finish()


if __name__ == "__main__":
    main()
