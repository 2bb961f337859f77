"""Grid rotation against gdalwarp, and draping against SciPy.

GEOROT and GEOSOFT_ROT resample a grid through a rotation about a centre, a
scaling and a shift. The same input grid is written as a GeoTIFF whose
geotransform places each node where that mapping puts it in output
coordinates, and gdalwarp -r bilinear (exact transformer, no kernel
widening) resamples it onto the output nodes. The two agree at every node
whose four surrounding input nodes are present and lie inside the grid
(GDAL treats edges and blanks its own way). The ipdgrids edition agrees
there too.

GEODRAPE drapes a grid holding the linear field a + b x + c h (h the height
below the surface) under a profile; the result at each node is the field at
x and z minus the not-a-knot cubic spline of scipy.interpolate.CubicSpline
through the profile, blank where the node lies outside the input (beyond
the extrapolated band).
"""
import os
import struct
import sys

import numpy as np
from osgeo import gdal
from scipy.interpolate import CubicSpline

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import run, run_checks, tempdir, tool  # noqa: E402

F = np.float32
BLANK = F(-1.0e32)


def write_geosoft(path, values, x0=0.0, y0=0.0, dx=1.0, dy=1.0):
    """values: rows x cols, bottom row first; float32 grid, rows stored bottom first."""
    nr, nc = values.shape
    h = bytearray(512)
    struct.pack_into("<5i", h, 0, 4, 2, nc, nr, 1)
    struct.pack_into("<7d", h, 20, dx, dy, x0, y0, 0.0, 0.0, 1.0)
    h[76:140] = b" " * 64
    struct.pack_into("<4f", h, 160, 0.0, 0.0, float(BLANK), float(BLANK))
    struct.pack_into("<d", h, 176, float(BLANK))
    h[188:512] = b" " * 324
    with open(path, "wb") as f:
        f.write(bytes(h) + values.astype("<f4").tobytes())


def read_geosoft(path):
    b = open(path, "rb").read()
    nc, nr, code = struct.unpack_from("<2i", b, 8) + struct.unpack_from("<i", b, 16)
    v = np.frombuffer(b, "<f4", nc * nr, 512).reshape(nr, nc)
    return v if code == 1 else v[::-1]


def rotation_case(rng):
    nci, nri = 23, 17
    g = dict(dxi=2.0, dyi=3.0, xi=-10.0, yi=-20.0, dxo=1.0, dyo=1.0, xo=-40.0, yo=-45.0, nco=90, nro=80,
             rot=25.0, xnew=5.0, ynew=-5.0, xold=3.0, yold=-2.0, xs=1.5, ys=0.75)
    xs = g["xi"] + g["dxi"] * np.arange(nci)
    ys = g["yi"] + g["dyi"] * np.arange(nri)
    X, Y = np.meshgrid(xs, ys)
    z = (50 + 10 * np.sin(X / 7.0) * np.cos(Y / 9.0) + 0.3 * X).astype(F)
    for _ in range(6):
        z[rng.integers(nri), rng.integers(nci)] = BLANK
    return nci, nri, g, z


def geotransform(g, nri):
    """Affine map from GDAL pixel/line corners of the input raster (top row
    first) to output coordinates, for the rotation's inverse mapping."""
    th = float(F(F(g["rot"]) * F(3.1415925)) / F(180.0))
    c, s = np.cos(th), np.sin(th)

    def world(p, l):
        i, j = p - 0.5, (nri - 1) - (l - 0.5)
        a = (g["xi"] + i * g["dxi"] - g["xold"]) * g["xs"]
        b = (g["yi"] + j * g["dyi"] - g["yold"]) * g["ys"]
        return g["xnew"] + a * c + b * s, g["ynew"] - a * s + b * c

    x0, y0 = world(0, 0)
    x1, y1 = world(1, 0)
    x2, y2 = world(0, 1)
    return [x0, x1 - x0, x2 - x0, y0, y1 - y0, y2 - y0], c, s


def gdal_reference(tmp, g, nci, nri, z):
    gt, c, s = geotransform(g, nri)
    src = os.path.join(tmp, "src.tif")
    ds = gdal.GetDriverByName("GTiff").Create(src, nci, nri, 1, gdal.GDT_Float32)
    ds.SetGeoTransform(gt)
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(float(BLANK))
    band.WriteArray(z[::-1])
    ds = None
    dst = os.path.join(tmp, "dst.tif")
    te = [g["xo"] - g["dxo"] / 2, g["yo"] - g["dyo"] / 2, g["xo"] + (g["nco"] - 0.5) * g["dxo"],
          g["yo"] + (g["nro"] - 0.5) * g["dyo"]]
    cmd = ["gdalwarp", "-q", "-overwrite", "-r", "bilinear", "-et", "0", "-wo", "XSCALE=1", "-wo", "YSCALE=1",
           "-srcnodata", str(float(BLANK)), "-dstnodata", str(float(BLANK)), "-ot", "Float32",
           "-te"] + [repr(v) for v in te] + ["-ts", str(g["nco"]), str(g["nro"]), src, dst]
    run(cmd)
    out = gdal.Open(dst).ReadAsArray().astype(F)
    return out[::-1], c, s  # bottom row first


def comparable(g, nci, nri, z, c, s):
    """Nodes whose four surrounding input nodes are present, inside the grid,
    away from cell boundaries by a margin; and nodes at least a cell (plus a
    margin) outside the grid."""
    I, J = np.meshgrid(np.arange(g["nco"]), np.arange(g["nro"]))
    dx = g["xo"] + I * g["dxo"] - g["xnew"]
    dy = g["yo"] + J * g["dyo"] - g["ynew"]
    u = ((dx * c - dy * s) / g["xs"] + g["xold"] - g["xi"]) / g["dxi"]
    v = ((dx * s + dy * c) / g["ys"] + g["yold"] - g["yi"]) / g["dyi"]
    ok = (u > 1e-3) & (u < nci - 1 - 1e-3) & (v > 1e-3) & (v < nri - 1 - 1e-3)
    ok &= (np.abs(u - np.round(u)) > 1e-3) & (np.abs(v - np.round(v)) > 1e-3)
    iu = np.clip(np.floor(u).astype(int), 0, nci - 2)
    iv = np.clip(np.floor(v).astype(int), 0, nri - 2)
    present = z > F(-1.0e30)
    ok &= present[iv, iu] & present[iv, iu + 1] & present[iv + 1, iu] & present[iv + 1, iu + 1]
    outside = (u < -1 - 1e-3) | (u > nci + 1e-3) | (v < -1 - 1e-3) | (v > nri + 1e-3)
    return ok, outside


def check_rotation(build, ck, rng):
    nci, nri, g, z = rotation_case(rng)
    with tempdir() as tmp:
        src = os.path.join(tmp, "in.grd")
        write_geosoft(src, z)
        ref, c, s = gdal_reference(tmp, g, nci, nri, z)
        ok, outside = comparable(g, nci, nri, z, c, s)
        ck.check(ok.sum() > 2000 and outside.sum() > 500, f"comparable nodes {ok.sum()}, outside {outside.sum()}")
        scale = float(np.ptp(z[z > -1e30]))
        for cmd, tol in (("georot", 2e-5), ("geosoft_rot", 2e-6), ("georot_ipd", 2e-5)):
            out = os.path.join(tmp, cmd + ".grd")
            args = [tool(build, "rottool"), cmd, src, out] + [repr(g[k]) for k in (
                "dxi", "dyi", "xi", "yi")] + [str(nci), str(nri)] + [repr(g[k]) for k in (
                    "dxo", "dyo", "xo", "yo")] + [str(g["nco"]), str(g["nro"])] + [repr(g[k]) for k in (
                        "rot", "xnew", "ynew", "xold", "yold", "xs", "ys")] + ["1"]
            r = run(args)
            ck.check(r.stdout.strip() == "status 0", f"{cmd}: {r.stdout.strip()}")
            got = read_geosoft(out)
            diff = np.abs(got[ok].astype(float) - ref[ok].astype(float))
            ck.check(diff.max() <= tol * scale, f"{cmd} against gdalwarp: largest difference {diff.max():.3g}")
            print(f"{cmd}: {ok.sum()} nodes, largest difference {diff.max():.3g} (range {scale:.3g})")
            ck.check(bool(np.all(got[outside] == BLANK)), f"{cmd}: nodes outside the input are blank")


def check_drape(build, ck, rng):
    nci, nri = 31, 21
    dxi, dyi, xi, yi = 2.0, 1.5, 0.0, -30.0  # relative heights -30 .. 0
    a, b, cc = 7.0, 0.25, -0.5
    X, H = np.meshgrid(xi + dxi * np.arange(nci), yi + dyi * np.arange(nri))
    write_geosoft_vals = (a + b * X + cc * H).astype(F)
    px = np.sort(rng.uniform(-5, 65, 9)).astype(F)
    pz = (100 + 8 * np.sin(px / 11.0)).astype(F)
    cs = CubicSpline(px.astype(float), pz.astype(float), bc_type="not-a-knot")
    dxo, dyo, xo, yo, nco, nro = 1.0, 0.5, -8.0, 60.0, 80, 110
    with tempdir() as tmp:
        src = os.path.join(tmp, "in.grd")
        out = os.path.join(tmp, "out.grd")
        write_geosoft(src, write_geosoft_vals)
        prof = "".join(f"{float(x)!r} {float(z)!r}\n" for x, z in zip(px, pz))
        args = [tool(build, "rottool"), "geodrape", src, out] + [repr(v) for v in (dxi, dyi, xi, yi)] + [
            str(nci), str(nri)] + [repr(v) for v in (dxo, dyo, xo, yo)] + [str(nco), str(nro), "1"]
        r = run(args, input_text=prof)
        ck.check(r.stdout.strip() == "status 0", f"geodrape: {r.stdout.strip()}")
        got = read_geosoft(out)
        x = (F(xo) + np.arange(nco, dtype=F) * F(dxo)).astype(F)
        surf = cs(np.clip(x.astype(float), px[0], px[-1])).astype(F)
        zrow = (F(yo) + np.arange(nro, dtype=F) * F(dyo)).astype(F)
        h = zrow[:, None] - surf[None, :]
        u = (x[None, :] - xi) / dxi
        v = (h - yi) / dyi
        inside = (u > -1) & (u < nci) & (v > -1) & (v < nri)
        safe = (np.abs(v - np.round(v)) > 1e-3) & (np.abs(v + 1) > 1e-3) & (np.abs(v - nri) > 1e-3)
        want = a + b * x[None, :].astype(float) + cc * h.astype(float)
        sel = inside & safe
        ck.check(sel.sum() > 3000 and (~inside).sum() > 1000, f"drape: {sel.sum()} values, {(~inside).sum()} blanks")
        err = np.abs(got[sel] - want[sel])
        ck.check(err.max() < 2e-4, f"drape against the SciPy surface: largest difference {err.max():.3g}")
        ck.check(bool(np.all(got[~inside & safe] == BLANK)), "drape: nodes outside the input are blank")


if __name__ == "__main__":
    run_checks(25, [check_rotation, check_drape])
