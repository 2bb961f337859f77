"""Raster scan lines against NumPy and SciPy, through tests/tools/rastertool.

Direct sampling (one and two grids, image style 6, base offsets), the
interpolator on grids with blank holes (a plane is reproduced by every rule
that gives a value; a quadratic by the complete neighbourhood), shaded
relief against a Lambertian computation from the same derivative codes,
and the output forms read back with numpy.fromfile, scipy.io.FortranFile
and numpy.loadtxt."""
import io
import os
import struct
import sys

import numpy as np
from scipy.io import FortranFile

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402
import sampling_ref as ref  # noqa: E402

f32 = np.float32
ZNULL = f32(-1.0e32)


def raster(rt, grid, out, form, **opt):
    args = [rt, grid, out, str(form)] + [f"{k}={v}" for k, v in opt.items()]
    lines = run(args).stdout.splitlines()
    return [dict(zip(ln.split()[0::2], (float(v) for v in ln.split()[1::2]))) for ln in lines]


def lines_of(path, nx):
    return np.fromfile(path, dtype="<f4").reshape(-1, nx)


def holey(rng, z, holes=4):
    z = z.copy()
    ny, nx = z.shape
    for _ in range(holes):
        i, j = rng.integers(0, nx), rng.integers(0, ny)
        z[j:j + rng.integers(1, 3), i:i + rng.integers(1, 3)] = ref.BLANK
    return z


def direct_ref(stored, x0, ytop, dx, dy, xmin, nx_out, y, offset=0.0):
    """Pixel values of one line sampled directly (stored row 1 at the top)."""
    nline = int(np.trunc((f32(ytop) - f32(y)) / f32(dy) + f32(1)))
    imin = int(np.trunc((f32(xmin) - f32(x0)) / f32(dx)))
    out = np.full(nx_out, ZNULL, dtype=np.float32)
    ny, nx = stored.shape
    if not 1 <= nline <= ny:
        return out
    for k in range(nx_out):
        c = imin + k + 1
        if 1 <= c <= nx and stored[nline - 1, c - 1] > f32(-1e30):
            out[k] = stored[nline - 1, c - 1] + f32(offset)
    return out


def check_direct(rt, chk, rng, tmp):
    ny, nx = 9, 13
    x0, y0, dx, dy = 100.0, 200.0, 2.0, 3.0
    z1 = holey(rng, rng.normal(0, 10, (ny, nx)).astype(np.float32))
    z2 = holey(rng, rng.normal(50, 10, (ny, nx)).astype(np.float32), 8)
    g1, g2 = os.path.join(tmp, "d1.grd"), os.path.join(tmp, "d2.grd")
    ref.write_grid(g1, z1, x0, y0, dx, dy, -2)
    ref.write_grid(g2, z2, x0, y0, dx, dy, -2)
    s1, s2 = z1[::-1], z2[::-1]  # stored order: top row first
    ytop = y0 + (ny - 1) * dy
    out = os.path.join(tmp, "d.bin")
    # Pixels from 3 cells west of the grid to beyond its east edge; lines
    # from above the top row to below the bottom one, between rows.
    geo = dict(nx=nx + 6, xmin=x0 - 3 * dx + 0.5, dx=dx, ny=ny + 3, ymax=ytop + 1.2, dy=dy)
    cases = [
        ("one grid", g1, dict(offset1=5.5), lambda y: direct_ref(s1, x0, ytop, dx, dy, geo["xmin"], geo["nx"], y, 5.5)),
        ("two grids: first with data wins", g1, dict(grid2=g2),
         lambda y: np.where(direct_ref(s1, x0, ytop, dx, dy, geo["xmin"], geo["nx"], y) != ZNULL,
                            direct_ref(s1, x0, ytop, dx, dy, geo["xmin"], geo["nx"], y),
                            direct_ref(s2, x0, ytop, dx, dy, geo["xmin"], geo["nx"], y))),
        ("style 6: the second grid's blanks empty the pixel", g1, dict(grid2=g2, style=6, first=1),
         lambda y: np.where(direct_ref(s2, x0, ytop, dx, dy, geo["xmin"], geo["nx"], y) != ZNULL,
                            direct_ref(s1, x0, ytop, dx, dy, geo["xmin"], geo["nx"], y), ZNULL)),
    ]
    for what, grid, opt, want in cases:
        info = raster(rt, grid, out, 2, **geo, **opt)
        got = lines_of(out, geo["nx"])
        for j, line in enumerate(info):
            w = want(f32(line["Y"]))
            chk.check(np.array_equal(got[j], w), f"direct, {what}: line {j + 1} differs")
            chk.check(line["NUMVALID"] == np.count_nonzero(w != ZNULL) and line["IMAGE_ERR"] == 0,
                      f"direct, {what}: line {j + 1} count {line['NUMVALID']} status {line['IMAGE_ERR']}")
    # Lines outside the view are blank.
    info = raster(rt, g1, out, 2, **geo, view=f"{y0 + 2 * dy},{y0 + 5 * dy}")
    got = lines_of(out, geo["nx"])
    for j, line in enumerate(info):
        if not (y0 + 2 * dy <= line["Y"] <= y0 + 5 * dy):
            chk.check(np.all(got[j] == ZNULL), f"direct, view: line {j + 1} not blank")


def interp_positions(rt_geo, x0, ytop, dx, dy, nx, ny, y):
    """(JJ, j per pixel, pixel x) as the interpolator places them."""
    jj = int(np.trunc((f32(ytop) + f32(dy) / f32(2) - f32(y)) / f32(dy) + f32(1e-4))) + 1
    xs = f32(rt_geo["xmin"]) + np.arange(rt_geo["nx"], dtype=np.float32) * f32(rt_geo["dx"])
    j = np.trunc((xs - f32(x0) + f32(dx) / f32(2)) / f32(dx) - f32(1e-4)).astype(int) + 1
    return jj, np.clip(j, 1, nx), xs


def check_interp(rt, chk, rng, tmp):
    ny, nx = 10, 14
    x0, y0, dx, dy = -40.0, 300.0, 2.5, 2.0
    ytop = y0 + (ny - 1) * dy
    yy, xx = np.mgrid[0:ny, 0:nx]
    X, Y = x0 + xx * dx, y0 + yy * dy
    out = os.path.join(tmp, "i.bin")
    geo = dict(nx=60, xmin=x0 - 1.2, dx=0.61, ny=50, ymax=ytop + 0.9, dy=0.41)
    plane = lambda x, y: 3.0 + 0.25 * x - 0.4 * y  # noqa: E731
    quad = lambda x, y: 1.0 + 0.02 * (x + 40) ** 2 - 0.01 * (x + 40) * (y - 300) + 0.03 * (y - 300) ** 2  # noqa: E731
    for what, fn, holes in (("plane with holes", plane, 6), ("quadratic", quad, 0)):
        z = holey(rng, fn(X, Y).astype(np.float32), holes)
        grid = os.path.join(tmp, f"i_{holes}.grd")
        ref.write_grid(grid, z, x0, y0, dx, dy, -2)
        stored = z[::-1]
        info = raster(rt, grid, out, 2, interp=1, **geo)
        got = lines_of(out, geo["nx"])
        valued = checked = 0
        for r, line in enumerate(info):
            y = f32(line["Y"])
            jj, jcol, xs = interp_positions(geo, x0, ytop, dx, dy, nx, ny, y)
            ycen = f32(ytop) - f32(jj - 1) * f32(dy)
            w = (ycen - y) / f32(dy)
            for k in range(geo["nx"]):
                x, v = xs[k], got[r, k]
                outside = x < f32(x0) - f32(dx) / 2 or x > f32(x0 + (nx - 1) * dx) + f32(dx) / 2 or \
                    y < f32(y0) - f32(dy) / 2 or y > f32(ytop) + f32(dy) / 2
                if outside:
                    chk.check(v == ZNULL, f"interp, {what}: pixel {k} of line {r + 1} outside the grid has a value")
                    continue
                c = jcol[k]
                centre = stored[jj - 1, c - 1] if 1 <= jj <= ny else ZNULL
                if centre < f32(-1e30):
                    chk.check(v == ZNULL, f"interp, {what}: pixel {k} line {r + 1} with a blank centre has a value")
                    continue
                if v == ZNULL:
                    continue
                valued += 1
                # Offsets within 0.01 cell of the centre's row or column are
                # snapped to it: the value is then taken on that line.
                xnode = f32(x0) + f32(c - 1) * f32(dx)
                u = (x - xnode) / f32(dx)
                snap_u, snap_w = abs(u) < f32(0.01), abs(w) < f32(0.01)
                complete = 2 <= jj <= ny - 1 and 2 <= c <= nx - 1 and \
                    np.all(stored[jj - 2:jj + 1, c - 2:c + 1] > f32(-1e30))
                if complete and not (snap_u and snap_w):
                    want = fn(float(x), float(y))
                else:
                    want = fn(float(xnode if snap_u else x), float(ycen if snap_w else y))
                if fn is plane or complete:
                    checked += 1
                    chk.check(abs(v - want) <= 2e-5 * (1 + abs(want)),
                              f"interp, {what}: pixel {k} line {r + 1} at {x},{y}: {v} want {want}")
        chk.check(checked > 500 and valued > 500, f"interp, {what}: only {checked} of {valued} pixels checked")
        chk.check(all(line["IMAGE_ERR"] == 0 for line in info), f"interp, {what}: read status")


def check_shade(rt, chk, rng, tmp):
    ny, nx = 6, 9
    z = np.zeros((ny, nx), dtype=np.float32)
    grid = os.path.join(tmp, "s.grd")
    ref.write_grid(grid, z, 0.0, 0.0, 1.0, 1.0, -2)
    dxc = rng.integers(-20, 256, (ny, nx)).astype(np.int16)
    dyc = rng.integers(0, 256, (ny, nx)).astype(np.int16)
    dxc[0, :3] = [252, 255, 300]  # components near 1 and an index beyond the table
    dyc[0, :3] = [255, 255, 10]
    deriv = os.path.join(tmp, "s.drv")
    with open(deriv, "wb") as f:
        f.write(struct.pack("<2i", 2, 0).ljust(512, b"\0"))
        for r in range(ny):
            f.write(dxc[r].astype("<i2").tobytes() + dyc[r].astype("<i2").tobytes())
    out = os.path.join(tmp, "s.bin")
    table = (np.arange(64, dtype=np.float32) - f32(32)) / f32(32)
    for az, inc in ((45.0, 45.0), (300.0, 20.0), (90.0, 180.0)):
        raster(rt, grid, out, 2, shade=deriv, az=az, inc=inc)
        got = lines_of(out, nx)
        deg = np.float64(0.017453292)
        t = np.array([np.cos(inc * deg) * np.sin(az * deg), np.cos(inc * deg) * np.cos(az * deg), np.sin(inc * deg)])
        cmin = np.cos((180.0 - inc) * deg)
        for r in range(ny):
            for c in range(nx):
                ix, iy = int(dxc[r, c]) * 64 // 256, int(dyc[r, c]) * 64 // 256
                if dxc[r, c] <= 0 or ix >= 64 or iy >= 64:
                    want = ZNULL
                else:
                    sx, sy = float(table[ix]), float(table[iy])
                    den = 1 - sx * sx * sy * sy
                    if den > 0:
                        xs, ys = sx * np.sqrt((1 - sy * sy) / den), sy * np.sqrt((1 - sx * sx) / den)
                    else:
                        xs, ys = sx / np.sqrt(2), sy / np.sqrt(2)
                    zs = np.sqrt(max(0.0, 1 - xs * xs - ys * ys))
                    want = 0.0 if 1 - cmin <= 1e-12 else np.clip((xs * t[0] + ys * t[1] + zs * t[2] - cmin) / (1 - cmin), 0, 1)
                v = got[r, c]
                ok = v == ZNULL if want == ZNULL else abs(float(v) - want) <= 2e-6
                chk.check(ok, f"shade az {az} inc {inc}: node {c},{r}: {v} want {want}")


def check_forms(rt, chk, rng, tmp):
    ny, nx = 4, 12
    z = rng.normal(0, 30000, (ny, nx)).astype(np.float32)
    z[1, 2] = ref.BLANK
    z[2, 3] = f32(70000.0)
    z[2, 4] = f32(-70000.0)
    grid = os.path.join(tmp, "f.grd")
    ref.write_grid(grid, z, 10.0, 20.0, 0.5, 0.25, -2)
    stored = z[::-1]
    out = os.path.join(tmp, "f.out")
    # Forms 1 (reals, byte-reversed reals, 16-bit, bytes), 2 and 8.
    raster(rt, grid, out, 1)
    chk.check(np.array_equal(lines_of(out, nx), stored), "form 1, reals")
    raster(rt, grid, out, 1, unix=1)
    chk.check(np.array_equal(np.fromfile(out, dtype=">f4").reshape(ny, nx), stored), "form 1, byte-reversed reals")
    raster(rt, grid, out, 1, celtyp=1)
    want16 = np.where(stored < -1e30, -32768, np.clip(np.trunc(stored), -32768, 32767)).astype(np.int16)
    chk.check(np.array_equal(np.fromfile(out, dtype="<i2").reshape(ny, nx), want16), "form 1, 16-bit saturated")
    raster(rt, grid, out, 1, celtyp=2)
    want8 = np.where(stored < -1e30, 0, np.clip(np.trunc(stored), 0, 255)).astype(np.uint8)
    chk.check(np.array_equal(np.fromfile(out, dtype="u1").reshape(ny, nx), want8), "form 1, bytes saturated")
    raster(rt, grid, out, 8)
    with FortranFile(out, "r") as ff:
        recs = [ff.read_reals(dtype="<f4") for _ in range(ny)]
    chk.check(np.array_equal(np.array(recs), stored), "form 8, records")
    # Text forms: 5 values a line of 14 characters; XYZ lines.
    info = raster(rt, grid, out, 3)
    with open(out, "rb") as f:
        text = f.read().decode()
    chk.check(text.count("\r\n") == ny * 3 and all(len(ln) == 14 * 5 or len(ln) == 14 * 2
                                                     for ln in text.split("\r\n")[:-1]), "form 3, line layout")
    vals = np.array([float(ln[i:i + 14]) if "*" not in ln[i:i + 14] else np.nan
                     for ln in text.split("\r\n")[:-1] for i in range(0, len(ln), 14)])
    finite = np.isfinite(vals)
    chk.check(np.allclose(vals[finite], stored.reshape(-1)[finite].astype(np.float64), atol=1e-6, rtol=0),
              "form 3, values to 6 decimals")
    info = raster(rt, grid, out, 10, clip=1)
    with open(out, "rb") as f:
        rows = f.read().decode().split("\r\n")[:-1]
    chk.check(len(rows) == nx * ny - 1, f"form 10, clip: {len(rows)} lines")
    xyz = np.loadtxt(io.StringIO("\n".join(r[:24] for r in rows)))
    ys = [line["Y"] for line in info]
    wx = np.tile(10.0 + 0.5 * np.arange(nx), ny)
    wy = np.repeat(ys, nx)
    keep = stored.reshape(-1) > -1e30
    chk.check(np.allclose(xyz[:, 0], wx[keep], atol=0.005) and np.allclose(xyz[:, 1], wy[keep], atol=0.005),
              "form 10, coordinates")


def main():
    args = parse_args()
    rt = tool(args.build, "rastertool")
    chk = Checker()
    rng = np.random.default_rng(31)
    with tempdir() as tmp:
        check_direct(rt, chk, rng, tmp)
        check_interp(rt, chk, rng, tmp)
        check_shade(rt, chk, rng, tmp)
        check_forms(rt, chk, rng, tmp)
    chk.finish()


if __name__ == "__main__":
    main()
