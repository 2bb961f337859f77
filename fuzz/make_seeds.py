#!/usr/bin/python3
"""Writes the fuzzers' seed corpora under fuzz/corpus/<target>/.

Seeds are small, valid examples of each input family, built here or taken
from the samples and test fixtures; the fuzzers mutate them from there.
Run from anywhere: python3 fuzz/make_seeds.py
"""
import shutil
import struct
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"


def target(name):
    d = CORPUS / name
    if d.exists():
        shutil.rmtree(d)
    d.mkdir(parents=True)
    return d


def geosoft_header(nc, nr, order=1):
    h = bytearray(512)
    struct.pack_into("<5i", h, 0, 4, 2, nc, nr, order)
    struct.pack_into("<5d", h, 20, 10.0, 10.0, 100.0, 200.0, 0.0)
    struct.pack_into("<2d", h, 60, 0.0, 1.0)
    h[188:512] = b" " * 324
    return bytes(h)


def geosoft(nc=4, nr=3, order=1):
    h = geosoft_header(nc, nr, order)
    vals = struct.pack(f"<{nc * nr}f", *[float(k) for k in range(nc * nr)])
    return bytes(h) + vals


GRIDS = {
    # name index (see grid_headers_fuzz.cpp), contents, side file
    0: (geosoft(), b""),
    1: (b"DatasetHeader Begin\n Version = \"6.0\"\n ByteOrder = LSBFirst\n"
        b" RasterInfo Begin\n  CellType = IEEE4ByteReal\n  NrOfLines = 3\n  NrOfCellsPerLine = 4\n"
        b"  NullCellValue = -99\n  CellInfo Begin\n   Xdimension = 10\n   Ydimension = 10\n  CellInfo End\n"
        b"  RegistrationCoord Begin\n   Eastings = 100\n   Northings = 230\n  RegistrationCoord End\n"
        b" RasterInfo End\nDatasetHeader End\n", struct.pack("<12f", *range(12))),
    2: (b"#TITLE\nseed\n#POINTS\n4\n#ROWS\n3\n#PTSEPARATION\n10\n#RWSEPARATION\n10\n#XORIGIN\n100\n"
        b"#YORIGIN\n200\n#DUMMY\n-99\n#GRID\n1 2 3 4\n5 6 7 8\n9 10 11 12\n", b""),
    4: (bytes(12), b"NROWS 3\nNCOLS 4\nNBANDS 1\nNBITS 8\nULXMAP 100\nULYMAP 220\nXDIM 10\nYDIM 10\n"),
    7: (b"ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value -99\n"
        b"1 2 3 4\n5 6 7 8\n9 10 11 12\n", b""),
    10: (struct.pack("<12f", *range(12)),
         b"ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\nnodata_value -99\nbyteorder LSBFIRST\n"),
    13: (b"$$GRID$$   4   3           1\n" + b" " * 14 + b"3   0" + b" " * 21 + b"0         30" + b" " * 19
         + b"30        0\n10        10                  0         0         11\n", b""),
}


# Headers of 2^31 - 1 columns over a few bytes: the name index of
# grid_headers_fuzz.cpp, that of app_isoline_fuzz.cpp, the contents.
HUGE = {
    "huge_gxf": (2, 1, b"#POINTS\n2147483647\n#ROWS\n2\n#GRID\n1 2 3\n"),
    "huge_gxf_compressed": (2, 1, b"#GTYPE\n3\n#POINTS\n2147483647\n#ROWS\n2\n#GRID\n\"\"\"~~~&&&\n"),
    "huge_asc": (7, 4, b"ncols 2147483647\nnrows 2\ncellsize 1\n1 2 3\n"),
    "huge_grd": (0, 0, geosoft_header(2147483647, 2) + bytes(46)),
}


def grid_seeds():
    d = target("grid_headers_fuzz")
    for name, (index, _, main) in HUGE.items():
        (d / name).write_bytes(bytes([index, 0]) + main)
    for k, (main, side) in GRIDS.items():
        (d / f"seed{k:02d}").write_bytes(bytes([k, 0]) + main + (b"@@SIDE@@" + side if side else b""))
    # The netCDF and binary-header fixtures of the grid tests.
    for p in sorted((ROOT / "tests" / "data" / "grids_text").glob("*.nc"))[:6]:
        (d / p.name).write_bytes(bytes([11, 0]) + p.read_bytes())
    for p in sorted((ROOT / "tests" / "data" / "grids_binary").glob("*.g*")):
        if p.suffix != ".py":
            (d / p.name).write_bytes(bytes([0, 0]) + p.read_bytes())
    (d / "edges.bgd").write_bytes(bytes([6, 0]) + (ROOT / "tests/data/grids_binary/edges.bgd").read_bytes())


def decoder_seeds():
    d = target("decoders_fuzz")
    for k, s in enumerate([b"1,2.5e3 -4", b"  -12  +7 0.5D-3", b"1.0E28 3", b"7 8 9 10 11 12", b"abc 1",
                           b"   3.25   ", b"1.5,,2"]):
        (d / f"seed{k}").write_bytes(s)


def obs_seeds():
    d = target("obsfile_fuzz")
    for p in sorted((ROOT / "samples" / "survey").glob("*.*")):
        if p.suffix in (".obs", ".pre"):
            text = p.read_bytes().splitlines(keepends=True)[:40]
            (d / p.name).write_bytes(bytes([0]) + b"".join(text))


def minc_seeds():
    d = target("minc_points_fuzz")
    pts = []
    for k in range(30):
        x, y = (k * 7) % 19, (k * 11) % 17
        pts += [float(x), float(y), 1.0 + 0.1 * x - 0.05 * y]
    # The first byte picks the edition (bit 0), an offset of the frame and
    # the points (bits 1-3) and the axes it moves (bits 4-5); see
    # minc_points_fuzz.cpp.
    body = struct.pack(f"<{len(pts)}f", *pts)
    for k, name in enumerate(("points", "points_earlier")):
        (d / name).write_bytes(bytes([k]) + body)
    # Far frames: 1E8 on both axes, -1E8 on x alone, 7E6 and 1E7 on y alone,
    # 1E12 with y moved down. Each also has points on the first column and
    # row of the padded grid, two cells before the frame's origin.
    edge = {0: [-2.0, 5.0, 1.0, 5.0, -2.0, 1.5], 1: [-9.0, 0.0, 1.0, 0.0, -9.0, 1.5]}
    for name, edition, offset, axes in (("far_1e8", 0, 1, 0), ("far_1e8_earlier", 1, 1, 0),
                                        ("far_x_minus_1e8", 0, 2, 1), ("far_y_7e6", 0, 3, 2),
                                        ("far_y_1e7_earlier", 1, 4, 2), ("far_1e12", 0, 7, 3)):
        far = body + struct.pack("<6f", *edge[edition])
        (d / name).write_bytes(bytes([edition | offset << 1 | axes << 4]) + far)


def text_seeds(name, files, prefix=b""):
    d = target(name)
    for p in files:
        text = p.read_bytes().splitlines(keepends=True)[:60]
        (d / p.name).write_bytes(prefix + b"".join(text))


def main():
    grid_seeds()
    decoder_seeds()
    obs_seeds()
    minc_seeds()
    mesh_seeds()
    ipm_ipd_seeds()
    polymask_seeds()
    isoline_seeds()
    obsadjust_seeds()
    dizazo_seeds()


def head(path, lines):
    return b"".join(path.read_bytes().splitlines(keepends=True)[:lines])


def mesh_seeds():
    d = target("mesh_fuzz")
    m = ROOT / "samples" / "mesh"
    msh, topo = (m / "hill.msh").read_bytes(), head(m / "hill.topo", 20)
    small_model = b"3 2\n1 2 3\n4 5 6\n"
    # Selector: bits 2.. choose mesh (+ model), topography (+ mesh) or model;
    # bits 0..1 the program's settings.
    for k in range(3):
        (d / f"mesh{k}").write_bytes(bytes([k]) + msh + b"@@SIDE@@" + small_model)
        (d / f"topo{k}").write_bytes(bytes([4 + k]) + topo + b"@@SIDE@@" + msh)
    (d / "model").write_bytes(bytes([8]) + head(m / "hill.con", 4))
    (d / "model_commas").write_bytes(bytes([8]) + b"3,2\n1,2,3,4,5\n6\n")


def polymask_seeds():
    d = target("app_polymask_fuzz")
    pm = ROOT / "samples" / "polymask"
    data = head(pm / "points.dat", 40)
    for name in ("inside.inp", "outside.inp"):
        params = (pm / name).read_bytes().replace(b"points.dat", b"data.dat").replace(b"area.pol", b"poly.pol")
        (d / name).write_bytes(params + b"@@SIDE@@" + (pm / "area.pol").read_bytes() + b"@@SIDE@@" + data)
    planar = b"0\n4\n500000 7000000\n510000 7000000\n510000 7010000\n500000 7010000\n"
    (d / "planar").write_bytes(b"data.dat\n1,1,1,2,3\n0\npoly.pol\n1\n@@SIDE@@" + planar + b"@@SIDE@@"
                               + b"a 505000 7005000 1\nb 520000 7005000 2\n")


def isoline_seeds():
    d = target("app_isoline_fuzz")
    (d / "levels").write_bytes(b"\x01" + (ROOT / "samples" / "isoline" / "levels.txt").read_bytes())
    (d / "few").write_bytes(b"\x01" + b"3\n1\n4\n9\n")
    vals = [float((i - 6) ** 2 + (j - 5) ** 2) if (i, j) != (3, 3) else -1.0e32 for j in range(11) for i in range(13)]
    (d / "grid").write_bytes(b"\x00" + struct.pack(f"<{len(vals)}f", *vals))
    # Whole grid files (selector 2; the second byte picks the name, see
    # app_isoline_fuzz.cpp), and headers that claim 2^31 - 1 columns.
    for name, (k, index) in {"file_grd": (0, 0), "file_gxf": (2, 1), "file_ers": (1, 2), "file_asc": (7, 4),
                             "file_chargrid": (13, 0)}.items():
        main, side = GRIDS[k]
        (d / name).write_bytes(bytes([2, index]) + main + (b"@@SIDE@@" + side if side else b""))
    for name, (_, index, main) in HUGE.items():
        (d / name).write_bytes(bytes([2, index]) + main)


def obsadjust_seeds():
    d = target("app_obsadjust_fuzz")
    oa = ROOT / "samples" / "obsadjust"
    local, reg, mag = head(oa / "local.obs", 30), head(oa / "regional_grav.obs", 30), head(oa / "mag.obs", 30)
    (d / "grav").write_bytes(bytes([1]) + local + b"@@SIDE@@" + reg)
    (d / "grav_plus").write_bytes(bytes([3]) + local + b"@@SIDE@@" + reg)
    (d / "mag_const").write_bytes(bytes([6]) + mag)


def dizazo_seeds():
    d = target("app_dizazo_fuzz")
    dump = head(ROOT / "samples" / "dizazo" / "survey.dmp", 120)
    for k in range(4):
        (d / f"dump{k}").write_bytes(bytes([k]) + dump)


def ipm_ipd_seeds():
    d = target("ipm_ipd_fuzz")
    ipm = head(ROOT / "samples" / "ipm" / "line1.ipm", 30)
    for k in (1, 3, 5):
        (d / f"ipm{k}").write_bytes(bytes([k]) + ipm)
    ipd = (b"  c1 c2 p1 p2 header line\r\n"
           b"0 25 50 75 37.5 1 100 2 5 0.5 9999 0.1\n"
           b"0 25 75 100 50 2 95 1.5 9999 0.5 0.4 9999\n")
    (d / "ipd0").write_bytes(bytes([0]) + ipd)
    (d / "ipd2").write_bytes(bytes([2]) + ipd)


if __name__ == "__main__":
    main()
