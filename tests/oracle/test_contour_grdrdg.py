"""Grid conversion against GDAL and NumPy.

The same single-precision values are written as ESRI ASCII and ER Mapper
grids by GDAL (AAIGrid, ERS), as GXF (plain and compressed, written here by
hand and read by GDAL's GXF driver), as Geosoft binary grids in several scan
senses and as the three headed binary grids and CHARGRID (written here);
each is converted by GRDRDG through tests/tools/contourtool and the output
grid (top row first, -1.0E32 for blank nodes) must equal GDAL's ReadAsArray,
or the NumPy array written, bit for bit (GXF with a scale and offset within
two units in the last place of the larger term). Windows and steps are compared with NumPy
slicing of the node coordinates."""
import os
import struct
import sys

import numpy as np
from osgeo import gdal

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402

gdal.UseExceptions()
BLANK = np.float32(-1.0e32)


def converted(exe, src, out, window=None):
    cmd = [exe, "grdrdg", src, out] + ([str(v) for v in window] if window else [])
    lines = run(cmd, check=False).stdout.splitlines()
    status = int(lines[1].split()[1]) if len(lines) > 1 else None
    if status != 0:
        return status, None, None
    with open(out, "rb") as f:
        data = f.read()
    nx, ny = struct.unpack_from("<2i", data, 8)
    head = {
        "sense": struct.unpack_from("<i", data, 16)[0],
        "dx": struct.unpack_from("<d", data, 20)[0], "dy": struct.unpack_from("<d", data, 28)[0],
        "x0": struct.unpack_from("<d", data, 36)[0], "y0": struct.unpack_from("<d", data, 44)[0],
        "count": struct.unpack_from("<i", data, 156)[0],
        "zmin": struct.unpack_from("<f", data, 160)[0], "zmax": struct.unpack_from("<f", data, 164)[0],
    }
    grid = np.frombuffer(data, dtype="<f4", offset=512, count=nx * ny).reshape(ny, nx)
    return status, grid, head


def same_bits(a, b):
    return a is not None and a.shape == b.shape and np.array_equal(a.view(np.uint32), b.astype(np.float32).view(np.uint32))


def test_values(rng, ny, nx, holes=True):
    a = (rng.normal(size=(ny, nx)) * 123.456).astype(np.float32)
    mask = rng.random((ny, nx)) < 0.15 if holes else np.zeros((ny, nx), dtype=bool)
    return a, mask


def check_common(chk, what, status, got, head, want):
    chk.check(status == 0, f"{what}: status {status}")
    if status != 0:
        return
    chk.check(same_bits(got, want), f"{what}: values differ\n{got}\n{want}")
    valid = want[want > np.float32(-1e30)]
    if valid.size:
        chk.check(head["count"] == valid.size, f"{what}: count {head['count']} != {valid.size}")
        chk.check(head["zmin"] == valid.min() and head["zmax"] == valid.max(), f"{what}: range")
    chk.check(head["sense"] == -2, f"{what}: row order {head['sense']}")


def gdal_expected(path):
    ds = gdal.Open(path)
    band = ds.GetRasterBand(1)
    arr = band.ReadAsArray().astype(np.float32)
    nodata = band.GetNoDataValue()
    gt = ds.GetGeoTransform()
    return arr, nodata, gt, ds.RasterYSize


def esri_cases(exe, chk, tmp, rng):
    a, mask = test_values(rng, 9, 13)
    a[mask] = -9999.0
    mem = gdal.GetDriverByName("MEM").Create("", 13, 9, 1, gdal.GDT_Float32)
    mem.SetGeoTransform((1000.0, 2.5, 0, 5000.0, 0, -2.5))
    mem.GetRasterBand(1).SetNoDataValue(-9999.0)
    mem.GetRasterBand(1).WriteArray(a)
    path = os.path.join(tmp, "e.asc")
    gdal.GetDriverByName("AAIGrid").CreateCopy(path, mem)
    arr, nodata, gt, ny = gdal_expected(path)
    want = np.where(arr == np.float32(nodata), BLANK, arr)
    status, got, head = converted(exe, path, os.path.join(tmp, "e.grd"))
    check_common(chk, "ESRI ASCII", status, got, head, want)
    if status == 0:
        chk.check(abs(head["x0"] - (gt[0] + gt[1] / 2)) < 1e-3 and abs(head["y0"] - (gt[3] + ny * gt[5] - gt[5] / 2)) < 1e-3,
                  f"ESRI ASCII origin {head['x0']} {head['y0']}")
    # The last value without a line end or blank after it.
    with open(path, "rb") as f:
        text = f.read().rstrip(b"\r\n ")
    cut = os.path.join(tmp, "cut.asc")
    with open(cut, "wb") as f:
        f.write(text)
    status, got, head = converted(exe, cut, os.path.join(tmp, "cut.grd"))
    check_common(chk, "ESRI ASCII without a final separator", status, got, head, want)
    return path, want, gt


def window_cases(exe, chk, tmp, path, full, gt):
    """Node-aligned windows: the nodes inside [min, max], every step-th from the first."""
    ny, nx = full.shape
    xs = gt[0] + gt[1] / 2 + gt[1] * np.arange(nx)                 # column nodes
    ys = gt[3] + ny * gt[5] - gt[5] / 2 - gt[5] * np.arange(ny)     # row nodes from the bottom
    bottom_up = full[::-1]
    for (i0, i1, sx), (j0, j1, sy) in [((0, nx - 1, 1), (0, ny - 1, 1)), ((2, 9, 1), (1, 5, 1)),
                                        ((0, nx - 1, 3), (0, ny - 1, 2)), ((3, 12, 4), (2, 8, 3)),
                                        ((5, 5, 1), (0, 8, 5))]:
        xmin, xmax, ymin, ymax = xs[i0], xs[i1], ys[j0], ys[j1]
        cols = np.flatnonzero((xs >= xmin) & (xs <= xmax))[::sx]
        rows = np.flatnonzero((ys >= ymin) & (ys <= ymax))[::sy]
        want = bottom_up[np.ix_(rows, cols)][::-1]
        status, got, head = converted(exe, path, os.path.join(tmp, "w.grd"), [xmin, xmax, sx, ymin, ymax, sy])
        what = f"window x {xmin}..{xmax}/{sx} y {ymin}..{ymax}/{sy}"
        check_common(chk, what, status, got, head, want)
        if status == 0:
            chk.check(head["x0"] == np.float32(xs[cols[0]]) and head["y0"] == np.float32(ys[rows[0]]),
                      f"{what}: origin {head['x0']} {head['y0']}")
            chk.check(head["dx"] == gt[1] * sx and head["dy"] == -gt[5] * sy, f"{what}: spacing")


def ermapper_cases(exe, chk, tmp, rng):
    base, mask = test_values(rng, 7, 11)
    for name, gtype, values, nodata in [
        ("float32", gdal.GDT_Float32, base, -9999.0),
        ("float64", gdal.GDT_Float64, base.astype(np.float64) * 1.000000123, None),
        ("int16", gdal.GDT_Int16, np.round(base).astype(np.int16), -32768),
        ("int32", gdal.GDT_Int32, np.round(base * 1000).astype(np.int32), None),
        ("byte", gdal.GDT_Byte, (np.abs(base) % 250).astype(np.uint8), None),
    ]:
        v = values.copy()
        if nodata is not None:
            v[mask] = nodata
        mem = gdal.GetDriverByName("MEM").Create("", 11, 7, 1, gtype)
        mem.SetGeoTransform((300.0, 10.0, 0, 900.0, 0, -10.0))
        if nodata is not None:
            mem.GetRasterBand(1).SetNoDataValue(nodata)
        mem.GetRasterBand(1).WriteArray(v)
        path = os.path.join(tmp, f"m_{name}.ers")
        gdal.GetDriverByName("ERS").CreateCopy(path, mem)
        ds = gdal.Open(path)
        raw = ds.GetRasterBand(1).ReadAsArray()
        arr = raw.astype(np.float32)
        if name == "int32":  # stored thousandths
            arr = arr / np.float32(1000.0)
        if nodata is not None:
            null = np.float32(nodata)
            arr = np.where(np.abs(arr - null) < np.float32(0.1), BLANK, arr)
        status, got, head = converted(exe, path, os.path.join(tmp, f"m_{name}.grd"))
        check_common(chk, f"ER Mapper {name}", status, got, head, arr)
        if status == 0:
            chk.check(abs(head["x0"] - 305.0) < 1e-3 and abs(head["y0"] - 835.0) < 1e-3,
                      f"ER Mapper {name} origin {head['x0']} {head['y0']}")


def enc90(v, w):
    s = ""
    for _ in range(w):
        s = chr(37 + v % 90) + s
        v //= 90
    return s


def gxf_text(nx, ny, body, extra=""):
    return (f"#POINTS\n{nx}\n#ROWS\n{ny}\n#PTSEPARATION\n2\n#RWSEPARATION\n3\n#XORIGIN\n10\n#YORIGIN\n20\n"
            f"#SENSE\n1\n#DUMMY\n-99999\n{extra}#GRID\n{body}")


def gxf_cases(exe, chk, tmp, rng):
    a, mask = test_values(rng, 6, 9)
    rows_up = a[::-1]                      # stored bottom row first
    mrows = mask[::-1]
    lines = []
    for r, m in zip(rows_up, mrows):
        vals = ["-99999" if mm else repr(float(v)) for v, mm in zip(r, m)]
        lines.append(" ".join(vals[:5]) + "\n" + " ".join(vals[5:]) + "\n")
    ints = rng.integers(0, 90 * 90 - 1, size=(6, 9))
    ints[:, 3:7] = ints[:, 3:4]             # runs worth a repeat
    clines = []
    for r, m in zip(ints[::-1], mask[::-1]):
        toks = []
        k = 0
        while k < len(r):
            if m[k]:
                toks.append("!!")
                k += 1
                continue
            n = 1
            while k + n < len(r) and r[k + n] == r[k] and not m[k + n]:
                n += 1
            toks.append('""' + enc90(n, 2) + enc90(int(r[k]), 2) if n >= 3 else enc90(int(r[k]), 2) * n)
            k += n
        s = "".join(toks)
        clines.append("\n".join(s[i:i + 40] for i in range(0, len(s), 40)) + "\n")
    for what, text, tol in [("GXF plain", gxf_text(9, 6, "".join(lines)), 0),
                            ("GXF compressed", gxf_text(9, 6, "".join(clines), "#GTYPE\n2\n"), 0),
                            ("GXF compressed with transform", gxf_text(9, 6, "".join(clines), "#GTYPE\n2\n#TRANSFORM\n0.01 -20\n"), 1)]:
        path = os.path.join(tmp, "g.gxf")
        with open(path, "w") as f:
            f.write(text)
        arr, nodata, gt, ny = gdal_expected(path)
        want = np.where(np.isclose(arr, np.float32(nodata)) | (arr == np.float32(nodata)), BLANK, arr) if nodata is not None else arr
        want = np.where(mask, BLANK, want)
        status, got, head = converted(exe, path, os.path.join(tmp, "g.grd"))
        if tol:
            ok = status == 0 and got.shape == want.shape and np.array_equal(got == BLANK, want == BLANK)
            valid = want != BLANK
            # The reader keeps 1 / scale in single precision and adds the
            # offset in single precision: allow two units in the last place
            # of the larger term.
            term = np.maximum(np.abs(want[valid]), np.float32(20.0))
            ok = ok and np.all(np.abs(got[valid] - want[valid]) <= 2 * np.spacing(term))
            chk.check(ok, f"{what}: values differ")
        else:
            check_common(chk, what, status, got, head, want)
        if status == 0:
            chk.check(head["x0"] == 10.0 and head["y0"] == 20.0 and head["dx"] == 2.0 and head["dy"] == 3.0,
                      f"{what}: geometry {head}")


def geosoft_file(path, values_stored, sense, line_len, nlines, es=4, base=0.0, mult=1.0):
    h = bytearray(512)
    struct.pack_into("<5i", h, 0, es, 2 if es == 4 else 1, line_len, nlines, sense)
    struct.pack_into("<8d", h, 20, 1.5, 2.5, -7.0, 4.0, 0.0, base, mult, 0.0)
    struct.pack_into("<2f", h, 160, -1e32, -1e32)
    with open(path, "wb") as f:
        f.write(h)
        f.write(values_stored.astype("<f4" if es == 4 else "<i2").tobytes())


def geosoft_cases(exe, chk, tmp, rng):
    a, mask = test_values(rng, 5, 8)
    a[mask] = BLANK
    up = a[::-1]
    for what, stored, sense, ll, nl in [
        ("bottom row first", up, 1, 8, 5),
        ("top row first", a, -2, 8, 5),
        ("columns reversed, top first", a[:, ::-1], 3, 8, 5),
        ("stored by columns, bottom first", up.T, -1, 5, 8),
        ("stored by columns, top first", a.T, 2, 5, 8),
    ]:
        path = os.path.join(tmp, "s.grd")
        geosoft_file(path, np.ascontiguousarray(stored), sense, ll, nl)
        status, got, head = converted(exe, path, os.path.join(tmp, "s_out.grd"))
        check_common(chk, f"Geosoft {what}", status, got, head, a)
    ints = rng.integers(-3000, 3000, size=(5, 8)).astype(np.int16)
    ints[mask] = -32767
    path = os.path.join(tmp, "i.grd")
    geosoft_file(path, ints[::-1], 1, 8, 5, es=2, base=100.0, mult=4.0)
    want = np.where(mask, BLANK, ints.astype(np.float32) / np.float32(4.0) + np.float32(100.0))
    status, got, head = converted(exe, path, os.path.join(tmp, "i_out.grd"))
    check_common(chk, "Geosoft 16-bit with base and multiplier", status, got, head, want)


def binary_cases(exe, chk, tmp, rng):
    a, _ = test_values(rng, 4, 6, holes=False)
    ny, nx = a.shape
    # Format 8: big-endian, top row first.
    b = bytearray(512)
    b[0:5] = b"$$BGD"
    struct.pack_into(">4f", b, 88, 0.0, 60.0, 0.0, 40.0)
    struct.pack_into(">2i", b, 112, ny, nx)
    struct.pack_into(">2f", b, 120, 10.0, 10.0)
    struct.pack_into(">f", b, 232, -99999.0)
    path = os.path.join(tmp, "b.bgd")
    with open(path, "wb") as f:
        f.write(bytes(b) + a.astype(">f4").tobytes())
    status, got, head = converted(exe, path, os.path.join(tmp, "b.grd"))
    check_common(chk, "$$BGD grid", status, got, head, a)
    # Format 10: 4096-byte header, columns stored bottom row first.
    b = bytearray(4096)
    struct.pack_into("<6f", b, 0, 25.0, float(nx), float(ny), 1000.0, 2000.0, 0.0)
    path = os.path.join(tmp, "h.g10")
    with open(path, "wb") as f:
        f.write(bytes(b) + np.ascontiguousarray(a[::-1].T).astype("<f4").tobytes())
    status, got, head = converted(exe, path, os.path.join(tmp, "h.grd"))
    check_common(chk, "4096-byte header grid", status, got, head, a)
    # Format 11: "TOOL", top row first; its null value is not a blank for 4-byte values.
    b = bytearray(240)
    b[0:4] = b"TOOL"
    struct.pack_into("<f", b, 180, -9999.0)
    struct.pack_into("<f", b, 188, float(ny))
    struct.pack_into("<f", b, 196, float(nx))
    struct.pack_into("<4f", b, 204, 100.0, 0.0, 50.0, 0.0)
    struct.pack_into("<f", b, 220, 2.5)
    struct.pack_into("<f", b, 228, 5.0)
    path = os.path.join(tmp, "t.g11")
    with open(path, "wb") as f:
        f.write(bytes(b) + a.astype("<f4").tobytes())
    status, got, head = converted(exe, path, os.path.join(tmp, "t.grd"))
    check_common(chk, "TOOL grid", status, got, head, a)


def chargrid_cases(exe, chk, tmp, rng):
    ny, nx = 5, 50  # rows of 50 values take two lines of 41
    levels = rng.integers(0, 4000, size=(ny, nx))
    levels[2, 10:20] = -1
    zlo, zhi = np.float32(-20.0), np.float32(380.0)

    def at(line, col, text):
        line = line.ljust(col - 1 + len(text))
        return line[:col - 1] + text + line[col - 1 + len(text):]

    l1 = at(at(at("$$GRID$$", 9, f"{nx:4d}"), 13, f"{ny:4d}"), 29, "   1")
    l2 = at(at(at(at(at(at("", 15, "   2"), 19, "   0"), 41, "0"), 51, f"{(ny - 1) * 5}"), 71, f"{(nx - 1) * 5}"), 81, "0")
    l3 = at(at(at(at("", 1, "5"), 11, "5"), 41, "-20"), 51, "380")
    out = [l1, l2, l3]
    for r in range(ny):
        toks = ["zz" if v < 0 else chr(58 + v // 64) + chr(58 + v % 64) for v in levels[r]]
        for s in range(0, nx, 41):
            out.append(f"{r + 1:3d}." + "".join(toks[s:s + 41]))
    path = os.path.join(tmp, "c.grd")
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(out) + "\r\n")
    n = levels.astype(np.float32)
    want = np.where(levels < 0, BLANK, (zhi - zlo) * n / np.float32(4000.0) + zlo).astype(np.float32)
    status, got, head = converted(exe, path, os.path.join(tmp, "c_out.grd"))
    check_common(chk, "CHARGRID", status, got, head, want)


def main():
    args = parse_args()
    exe = tool(args.build, "contourtool")
    chk = Checker()
    rng = np.random.default_rng(1802)
    with tempdir() as tmp:
        path, full, gt = esri_cases(exe, chk, tmp, rng)
        window_cases(exe, chk, tmp, path, full, gt)
        ermapper_cases(exe, chk, tmp, rng)
        gxf_cases(exe, chk, tmp, rng)
        geosoft_cases(exe, chk, tmp, rng)
        binary_cases(exe, chk, tmp, rng)
        chargrid_cases(exe, chk, tmp, rng)
    chk.finish()


if __name__ == "__main__":
    main()
