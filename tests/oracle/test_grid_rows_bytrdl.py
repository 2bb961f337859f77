"""BYTRDL against GDAL: byte images written by GDAL in every layout that it
creates (PCIDSK with PIXEL, BAND and FILE interleaving, ESRI BIL, ENVI BIP)
are read row by row through tests/tools/rowtool and compared with
ReadAsArray of the same file."""
import os
import sys

import numpy as np
from osgeo import gdal

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402

gdal.UseExceptions()


def read_rows(rowtool, path, fmt, bands, start, element, ncols, nrows, ix, iy, iz):
    out = run([rowtool, "bytrdl", path, str(fmt), str(bands), str(start), str(element), str(ncols), str(nrows),
               str(ix), str(iy), str(iz)]).stdout.splitlines()
    rows = []
    for k in range(nrows):
        head = out[4 * k].split()
        ierr = int(head[3])
        arrays = [np.array([int(v) for v in out[4 * k + j].split()]) for j in (1, 2, 3)]
        rows.append((ierr, arrays))
    return rows


def pcidsk_data_start(path):
    # File header: the first block of image data (1-based) at byte 304, 16 characters.
    with open(path, "rb") as f:
        head = f.read(512)
    return (int(head[304:320].decode().strip()) - 1) * 512


def main():
    args = parse_args()
    rowtool = tool(args.build, "rowtool")
    chk = Checker()
    rng = np.random.default_rng(7)
    with tempdir() as tmp:
        for ncols, nrows in ((37, 5), (100, 4), (200, 3)):
            data = rng.integers(0, 256, size=(3, nrows, ncols), dtype=np.uint8)
            data[0, 0, 0] = 255
            data[1, 0, 1] = 128
            mem = gdal.GetDriverByName("MEM").Create("", ncols, nrows, 3, gdal.GDT_Byte)
            for b in range(3):
                mem.GetRasterBand(b + 1).WriteArray(data[b])

            made = []  # (what, file to read, format, bands, start, element, GDAL file)
            for il, element in (("PIXEL", 0), ("BAND", 2), ("FILE", 3)):
                path = os.path.join(tmp, f"p{ncols}_{il}.pix")
                gdal.GetDriverByName("PCIDSK").CreateCopy(path, mem, options=[f"INTERLEAVING={il}"])
                if il == "FILE":
                    # Each channel in a file of its own beside the .pix file.
                    for b in range(1, 4):
                        ext = os.path.join(tmp, f"p{ncols}_{il}.{b:03d}")
                        made.append((f"PCIDSK FILE channel {b}", ext, 4, 1, 0, 3, path, b))
                else:
                    made.append((f"PCIDSK {il}", path, 4, 3, pcidsk_data_start(path), element, path, 0))
            bil = os.path.join(tmp, f"e{ncols}.bil")
            gdal.GetDriverByName("EHdr").CreateCopy(bil, mem)
            made.append(("ESRI BIL", bil, 5, 3, 0, 8, bil, 0))
            bip = os.path.join(tmp, f"v{ncols}.bip")
            gdal.GetDriverByName("ENVI").CreateCopy(bip, mem, options=["INTERLEAVE=BIP"])
            made.append(("ENVI BIP", bip, 6, 3, 0, 8, bip, 0))

            for what, path, fmt, bands, start, element, gpath, channel in made:
                ref = gdal.Open(gpath).ReadAsArray()
                ok = os.path.exists(path)
                chk.check(ok, f"{what}: {path} not written by GDAL")
                if not ok:
                    continue
                if channel:
                    rows = read_rows(rowtool, path, fmt, bands, start, element, ncols, nrows, 1, 2, 3)
                    for r, (ierr, (x, y, z)) in enumerate(rows):
                        chk.check(ierr == 0 and np.array_equal(x, ref[channel - 1, r]),
                                  f"{what} {ncols}x{nrows} row {r + 1}: status {ierr} or values differ")
                        chk.check(np.all(y == -1) and np.all(z == -1), f"{what}: second arrays touched")
                    continue
                for ix, iy, iz in ((1, 2, 3), (3, 1, 2), (2, 2, 0)):
                    rows = read_rows(rowtool, path, fmt, bands, start, element, ncols, nrows, ix, iy, iz)
                    for r, (ierr, arrays) in enumerate(rows):
                        chk.check(ierr == 0, f"{what} {ncols}x{nrows} row {r + 1}: status {ierr}")
                        for band, got in zip((ix, iy, iz), arrays):
                            want = ref[band - 1, r] if band else np.full(ncols, -1)
                            chk.check(np.array_equal(got, want),
                                      f"{what} {ncols}x{nrows} row {r + 1} band {band}: values differ")
    chk.finish()


if __name__ == "__main__":
    main()
