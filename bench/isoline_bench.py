#!/usr/bin/python3
"""Benchmark of isoline against GDAL's contour generator (not a test).

Each case makes one single-precision grid and contours it at the same fixed
levels with
  - isoline (the whole program: header, conversion to its work grid,
    contouring, contour file), timed by /usr/bin/time;
  - GDAL's ContourGenerateEx through the Python binding into an in-memory
    OGR layer, in a child process; only the generation call is timed, the
    peak memory is the child's.
It prints wall time, processor time (user + system), peak resident memory,
their ratios (the machine may be shared: processor time is the steadier
figure; each side runs --repeat times, 3 by default, and the best time of
each kind is shown), and for each side
the number of lines and their total length, so that the work compared is
the same. isoline's lines are counted as written (chunks of long lines and
lines split by the join pass count separately).

Cases: smooth grids of 1000^2, 2500^2 and 5000^2 at 10 and 50 levels, and a
rough grid (smooth surface plus white noise of a fifth of the level
spacing) of 2500^2 at 10 levels.

usage: isoline_bench.py --build <build dir> [--cases smooth:1000:10,rough:2500:10] [--repeat 3]
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

GDAL_CHILD = r"""
import sys, time
import numpy as np
from osgeo import gdal, ogr
gdal.UseExceptions()
path, levels_path = sys.argv[1], sys.argv[2]
levels = [float(v) for v in open(levels_path).read().split()[1:]]
ds = gdal.Open(path)
band = ds.GetRasterBand(1)
mem = ogr.GetDriverByName("Memory").CreateDataSource("m")
lyr = mem.CreateLayer("c")
lyr.CreateField(ogr.FieldDefn("ID", ogr.OFTInteger))
lyr.CreateField(ogr.FieldDefn("ELEV", ogr.OFTReal))
t = time.perf_counter()
c = time.process_time()
gdal.ContourGenerateEx(band, lyr, options=["FIXED_LEVELS=" + ",".join(repr(v) for v in levels),
                                          "ID_FIELD=0", "ELEV_FIELD=1"])
dt = time.perf_counter() - t
dc = time.process_time() - c
n = lyr.GetFeatureCount()
total = 0.0
for f in lyr:
    total += f.GetGeometryRef().Length()
print("@@", dt, dc, n, total)
"""


def surface(kind, n, rng):
    y, x = np.mgrid[0:n, 0:n].astype(np.float32)
    s = np.float32(n)
    z = (np.sin(x / (s / 7.3)) * np.cos(y / (s / 5.1)) * 100.0 + np.sin((x + 2 * y) / (s / 3.7)) * 40.0
         + x * (60.0 / s)).astype(np.float32)
    if kind == "rough":
        spacing = (z.max() - z.min()) / 11.0
        z = (z + rng.standard_normal(z.shape).astype(np.float32) * np.float32(spacing / 5.0)).astype(np.float32)
    return z


def write_geosoft(path, z):
    ny, nx = z.shape
    h = bytearray(512)
    struct.pack_into("<5i", h, 0, 4, 2, nx, ny, -2)  # top row first
    struct.pack_into("<7d", h, 20, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0)
    h[76:140] = b" " * 64
    h[188:512] = b" " * 324
    struct.pack_into("<i4f", h, 156, 0, -1e32, -1e32, -1e32, -1e32)
    with open(path, "wb") as f:
        f.write(bytes(h))
        z.astype("<f4").tofile(f)


def write_vrt(path, grid, nx, ny):
    """GDAL reads the same file through a raw VRT (data at byte 512, top row
    first, node (1, 1) at (0, ny - 1), pixel-is-area corners)."""
    with open(path, "w") as f:
        f.write(f"""<VRTDataset rasterXSize="{nx}" rasterYSize="{ny}">
  <GeoTransform>-0.5, 1.0, 0.0, {ny - 0.5}, 0.0, -1.0</GeoTransform>
  <VRTRasterBand dataType="Float32" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativeToVRT="1">{os.path.basename(grid)}</SourceFilename>
    <ImageOffset>512</ImageOffset><PixelOffset>4</PixelOffset><LineOffset>{4 * nx}</LineOffset>
    <ByteOrder>LSB</ByteOrder>
  </VRTRasterBand>
</VRTDataset>
""")


def timed(cmd, cwd):
    r = subprocess.run(["/usr/bin/time", "-f", "@@T %e %M %U %S"] + cmd, cwd=cwd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.stderr.write(r.stdout + r.stderr)
        raise SystemExit(f"failed: {cmd}")
    line = [ln for ln in r.stderr.splitlines() if ln.startswith("@@T ")][-1].split()
    return float(line[1]), float(line[2]) / 1024.0, float(line[3]) + float(line[4]), r.stdout


def contour_stats(path):
    """Lines written and their total length, from the contour file."""
    data = np.fromfile(path, dtype=np.uint8)
    pos = 0
    heads = []
    while pos < data.size:
        n = int(data[pos:pos + 4].view("<i4")[0])
        heads.append((pos + 4, n))
        pos += 8 + n
    lines, total = 0, 0.0
    for k in range(2, len(heads) - 1, 2):
        at, n = heads[k + 1]
        p = data[at:at + n].view("<f4").reshape(-1, 3)
        total += float(np.sum(np.hypot(np.diff(p[:, 0].astype(np.float64)), np.diff(p[:, 1].astype(np.float64)))))
        lines += 1
    return lines, total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--cases", default="smooth:1000:10,smooth:1000:50,smooth:2500:10,smooth:2500:50,"
                                       "smooth:5000:10,smooth:5000:50,rough:2500:10")
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    exe = os.path.join(os.path.abspath(args.build), "apps", "isoline", "isoline")
    rng = np.random.default_rng(1)
    print(f"{'case':>18} {'side':>7} {'time s':>8} {'cpu s':>8} {'peak MB':>8} {'lines':>9} {'length':>14}")
    for case in args.cases.split(","):
        kind, n, nl = case.split(":")
        n, nl = int(n), int(nl)
        with tempfile.TemporaryDirectory(prefix="isoline-bench-") as d:
            z = surface(kind, n, rng)
            lo, hi = float(z.min()), float(z.max())
            levels = [float(np.float32(v)) for v in np.linspace(lo, hi, nl + 2)[1:-1]]
            write_geosoft(os.path.join(d, "g.grd"), z)
            write_vrt(os.path.join(d, "g.vrt"), os.path.join(d, "g.grd"), n, n)
            with open(os.path.join(d, "lev.txt"), "w") as f:
                f.write(f"{nl}\n" + "".join(f"{v!r}\n" for v in levels))
            with open(os.path.join(d, "gdal_child.py"), "w") as f:
                f.write(GDAL_CHILD)
            del z
            runs = [timed([exe, "g.grd", "lev.txt", "g.cnt"], d) for _ in range(max(args.repeat, 1))]
            ti, mi, ci = (min(r[k] for r in runs) for k in range(3))
            li, si = contour_stats(os.path.join(d, "g.cnt"))
            tg = cg = mg = float("inf")
            for _ in range(max(args.repeat, 1)):
                _, m, _, out = timed([sys.executable, "gdal_child.py", "g.vrt", "lev.txt"], d)
                _, t, c, lg, sg = [ln for ln in out.splitlines() if ln.startswith("@@")][-1].split()
                tg, cg, mg = min(tg, float(t)), min(cg, float(c)), min(mg, m)
            lg, sg = int(lg), float(sg)
            name = f"{kind} {n}^2 x{nl}"
            print(f"{name:>18} {'isoline':>7} {ti:8.2f} {ci:8.2f} {mi:8.0f} {li:9d} {si:14.1f}")
            print(f"{'':>18} {'GDAL':>7} {tg:8.2f} {cg:8.2f} {mg:8.0f} {lg:9d} {sg:14.1f}")
            print(f"{'':>18} {'ratio':>7} {ti / tg if tg > 0 else float('inf'):8.2f}"
                  f" {ci / cg if cg > 0 else float('inf'):8.2f} {mi / mg:8.2f}"
                  f" {'':>9} {si / sg if sg > 0 else float('nan'):14.4f}", flush=True)


if __name__ == "__main__":
    main()
