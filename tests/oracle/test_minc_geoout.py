"""Grids written by GEOOUT and rewritten by GEOVALID, GEOTRIM and GEOFLIP,
read back independently with NumPy and with GDAL (raw VRT)."""
import json
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402

BLANK = np.float32(-1.0e32)
E32 = np.float32(2.7182817)


def header_fields(path):
    with open(path, "rb") as f:
        h = f.read(512)
    es, kind, nc, nr, code = struct.unpack_from("<5i", h, 0)
    dx, dy, x0, y0, rot, base, mult = struct.unpack_from("<7d", h, 20)
    zmin, zmax = struct.unpack_from("<2f", h, 160)
    return dict(es=es, kind=kind, nc=nc, nr=nr, code=code, dx=dx, dy=dy, x0=x0, y0=y0, rot=rot,
                base=base, mult=mult, zmin=np.float32(zmin), zmax=np.float32(zmax))


def make_grid(path, stored, code, dx=1.0, dy=1.0, x0=0.0, y0=0.0, rot=0.0):
    """A grid file written here with struct, stored rows in file order."""
    nr, nc = stored.shape
    h = struct.pack("<5i7d48s16s5i4fdi324s", 4, 2, nc, nr, code, dx, dy, x0, y0, rot, 0.0, 1.0,
                    b" " * 48, b" " * 16, 0, 0, 0, 0, 0, 0.0, 0.0, -1e32, -1e32, -1e32, 0, b" " * 324)
    assert len(h) == 512
    with open(path, "wb") as f:
        f.write(h)
        f.write(stored.astype("<f4").tobytes())


def top_first_numpy(path):
    """The grid as a top-first array, read with NumPy."""
    h = header_fields(path)
    a = np.fromfile(path, dtype="<f4", offset=512).reshape(h["nr"], h["nc"])
    return a[::-1] if h["code"] == 1 else a


def top_first_gdal(path, workdir, tag):
    """The grid as a top-first array, read by GDAL through a raw VRT; also
    the minimum and maximum from gdalinfo -stats."""
    from osgeo import gdal
    h = header_fields(path)
    nc, nr = h["nc"], h["nr"]
    vrt = os.path.join(workdir, tag + ".vrt")
    oc.raw_vrt(vrt, path, nc, nr, 1 if h["code"] == 1 else -2)
    ds = gdal.Open(vrt)
    arr = ds.GetRasterBand(1).ReadAsArray()
    ds = None
    info = json.loads(oc.run(["gdalinfo", "-stats", "-json", vrt]).stdout)
    # The statistics metadata carry 14 significant digits, enough to give
    # back the single-precision value exactly.
    meta = info["bands"][0].get("metadata", {}).get("", {})
    lo, hi = meta.get("STATISTICS_MINIMUM"), meta.get("STATISTICS_MAXIMUM")
    return arr, None if lo is None else float(lo), None if hi is None else float(hi)


def back_transform(v, iglog):
    with np.errstate(over="ignore"):  # null nodes are transformed too, then blanked
        return _back_transform(v, iglog)


def _back_transform(v, iglog):
    v64 = v.astype(np.float64)
    e = np.float64(E32)
    if iglog == 2:
        return np.power(e, v64).astype(np.float32)
    if iglog == 3:
        out = v.copy()
        hi = v > np.float32(1.0)
        lo = v < np.float32(-1.0)
        out[hi] = np.power(e, (v[hi] - np.float32(1.0)).astype(np.float64)).astype(np.float32)
        out[lo] = -np.power(e, (np.float32(-1.0) - v[lo]).astype(np.float64)).astype(np.float32)
        return out
    return v.copy()


def ulp_close(a, b):
    """Equal, or one unit in the last place apart (pow of different libraries)."""
    ai = a.view(np.int32).astype(np.int64)
    bi = b.view(np.int32).astype(np.int64)
    return bool(np.all(np.abs(ai - bi) <= 1))


def main():
    args = oc.parse_args()
    gt = oc.tool(args.build, "gridtool")
    chk = oc.Checker()
    rng = np.random.default_rng(20261212)
    with oc.tempdir() as tmp:
        # ---- GEOOUT ----
        cases = [
            ("plain", 7, 5, 0, rng.uniform(-50, 50, (5, 7))),
            ("big", 9, 4, 0, rng.uniform(2e7, 9e7, (4, 9))),
            ("exp", 6, 6, 2, rng.uniform(-3, 3, (6, 6))),
            ("slog", 8, 3, 3, rng.uniform(-4, 4, (3, 8))),
        ]
        for name, nc, nr, iglog, vals in cases:
            bottom = vals.astype(np.float32)  # row 0 is the bottom row
            dval = np.float32(-99999.0)
            bottom[rng.random(bottom.shape) < 0.2] = dval
            src = os.path.join(tmp, name + ".bin")
            bottom.astype("<f4").tofile(src)
            want_bottom = back_transform(bottom, iglog)
            want_bottom[bottom == dval] = BLANK
            want_top = want_bottom[::-1]
            data = want_top[want_top != BLANK]
            for idir in (1, 2):
                for source in ("0", "spool"):
                    out = os.path.join(tmp, f"{name}_{idir}_{source}.grd")
                    r = oc.run([gt, "write", out, str(nc), str(nr), src, "--igrid", source, "--idir", str(idir),
                                "--iglog", str(iglog), "--dval", "-99999", "--xo", "100.5", "--yo", "-20.25",
                                "--dx", "2.5", "--dy", "0.5"])
                    status, lo, hi = r.stdout.split()
                    tag = f"{name} idir={idir} source={source}"
                    chk.check(status == "0", f"{tag}: status {status}")
                    h = header_fields(out)
                    chk.check(h["code"] == (1 if idir == 1 else -2), f"{tag}: row code {h['code']}")
                    chk.check((h["es"], h["kind"], h["nc"], h["nr"]) == (4, 2, nc, nr), f"{tag}: counts")
                    chk.check((h["x0"], h["y0"], h["dx"], h["dy"]) == (100.5, -20.25, 2.5, 0.5), f"{tag}: geometry")
                    chk.check(os.path.getsize(out) == 512 + 4 * nc * nr, f"{tag}: file size")
                    got = top_first_numpy(out)
                    chk.check(ulp_close(got, want_top), f"{tag}: values (NumPy)")
                    chk.check(h["zmin"] == data.min() and h["zmax"] == data.max() if iglog == 0 else
                              ulp_close(np.array([h["zmin"], h["zmax"]]), np.array([data.min(), data.max()])),
                              f"{tag}: range at 160/164 {h['zmin']} {h['zmax']} vs {data.min()} {data.max()}")
                    chk.check(np.float32(lo) == h["zmin"] and np.float32(hi) == h["zmax"], f"{tag}: returned range")
                    garr, gmin, gmax = top_first_gdal(out, tmp, f"{name}_{idir}_{source}")
                    chk.check(np.array_equal(garr, got), f"{tag}: values (GDAL)")
                    chk.check(gmin is not None and np.float32(gmin) == h["zmin"] and np.float32(gmax) == h["zmax"],
                              f"{tag}: gdalinfo -stats {gmin} {gmax} vs {h['zmin']} {h['zmax']}")

        # All nodes null: unknown range stored as -1.0E32 twice.
        src = os.path.join(tmp, "null.bin")
        np.full((2, 3), -99999.0, dtype="<f4").tofile(src)
        out = os.path.join(tmp, "null.grd")
        r = oc.run([gt, "write", out, "3", "2", src])
        h = header_fields(out)
        chk.check(h["zmin"] == BLANK and h["zmax"] == BLANK, "all-null grid: -1.0E32 at 160 and 164")
        chk.check(np.all(top_first_numpy(out) == BLANK), "all-null grid: every node blank")

        # ---- GEOLIMITS and GEOTRIM against NumPy's bounding box ----
        for code in (1, -2):
            for trial in range(3):
                nr, nc = 9, 11
                stored = np.full((nr, nc), BLANK, dtype=np.float32)
                r0, c0 = rng.integers(0, nr - 3), rng.integers(0, nc - 4)
                stored[r0:r0 + 3, c0:c0 + 4] = rng.uniform(-5, 5, (3, 4)).astype(np.float32)
                stored[r0 + 1, c0 + 1] = BLANK
                stored[r0, c0] = np.float32(-1.0e33)  # blank below -1.0E32 too
                inp = os.path.join(tmp, f"trim_in_{code}_{trial}.grd")
                make_grid(inp, stored, code, dx=10.0, dy=5.0, x0=1000.0, y0=2000.0, rot=12.0)
                mask = stored > BLANK
                rows = np.where(mask.any(axis=1))[0]
                cols = np.where(mask.any(axis=0))[0]
                want = (cols[0] + 1, cols[-1] + 1, rows[0] + 1, rows[-1] + 1)
                ixs, ixe, iys, iye, st = map(int, oc.run([gt, "limits", inp]).stdout.split())
                tag = f"trim code={code} trial={trial}"
                chk.check((ixs, ixe, iys, iye) == want and st == 0, f"{tag}: window {(ixs, ixe, iys, iye, st)} vs {want}")
                outp = os.path.join(tmp, f"trim_out_{code}_{trial}.grd")
                chk.check(oc.run([gt, "trim", inp, outp]).stdout.split() == ["0"], f"{tag}: status")
                h = header_fields(outp)
                got = np.fromfile(outp, dtype="<f4", offset=512).reshape(h["nr"], h["nc"])
                chk.check(np.array_equal(got, stored[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]), f"{tag}: values")
                low_row = rows[0] if code == 1 else nr - 1 - rows[-1]  # rows below the window
                chk.check(h["x0"] == 1000.0 + cols[0] * 10.0 and h["y0"] == 2000.0 + low_row * 5.0,
                          f"{tag}: origin {h['x0']} {h['y0']}")
                chk.check(h["code"] == code and h["rot"] == 0.0, f"{tag}: code and rotation")
                data = stored[mask]
                chk.check(h["zmin"] == data.min() and h["zmax"] == data.max(), f"{tag}: range")
        empty = os.path.join(tmp, "empty.grd")
        make_grid(empty, np.full((2, 2), BLANK, dtype=np.float32), 1)
        chk.check(oc.run([gt, "limits", empty]).stdout.split() == ["2", "1", "2", "1", "-1"], "empty grid: limits")
        chk.check(oc.run([gt, "trim", empty, os.path.join(tmp, "no.grd")]).stdout.split() == ["-1"], "empty: trim")
        chk.check(not os.path.exists(os.path.join(tmp, "no.grd")), "empty grid: no trimmed file")

        # ---- GEOFLIP against np.rot90 of the top-first array ----
        a, b, c, d, e, f = 1, 2, 3, 4, 5, 6
        flips = [("example_up", np.array([[a, b, c], [d, e, f]], np.float32), 1),
                 ("example_down", np.array([[d, e, f], [a, b, c]], np.float32), -2)]
        for k in range(2):
            g = rng.uniform(-9, 9, (4 + k, 7 - k)).astype(np.float32)
            g[rng.random(g.shape) < 0.2] = BLANK
            flips.append((f"random_{k}", g, 1 if k == 0 else -2))
        for name, stored, code in flips:
            inp = os.path.join(tmp, f"flip_{name}.grd")
            make_grid(inp, stored, code, dx=10.0, dy=5.0, x0=100.0, y0=500.0)
            outp = os.path.join(tmp, f"flip_{name}_out.grd")
            chk.check(oc.run([gt, "flip", inp, outp]).stdout.split() == ["0"], f"flip {name}: status")
            top = stored[::-1] if code == 1 else stored
            want = np.rot90(top)
            h = header_fields(outp)
            got = np.fromfile(outp, dtype="<f4", offset=512).reshape(h["nr"], h["nc"])
            chk.check(h["code"] == -2 and got.shape == want.shape and np.array_equal(got, want), f"flip {name}: values")
            nr = stored.shape[0]
            chk.check((h["dx"], h["dy"], h["x0"], h["y0"]) == (5.0, 10.0, 500.0 + (nr - 1) * 5.0, 100.0),
                      f"flip {name}: geometry {(h['dx'], h['dy'], h['x0'], h['y0'])}")
            if name.startswith("example"):
                chk.check(got.flatten().tolist() == [f, c, e, b, d, a], f"flip {name}: f c e b d a")
            garr, _, _ = top_first_gdal(outp, tmp, f"flip_{name}")
            chk.check(np.array_equal(garr, want), f"flip {name}: values (GDAL)")

        # ---- GEOVALID: top-first to bottom-first ----
        stored = rng.uniform(-9, 9, (5, 6)).astype(np.float32)
        stored[0, 0] = BLANK
        inp = os.path.join(tmp, "valid.grd")
        make_grid(inp, stored, -2, dx=2.0, dy=3.0, x0=7.0, y0=8.0)
        chk.check(oc.run([gt, "valid", inp]).stdout.split() == ["0"], "valid: status")
        h = header_fields(inp)
        got = np.fromfile(inp, dtype="<f4", offset=512).reshape(5, 6)
        chk.check(h["code"] == 1 and np.array_equal(got, np.flipud(stored)), "valid: rows reversed, code 1")
        data = stored[stored > BLANK]
        chk.check(h["zmin"] == data.min() and h["zmax"] == data.max(), "valid: range")
        garr, _, _ = top_first_gdal(inp, tmp, "valid")
        chk.check(np.array_equal(garr, stored), "valid: values (GDAL)")

    chk.finish()


if __name__ == "__main__":
    main()
