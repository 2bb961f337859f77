"""Text-header grid formats read by the recognition routines, checked against
GDAL (gdalinfo -json) and GMT (gmt grdinfo -C).

GDAL writes ER Mapper (ERS), ESRI BIL (EHdr; BIP by editing the header),
ESRI ASCII (AAIGrid), PCIDSK and netCDF files; GMT writes ESRI ASCII grids
(xllcenter before cellsize) and netCDF grids, turned into the COARDS layout
with ncdump, an edit of the Conventions attribute and ncgen -k classic.
GXF files are written here and read by gdalinfo as well. Where a tool writes a
form the readers do not take (PCIDSK georeferencing, CF netCDF, the EHdr
header of a .flt grid) the check is that the reader fails with its status,
and a patched or hand-written file of the accepted form is checked instead.

GDAL and GMT give cell corners or node extents; the record holds node
positions: the first node lies half a cell in from a corner.
"""
import json
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402

import numpy as np  # noqa: E402
from osgeo import gdal  # noqa: E402

gdal.UseExceptions()

args = parse_args()
TOOL = tool(args.build, "hdrtool")
chk = Checker()


def record(path, double=False):
    cmd = [TOOL] + (["--double"] if double else []) + [path]
    out = run(cmd).stdout
    r = {"IGR": {}, "RGR": {}, "PIX": {}, "status": None}
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if parts[0] == "status":
            r["status"] = int(parts[1])
        elif parts[0] == "IGR":
            r["IGR"][int(parts[1])] = int(parts[2])
        elif parts[0] == "RGR":
            r["RGR"][int(parts[1])] = float(parts[2])
        elif parts[0] == "PIXSTR":
            r["PIX"][int(parts[1])] = parts[2]
    return r


def gdalinfo(path, *extra):
    return json.loads(run(["gdalinfo", "-json", *extra, path]).stdout)


def held(v, double):
    """V as the record holds it: single precision unless DOUBLE (hdrtool
    prints the single-precision value widened to double)."""
    return float(v) if double else float(np.float32(v))


def near(a, b, double):
    tol = 1e-12 if double else 2e-6
    return abs(a - b) <= tol * max(1.0, abs(b))


def check_geometry(name, r, double, x0, y_top, dx, dy, nx, ny):
    """Node geometry: first node x0, top node y_top, spacings, counts."""
    g = r["RGR"]
    chk.check(r["IGR"][8] == nx, f"{name}: IGR(8) {r['IGR'][8]} != {nx}")
    chk.check(r["IGR"][9] == ny, f"{name}: IGR(9) {r['IGR'][9]} != {ny}")
    want = {1: x0, 2: x0 + (nx - 1) * dx, 3: y_top - (ny - 1) * dy, 4: y_top, 5: dx, 6: dy}
    for k, v in want.items():
        chk.check(near(g[k], v, double), f"{name}: RGR({k}) {g[k]} != {v}")
    for k in range(1, 7):
        chk.check(g[16 + k] == g[k], f"{name}: RGR({16 + k}) is not a copy of RGR({k})")


def check_gdal_geometry(name, r, info, double):
    gt = info["geoTransform"]
    nx, ny = info["size"]
    check_geometry(name, r, double, gt[0] + gt[1] / 2, gt[3] + gt[5] / 2, gt[1], -gt[5], nx, ny)


def both(path):
    return [(False, record(path)), (True, record(path, double=True))]


def write(path, text, mode="w"):
    with open(path, mode) as f:
        f.write(text)


def make_tif(path, nx, ny, bands, dtype, gt=None, srs=None, nodata=None, seed=1):
    drv = gdal.GetDriverByName("GTiff")
    ds = drv.Create(path, nx, ny, bands, dtype)
    if gt is not None:
        ds.SetGeoTransform(gt)
    if srs is not None:
        ds.SetProjection(srs)
    rng = np.random.default_rng(seed)
    for b in range(bands):
        band = ds.GetRasterBand(b + 1)
        band.WriteArray(rng.integers(1, 100, size=(ny, nx)).astype(np.float64))
        if nodata is not None:
            band.SetNoDataValue(nodata)
    ds = None


ERS_TYPES = {"Byte": (4, 0), "Int16": (3, 1), "UInt16": (3, 0), "Int32": (2, 1), "UInt32": (2, 0),
             "Float32": (1, 1), "Float64": (5, 1)}


def ermapper(tmp):
    from osgeo import osr
    utm = osr.SpatialReference()
    utm.ImportFromEPSG(32750)
    cases = [
        ("ers_int16_utm", 5, 4, 2, gdal.GDT_Int16, [1000, 10, 0, 2040, 0, -10], utm.ExportToWkt(), -99),
        ("ers_float64_plain", 6, 3, 1, gdal.GDT_Float64, [0.5, 0.25, 0, 20, 0, -0.5], None, None),
        ("ers_byte", 7, 5, 1, gdal.GDT_Byte, [-120.5, 0.1, 0, 45.25, 0, -0.1], None, 0),
        ("ers_uint16", 3, 8, 3, gdal.GDT_UInt16, [100000.5, 30, 0, 7000000.5, 0, -30], None, 65535),
        ("ers_int32", 4, 4, 1, gdal.GDT_Int32, [10, 2, 0, 10, 0, -2], None, None),
        ("ers_float32", 9, 2, 1, gdal.GDT_Float32, [1e5, 12.5, 0, 2e5, 0, -12.5], None, -3.25),
    ]
    for name, nx, ny, nb, dt, gt, srs, nodata in cases:
        tif = os.path.join(tmp, name + ".tif")
        ers = os.path.join(tmp, name + ".ers")
        make_tif(tif, nx, ny, nb, dt, gt, srs, nodata)
        run(["gdal_translate", "-q", "-of", "ERS", tif, ers])
        info = gdalinfo(ers)
        btype = info["bands"][0]["type"]
        for double, r in both(ers):
            label = f"{name}{' (double)' if double else ''}"
            chk.check(r["status"] == 0, f"{label}: status {r['status']}")
            check_gdal_geometry(label, r, info, double)
            chk.check(r["IGR"][2] == len(info["bands"]), f"{label}: bands {r['IGR'][2]}")
            element, kind = ERS_TYPES[btype]
            chk.check(r["IGR"][5] == element, f"{label}: IGR(5) {r['IGR'][5]} for {btype}")
            chk.check(r["IGR"][7] == kind, f"{label}: IGR(7) {r['IGR'][7]} for {btype}")
            chk.check(r["IGR"][6] == -2, f"{label}: IGR(6)")
            nd = info["bands"][0].get("noDataValue")
            want = np.float32(-1.0e32) if nd is None else nd
            if element == 2 and nd is not None:
                want = nd / 1000.0  # 32-bit integer cells hold thousandths
            chk.check(near(r["RGR"][7], float(want), double), f"{label}: RGR(7) {r['RGR'][7]} != {want}")
        if srs is not None:
            r = record(ers)
            chk.check(r["PIX"].get(1) == "WGS84/SUTM50", f"{name}: PIXSTR(1) {r['PIX'].get(1)!r}")

    # Band names: BandId blocks added to a GDAL header; GDAL reads them as the
    # band descriptions, the record holds them upper-cased.
    ds = gdal.GetDriverByName("ERS").Create(os.path.join(tmp, "named.ers"), 4, 3, 2, gdal.GDT_Float32)
    ds.SetGeoTransform([0, 1, 0, 3, 0, -1])
    ds = None
    ers = os.path.join(tmp, "named.ers")
    text = open(ers).read().replace(
        "\tRasterInfo End", "\t\tBandId Begin\n\t\t\tValue = \"Red\"\n\t\tBandId End\n"
        "\t\tBandId Begin\n\t\t\tValue = \"Near Infra\"\n\t\tBandId End\n\tRasterInfo End")
    write(ers, text)
    info = gdalinfo(ers)
    r = record(ers)
    for k, b in enumerate(info["bands"], start=1):
        chk.check(r["PIX"].get(k) == b["description"].upper(), f"ers band {k} name {r['PIX'].get(k)!r}")

    # Without georeferencing GDAL writes no cell size or position: failure.
    tif = os.path.join(tmp, "plain.tif")
    make_tif(tif, 4, 3, 1, gdal.GDT_Byte)
    ers = os.path.join(tmp, "plain.ers")
    run(["gdal_translate", "-q", "-of", "ERS", tif, ers])
    chk.check(record(ers)["status"] == -2005, "ers without cell size: status -2005")

    # Geographic header with angles and registration cells, written by hand.
    ers = os.path.join(tmp, "ll.ers")
    write(ers, "DatasetHeader Begin\n\tVersion = \"6.0\"\n\tDataSetType = ERStorage\n\tDataType = Raster\n"
               "\tByteOrder = MSBFirst\n\tCoordinateSpace Begin\n\t\tDatum = \"WGS84\"\n"
               "\t\tProjection = \"GEODETIC\"\n\t\tCoordinateType = LL\n\tCoordinateSpace End\n"
               "\tRasterInfo Begin\n\t\tCellType = Signed16BitInteger\n\t\tNullCellValue = -32768\n"
               "\t\tNrOfLines = 3\n\t\tNrOfCellsPerLine = 4\n\t\tNrOfBands = 1\n\t\tRegistrationCellX = 1.5\n"
               "\t\tRegistrationCellY = 0.5\n\t\tCellInfo Begin\n\t\t\tXdimension = 0.25\n"
               "\t\t\tYdimension = 0.125\n\t\tCellInfo End\n\t\tRegistrationCoord Begin\n"
               "\t\t\tLongitude = 149:07:30\n\t\t\tLatitude = -35:07:30\n\t\tRegistrationCoord End\n"
               "\tRasterInfo End\nDatasetHeader End\n")
    write(os.path.join(tmp, "ll"), "\0" * 24)
    info = gdalinfo(ers)
    for double, r in both(ers):
        label = f"ers_ll{' (double)' if double else ''}"
        chk.check(r["status"] == 0, f"{label}: status {r['status']}")
        check_gdal_geometry(label, r, info, double)
        chk.check(r["IGR"][5] == -3, f"{label}: IGR(5) {r['IGR'][5]}")
        chk.check(r["RGR"][7] == held(info["bands"][0]["noDataValue"], double), f"{label}: RGR(7)")


def esri_images(tmp):
    for name, nb, dt, nbits in [("img8", 3, gdal.GDT_Byte, 8), ("img16", 2, gdal.GDT_UInt16, 16),
                                ("img1", 1, gdal.GDT_Byte, 8)]:
        tif = os.path.join(tmp, name + ".tif")
        make_tif(tif, 6, 4, nb, dt, [500.0, 2.0, 0, 900.0, 0, -4.0])
        bil = os.path.join(tmp, name + ".bil")
        run(["gdal_translate", "-q", "-of", "EHdr", tif, bil])
        info = gdalinfo(bil)
        data = gdal.Open(bil).ReadAsArray()
        if data.ndim == 2:
            data = data[np.newaxis]
        raw = np.fromfile(bil, dtype=np.uint8 if nbits == 8 else np.uint16)
        for double, r in both(bil):
            label = f"{name}.bil{' (double)' if double else ''}"
            chk.check(r["status"] == 0, f"{label}: status {r['status']}")
            check_gdal_geometry(label, r, info, double)
            chk.check(r["IGR"][2] == nb, f"{label}: IGR(2)")
            chk.check(r["IGR"][5] == nbits, f"{label}: IGR(5) {r['IGR'][5]}")
            chk.check(r["IGR"][4] == 0, f"{label}: IGR(4)")
        # The layout the header describes holds GDAL's values: row r, band b,
        # column c at r * NCOLS * NBANDS + b * NCOLS + c.
        nx = r["IGR"][8]
        ok = all(raw[(row * nb + b) * nx + c] == data[b, row, c]
                 for b in range(nb) for row in range(data.shape[1]) for c in range(nx))
        chk.check(ok, f"{name}.bil: values at the places the header gives")

        # BIP: the same image stored pixel by pixel, header edited.
        bip = os.path.join(tmp, name + "p.bip")
        hdr = open(os.path.join(tmp, name + ".hdr")).read().replace("LAYOUT         BIL", "LAYOUT         BIP")
        write(os.path.join(tmp, name + "p.hdr"), hdr)
        np.ascontiguousarray(data.transpose(1, 2, 0)).tofile(bip)
        info = gdalinfo(bip)
        chk.check(gdal.Open(bip).ReadAsArray().tolist() == gdal.Open(bil).ReadAsArray().tolist(),
                  f"{name}.bip: GDAL reads the edited image back")
        for double, r in both(bip):
            label = f"{name}.bip{' (double)' if double else ''}"
            chk.check(r["status"] == 0 and r["IGR"][1] == 6, f"{label}: status {r['status']} format {r['IGR'][1]}")
            check_gdal_geometry(label, r, info, double)
            chk.check(r["IGR"][2] == nb, f"{label}: IGR(2)")


def esri_grids(tmp):
    # ESRI ASCII grids written by GDAL, with and without a NODATA line.
    for name, nodata, gt in [("aai_nodata", -99.5, [100.0, 10.0, 0, 230.0, 0, -10.0]),
                             ("aai_plain", None, [-5.125, 0.25, 0, 60.5, 0, -0.25])]:
        tif = os.path.join(tmp, name + ".tif")
        make_tif(tif, 5, 4, 1, gdal.GDT_Float32, gt, None, nodata)
        asc = os.path.join(tmp, name + ".asc")
        run(["gdal_translate", "-q", "-of", "AAIGrid", tif, asc])
        info = gdalinfo(asc)
        first_row = gdal.Open(asc).ReadAsArray()[0]
        lines = open(asc).read().splitlines()
        for double, r in both(asc):
            label = f"{name}{' (double)' if double else ''}"
            chk.check(r["status"] == 0, f"{label}: status {r['status']}")
            check_gdal_geometry(label, r, info, double)
            want = -9999.0 if nodata is None else nodata
            chk.check(r["RGR"][7] == held(want, double), f"{label}: RGR(7) {r['RGR'][7]} != {want}")
            row = [float(v) for v in lines[r["IGR"][4]].split()]
            chk.check(np.allclose(row, first_row), f"{label}: IGR(4) = {r['IGR'][4]} header lines")

    # GMT: gridline registration writes xllcenter before cellsize; pixel
    # registration writes xllcorner.
    for name, reg in [("gmt_grid", []), ("gmt_pixel", ["-r"])]:
        asc = os.path.join(tmp, name + ".asc")
        run(["gmt", "grdmath", "-R-30/10/5/35", "-I2.5/2.5", *reg, "X", "Y", "ADD", "=", asc + "=ef"])
        w, e, s, n, z0, z1, dx, dy, nx, ny = run(["gmt", "grdinfo", "-C", asc + "=ef"]).stdout.split("\t")[1:11]
        w, e, s, n, dx, dy = map(float, (w, e, s, n, dx, dy))
        half = dx / 2 if reg else 0.0
        for double, r in both(asc):
            label = f"{name}{' (double)' if double else ''}"
            chk.check(r["status"] == 0, f"{label}: status {r['status']}")
            check_geometry(label, r, double, w + half, n - half, dx, dy, int(nx), int(ny))

    # Float grid: GDAL's EHdr header is not the float grid's header form.
    tif = os.path.join(tmp, "fg.tif")
    make_tif(tif, 5, 4, 1, gdal.GDT_Float32, [1000, 10, 0, 2040, 0, -10], None, -3.5)
    run(["gdal_translate", "-q", "-of", "EHdr", tif, os.path.join(tmp, "fg.flt")])
    chk.check(record(os.path.join(tmp, "fg.flt"))["status"] == -2030, "GDAL's EHdr .flt header: status -2030")
    # The float grid form, written by hand and read by GDAL too.
    flt = os.path.join(tmp, "hand.flt")
    np.arange(20, dtype="<f4").tofile(flt)
    write(os.path.join(tmp, "hand.hdr"), "ncols 5\nnrows 4\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n"
                                         "NODATA_value -3.5\nbyteorder LSBFIRST\n")
    info = gdalinfo(flt)
    for double, r in both(flt):
        label = f"hand.flt{' (double)' if double else ''}"
        chk.check(r["status"] == 0, f"{label}: status {r['status']}")
        check_gdal_geometry(label, r, info, double)
        chk.check(r["IGR"][6] == -2 and r["IGR"][4] == 0, f"{label}: IGR(6) {r['IGR'][6]} IGR(4) {r['IGR'][4]}")
        chk.check(r["RGR"][7] == held(info["bands"][0]["noDataValue"], double), f"{label}: RGR(7)")


def pcidsk(tmp):
    drv = gdal.GetDriverByName("PCIDSK")
    for il, code in [("BAND", 2), ("PIXEL", 0)]:
        path = os.path.join(tmp, f"p_{il}.pix")
        ds = drv.Create(path, 7, 5, 3, gdal.GDT_Byte, [f"INTERLEAVING={il}"])
        for b in range(3):
            ds.GetRasterBand(b + 1).WriteArray((np.arange(35).reshape(5, 7) + 60 * b + 1).astype(np.uint8))
        ds = None
        src = gdal.Open(path)
        first = src.GetRasterBand(1).ReadAsArray()[0, 0]
        src = None
        # GDAL's file has a segment pointer table without a polynomial
        # georeferencing entry.
        chk.check(record(path)["status"] == -2008, f"GDAL PCIDSK {il}: status -2008")
        # With the segment pointer fields blanked the header alone is read.
        raw = bytearray(open(path, "rb").read())
        raw[440:464] = b" " * 24
        patched = os.path.join(tmp, f"p_{il}_noseg.pix")
        open(patched, "wb").write(raw)
        chan_block = int(raw[336:352])
        for double, r in both(patched):
            label = f"PCIDSK {il}{' (double)' if double else ''}"
            chk.check(r["status"] == 0, f"{label}: status {r['status']}")
            chk.check((r["IGR"][8], r["IGR"][9], r["IGR"][2]) == (7, 5, 3), f"{label}: size and channels")
            chk.check(r["IGR"][5] == code, f"{label}: IGR(5) {r['IGR'][5]}")
            chk.check(raw[r["IGR"][4]] == first, f"{label}: IGR(4) {r['IGR'][4]} is not the first value")
            for k in range(1, 4):
                at = (chan_block - 1 + 2 * (k - 1)) * 512
                want = raw[at:at + 512].decode("latin-1").rstrip(" ")
                # hdrtool shows NUL, CR and LF as "?" to keep each slot on one line.
                shown = want.replace("\0", "?").replace("\r", "?").replace("\n", "?")
                chk.check(r["PIX"].get(k, "") == shown, f"{label}: PIXSTR({k})")

    # Georeferenced: GDAL's segment is no polynomial "L150" segment; patched
    # into that form it gives the image position.
    path = os.path.join(tmp, "g.pix")
    ds = drv.Create(path, 7, 5, 1, gdal.GDT_Byte)
    gt = [1000.0, 2.0, 0.0, 3000.0, 0.0, -2.0]
    ds.SetGeoTransform(gt)
    ds = None
    chk.check(record(path)["status"] == -2008, "GDAL georeferenced PCIDSK: status -2008")
    raw = bytearray(open(path, "rb").read())
    table = (int(raw[440:456]) - 1) * 512
    entries = int(raw[456:464]) * 512 // 32
    geo = [k for k in range(entries) if raw[table + 32 * k:table + 32 * k + 4] == b"A150"]
    chk.check(len(geo) == 1, "GDAL PCIDSK has one georeferencing segment")
    e = table + 32 * geo[0]
    raw[e:e + 1] = b"L"
    start = (int(raw[e + 12:e + 23]) + 1) * 512
    x0, y0 = gt[0] + gt[1] / 2, gt[3] + gt[5] / 2
    head = b"POLY" + b" " * 12 + b"PIX" + b" " * (212 - 19)
    coef = b"".join(b"%26.17E" % v for v in [x0] + [0.0] * 54 + [y0] + [0.0] * 54)
    raw[start:start + len(head) + len(coef)] = head + coef
    patched = os.path.join(tmp, "g_poly.pix")
    open(patched, "wb").write(raw)
    px, py = float(raw[408:424]), float(raw[424:440])
    for double, r in both(patched):
        label = f"PCIDSK POLY{' (double)' if double else ''}"
        chk.check(r["status"] == 0, f"{label}: status {r['status']}")
        check_geometry(label, r, double, x0, y0, px, py, 7, 5)


def netcdf(tmp):
    def coards(src, dst):
        cdl = run(["ncdump", src]).stdout
        cdl = cdl.replace(':Conventions = "CF-1.7"', ':Conventions = "COARDS/CF-1.7"')
        write(dst + ".cdl", cdl)
        run(["ncgen", "-k", "classic", "-o", dst, dst + ".cdl"])

    def first_value(path, offset):
        with open(path, "rb") as f:
            f.seek(offset)
            return struct.unpack(">f", f.read(4))[0]

    for name, reg in [("nc_grid", []), ("nc_pixel", ["-r"])]:
        g = os.path.join(tmp, name + "_gmt.nc")
        run(["gmt", "grdmath", "-R-30/10/5/35", "-I2.5/5", *reg, "X", "Y", "100", "MUL", "ADD", "=", g])
        # GMT's own CF layout is no layout the reader takes.
        chk.check(record(g)["status"] == -3004, f"{name}: GMT CF file status {record(g)['status']}")
        c = os.path.join(tmp, name + ".nc")
        coards(g, c)
        w, e, s, n, z0, z1, dx, dy, nx, ny = run(["gmt", "grdinfo", "-C", g]).stdout.split("\t")[1:11]
        w, e, s, n, z0, z1, dx, dy = map(float, (w, e, s, n, z0, z1, dx, dy))
        half_x, half_y = (dx / 2, dy / 2) if reg else (0.0, 0.0)
        for double, r in both(c):
            label = f"{name}{' (double)' if double else ''}"
            chk.check(r["status"] == 0, f"{label}: status {r['status']}")
            check_geometry(label, r, double, w + half_x, n - half_y, dx, dy, int(nx), int(ny))
            chk.check(r["IGR"][6] == 1, f"{label}: IGR(6) {r['IGR'][6]} (y ascending)")
            chk.check(near(r["RGR"][10], z0, double) and near(r["RGR"][11], z1, double), f"{label}: range")
            # Bottom row first: the first stored value is the bottom-left node's.
            want = (w + half_x) + 100 * (s + half_y)
            chk.check(abs(first_value(c, r["IGR"][4]) - want) < 1e-3, f"{label}: value at IGR(4)")

    # GMT's older layout (=cf): top row first.
    old = os.path.join(tmp, "old.nc")
    run(["gmt", "grdmath", "-R-30/10/5/35", "-I2.5/5", "X", "Y", "100", "MUL", "ADD", "=", old + "=cf"])
    w, e, s, n, z0, z1, dx, dy, nx, ny = run(["gmt", "grdinfo", "-C", old + "=cf"]).stdout.split("\t")[1:11]
    w, e, s, n, z0, z1, dx, dy = map(float, (w, e, s, n, z0, z1, dx, dy))
    for double, r in both(old):
        label = f"nc_old{' (double)' if double else ''}"
        chk.check(r["status"] == 0, f"{label}: status {r['status']}")
        check_geometry(label, r, double, w, n, dx, dy, int(nx), int(ny))
        chk.check(r["IGR"][6] == -2, f"{label}: IGR(6)")
        chk.check(abs(first_value(old, r["IGR"][4]) - (w + 100 * n)) < 1e-3, f"{label}: value at IGR(4)")

    # GDAL's netCDF (CF layout) and a 64-bit-offset file are refused.
    tif = os.path.join(tmp, "nc.tif")
    make_tif(tif, 4, 3, 1, gdal.GDT_Float32, [0, 1, 0, 3, 0, -1])
    gnc = os.path.join(tmp, "gdal.nc")
    run(["gdal_translate", "-q", "-of", "netCDF", "-co", "FORMAT=NC", tif, gnc])
    chk.check(record(gnc)["status"] == -3004, f"GDAL CF netCDF: status {record(gnc)['status']}")
    c64 = os.path.join(tmp, "c64.nc")
    cdl = run(["ncdump", os.path.join(tmp, "nc_grid.nc")]).stdout
    write(c64 + ".cdl", cdl)
    run(["ncgen", "-k", "64-bit-offset", "-o", c64, c64 + ".cdl"])
    chk.check(record(c64)["status"] == -3003, f"64-bit-offset netCDF: status {record(c64)['status']}")


def gxf(tmp):
    def enc(v, n):
        digits = []
        for _ in range(n):
            digits.append(chr(37 + v % 90))
            v //= 90
        return "".join(reversed(digits))

    plain = ("#TITLE\nPOINTS of interest, ROWS and TRANSFORM\n#POINTS\n4\n#ROWS\n3\n#PTSEPARATION\n10\n"
             "#RWSEPARATION\n20\n#XORIGIN\n100\n#YORIGIN\n200\n#ROTATION\n0\n#SENSE\n1\n#DUMMY\n-99\n#GRID\n"
             "1 2 3 4\n5 6 7 8\n9 10 11 12\n")
    rows = [[1, 2, 3, 4, 5], [100, 200, 300, 400, 500], [1000, 2000, 3000, 4000, 8000]]
    comp = ("#TITLE\nZMIN and ROWS in a title\n#POINTS\n5\n#ROWS\n3\n#PTSEPARATION\n2.5\n#RWSEPARATION\n2.5\n"
            "#XORIGIN\n-100.25\n#YORIGIN\n40\n#SENSE\n1\n#TRANSFORM\n0.5 100\n#ZMINIMUM\n1\n#ZMAXIMUM\n8000\n"
            "#DUMMY\n-1\n#GTYPE\n2\n#GRID\n" + "".join("".join(enc(v, 2) for v in r) + "\n" for r in rows))
    for name, text, gtype in [("plain", plain, 0), ("compressed", comp, 2)]:
        path = os.path.join(tmp, name + ".gxf")
        write(path, text)
        info = gdalinfo(path, "-mm")
        band = info["bands"][0]
        arr = gdal.Open(path).ReadAsArray()
        for double, r in both(path):
            label = f"gxf {name}{' (double)' if double else ''}"
            chk.check(r["status"] == 0, f"{label}: status {r['status']}")
            check_gdal_geometry(label, r, info, double)
            chk.check(r["IGR"][5] == gtype, f"{label}: IGR(5)")
            chk.check(r["RGR"][7] == held(band["noDataValue"], double), f"{label}: RGR(7)")
            if gtype:
                # GDAL's value of the bottom-left node is its stored code
                # through the record's base and multiplier.
                stored = rows[0][0]
                got = stored / r["RGR"][9] + r["RGR"][8]
                chk.check(near(got, float(arr[-1, 0]), double), f"{label}: transform {got} != {arr[-1, 0]}")
                chk.check(near(r["RGR"][10], band["computedMin"], double), f"{label}: RGR(10) {r['RGR'][10]}")
                chk.check(near(r["RGR"][11], band["computedMax"], double), f"{label}: RGR(11) {r['RGR'][11]}")


with tempdir() as tmp:
    for part in (ermapper, esri_images, esri_grids, pcidsk, netcdf, gxf):
        sub = os.path.join(tmp, part.__name__)
        os.mkdir(sub)
        part(sub)
chk.finish()
