"""Header records of grids written by GDAL, compared with GDAL's own reading.

GDAL writes Surfer text, binary and version 7 grids, SRTM tiles and DTED
tiles in a temporary folder; for each, the record that GRDRDH (single
precision) and READ_GRID_HEADER (double precision) fill, as printed by the
hdrtool driver, is compared with gdalinfo -json and the data set's
geotransform:

- format code, column and row counts exact;
- node extents and spacings within one unit in the last place of the
  record's precision (GDAL reports cell corners: the first node lies half a
  cell inside);
- blank value exact; for Surfer grids the value range exact.
"""
import json
import math
import os
import sys
from fractions import Fraction

import numpy as np
from osgeo import gdal, osr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402

gdal.UseExceptions()


def mem_grid(data, gt, dtype, geographic=False):
    rows, cols = data.shape
    ds = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, dtype)
    ds.SetGeoTransform(gt)
    if geographic:
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(4326)
        ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).WriteArray(data)
    return ds


def hdrtool(build, path, double):
    cmd = [tool(build, "hdrtool")] + (["--double"] if double else []) + [path]
    out = run(cmd).stdout
    rec = {"IGR": {}, "RGR": {}}
    for line in out.splitlines():
        parts = line.split()
        if parts[0] == "status":
            rec["status"] = int(parts[1])
        elif parts[0] in ("IGR", "RGR"):
            rec[parts[0]][int(parts[1])] = int(parts[2]) if parts[0] == "IGR" else float(parts[2])
    return rec


def ulp(value, double):
    if double:
        return math.ulp(value)
    return float(np.spacing(np.float32(abs(value))))


def near(ours, exact, double):
    """ours within one unit in the last place of the record's precision of the exact value."""
    return abs(Fraction(ours) - exact) <= Fraction(ulp(float(exact), double))


def expected_geometry(path):
    """Node extents and spacings from GDAL's cell-corner geotransform, exactly."""
    ds = gdal.Open(path)
    gt = [Fraction(v) for v in ds.GetGeoTransform()]
    cols, rows = ds.RasterXSize, ds.RasterYSize
    dx, dy = gt[1], -gt[5]
    x1 = gt[0] + dx / 2
    ytop = gt[3] - dy / 2
    return cols, rows, {1: x1, 2: x1 + (cols - 1) * dx, 3: ytop - (rows - 1) * dy, 4: ytop, 5: dx, 6: dy}


def check_file(chk, build, path, code, blank_of_gdal, zrange=None):
    info = json.loads(run(["gdalinfo", "-json", path]).stdout)
    cols, rows = info["size"]
    nodata = info["bands"][0].get("noDataValue")
    ecols, erows, geom = expected_geometry(path)
    name = os.path.basename(path)
    for double in (False, True):
        tag = f"{name} ({'double' if double else 'single'})"
        rec = hdrtool(build, path, double)
        chk.check(rec["status"] == 0, f"{tag}: status {rec['status']}")
        chk.check(rec["IGR"][1] == code, f"{tag}: format {rec['IGR'][1]}, GDAL driver suggests {code}")
        chk.check(rec["IGR"][8] == cols and rec["IGR"][9] == rows,
                  f"{tag}: counts {rec['IGR'][8]} x {rec['IGR'][9]}, gdalinfo {cols} x {rows}")
        chk.check((ecols, erows) == (cols, rows), f"{tag}: gdalinfo and data set disagree")
        for slot, exact in geom.items():
            chk.check(near(rec["RGR"][slot], exact, double),
                      f"{tag}: RGR({slot}) = {rec['RGR'][slot]!r}, GDAL gives {float(exact)!r}")
        blank = blank_of_gdal(nodata)
        expect_blank = blank if double else float(np.float32(blank))
        chk.check(rec["RGR"][7] == expect_blank, f"{tag}: blank {rec['RGR'][7]!r}, expected {expect_blank!r}")
        if zrange is not None:
            lo, hi = zrange
            chk.check(rec["RGR"][10] == lo and rec["RGR"][11] == hi,
                      f"{tag}: range {rec['RGR'][10]}..{rec['RGR'][11]}, data {lo}..{hi}")


def same(v):
    return v


def surfer_blank(v):
    # The Surfer text and binary grids carry no blank of their own: the record
    # holds Surfer's 1.70141E38 as a single-precision constant (widened in the
    # double record), the single-precision number nearest GDAL's value.
    return float(np.float32(v))


def dted_blank(v):
    # DTED stores heights in signed magnitude: GDAL's void -32767 is the
    # 16-bit pattern FFFF, which the record gives as the stored two's
    # complement value -1.
    assert v == -32767.0
    return -1.0


def main():
    args = parse_args()
    chk = Checker()
    with tempdir() as tmp:
        # Surfer grids: odd spacings and an origin that is no multiple of them.
        surfer_cases = [
            ("GSAG", "text.grd", 13, 7, 5, 1000.0, 12.5, 20.0),
            ("GSBG", "binary.grd", 13, 9, 4, 0.3, 0.1, 0.7),
            ("GS7BG", "seven.grd", 14, 6, 11, -250.125, 2.5, 0.2),
            ("GS7BG", "seven_odd.grd", 14, 13, 3, 0.3, 0.1, 1.0 / 3.0),
            # Extents far from the origin, whose difference cancels most digits.
            ("GSAG", "far_text.grd", 13, 4, 5, 500000.25, 0.1, 0.25),
            ("GSBG", "far_binary.grd", 13, 4, 5, 500000.25, 0.1, 0.25),
            ("GS7BG", "far_seven.grd", 14, 4, 5, 500000.25, 0.1, 0.25),
        ]
        for drv, fname, code, cols, rows, x0, dx, dy in surfer_cases:
            # The Surfer 7 grid stores its blank as a double; GDAL's value.
            blank_rule = same if code == 14 else surfer_blank
            data = (np.arange(cols * rows, dtype=np.float64).reshape(rows, cols) * 0.25 - 3.0)
            gt = [x0, dx, 0.0, 500.0, 0.0, -dy]
            src = mem_grid(data.astype(np.float32), gt, gdal.GDT_Float32)
            path = os.path.join(tmp, fname)
            gdal.Translate(path, src, format=drv)
            check_file(chk, args.build, path, code, blank_rule, (float(data.min()), float(data.max())))

        # SRTM tiles: the corner comes from the name.
        for fname, posts, lon, lat, code in [("N45W120.hgt", 1201, -120, 45, 16), ("S12E130.hgt", 3601, 130, -12, 17)]:
            h = 1.0 / (posts - 1)
            data = (np.arange(posts * posts).reshape(posts, posts) % 3000).astype(np.int16)
            src = mem_grid(data, [lon - h / 2, h, 0.0, lat + 1 + h / 2, 0.0, -h], gdal.GDT_Int16, True)
            path = os.path.join(tmp, fname)
            gdal.Translate(path, src, format="SRTMHGT")
            check_file(chk, args.build, path, code, same)

        # DTED tiles: level 1 north-east, level 1 south-west at a latitude
        # with fewer longitude lines, and level 2.
        for fname, cols, rows, lon, lat, code in [
            ("e120n45.dt1", 1201, 1201, 120, 45, 16),
            ("w075s55.dt1", 601, 1201, -75, -55, 16),
            ("e010n20.dt2", 3601, 3601, 10, 20, 17),
        ]:
            hx, hy = 1.0 / (cols - 1), 1.0 / (rows - 1)
            data = (np.arange(rows * cols).reshape(rows, cols) % 3000).astype(np.int16)
            src = mem_grid(data, [lon - hx / 2, hx, 0.0, lat + 1 + hy / 2, 0.0, -hy], gdal.GDT_Int16, True)
            path = os.path.join(tmp, fname)
            gdal.Translate(path, src, format="DTED")
            check_file(chk, args.build, path, code, dted_blank)
    chk.finish()


if __name__ == "__main__":
    main()
