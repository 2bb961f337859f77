"""Sub-grids and resampled grids against GDAL, GMT and NumPy.

GRDSUB windows are compared bit for bit with gdal_translate -srcwin of a
raw VRT of the input, for both row orders; GRDSUB without a window returns
the data extent that gmt grdcut -Z+N finds. GRDRESAMP at the input's
spacing writes the bytes of GRDSUB; at other spacings its nodes are
compared with the single-precision reference of the point sampler
(sampling_ref.py) at the output's node positions."""
import os
import sys

import numpy as np
from osgeo import gdal

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402
import sampling_ref as ref  # noqa: E402

gdal.UseExceptions()
f32 = np.float32


def call(samptool, *args):
    out = run([samptool, *[str(a) for a in args]]).stdout.split()
    return int(out[1]), [float(v) for v in out[3:7]]


def snap(v, origin, step):
    return int(np.trunc((f32(v) - f32(origin)) / f32(step))) + 1


def holey(rng, nx, ny):
    z = rng.normal(0, 100, size=(ny, nx)).astype(np.float32)
    z[: int(rng.integers(0, 3)), :] = ref.BLANK          # blank margins
    z[:, nx - int(rng.integers(0, 3)):] = ref.BLANK
    z[:, : int(rng.integers(0, 2))] = ref.BLANK
    z[int(rng.integers(0, ny)), int(rng.integers(0, nx))] = ref.BLANK
    return z


def check_windows(samptool, chk, rng, tmp):
    for case in range(8):
        nx, ny = int(rng.integers(10, 40)), int(rng.integers(10, 30))
        x0, y0 = float(rng.uniform(-1e4, 1e4)), float(rng.uniform(6.9e6, 7.1e6))
        dx, dy = float(rng.choice([0.5, 1.0, 25.0])), float(rng.choice([0.5, 2.0, 12.5]))
        sense = 1 if case % 2 == 0 else -2
        z = holey(rng, nx, ny)
        grid = os.path.join(tmp, f"s{case}.grd")
        ref.write_grid(grid, z, x0, y0, dx, dy, sense)
        vrt = os.path.join(tmp, f"s{case}.vrt")
        ref.raw_vrt(vrt, grid, nx, ny, sense)
        # A window inside the grid, bounds between nodes.
        a, b = sorted(rng.uniform(0, nx - 1, 2))
        c, d = sorted(rng.uniform(0, ny - 1, 2))
        if b - a < 6 or d - c < 6:
            a, b, c, d = 0.3, nx - 1.4, 0.6, ny - 1.2
        xmin, xmax = x0 + a * dx, x0 + b * dx
        ymin, ymax = y0 + c * dy, y0 + d * dy
        out = os.path.join(tmp, f"s{case}_out.grd")
        ierr, win = call(samptool, "grdsub", grid, out, repr(xmin), repr(xmax), repr(ymin), repr(ymax))
        xminf, yminf = float(f32(x0)), float(f32(y0))
        i1, i2 = max(1, snap(xmin, xminf, dx)), min(nx, snap(xmax, xminf, dx))
        j1, j2 = max(1, snap(ymin, yminf, dy)), min(ny, snap(ymax, yminf, dy))
        chk.check(ierr == 0, f"window case {case}: IERR {ierr}")
        if ierr != 0:
            continue
        got, h = ref.read_grid(out)
        sub = gdal.Translate("", vrt, format="MEM", srcWin=[i1 - 1, ny - j2, i2 - i1 + 1, j2 - j1 + 1])
        want = sub.GetRasterBand(1).ReadAsArray()[::-1]
        chk.check(got.shape == want.shape and np.array_equal(got.view(np.uint32), want.view(np.uint32)),
                  f"window case {case}: values differ from gdal_translate -srcwin")
        chk.check(h["sense"] == sense, f"window case {case}: row order {h['sense']}")
        chk.check(abs(h["x0"] - (xminf + (i1 - 1) * dx)) < 1e-6 and abs(h["y0"] - (yminf + (j1 - 1) * dy)) < 1e-6,
                  f"window case {case}: origin {h['x0']} {h['y0']}")
        data = got[np.abs(got - f32(-1.0e32)) > f32(0.1)]
        if data.size and data.min() < data.max():
            chk.check(h["count"] == data.size and h["zmin"] == data.min() and h["zmax"] == data.max(),
                      f"window case {case}: statistics {h['count']} {h['zmin']} {h['zmax']}")

        # Copy path of the resampler: the same bytes.
        rout = os.path.join(tmp, f"r{case}_out.grd")
        rierr, _ = call(samptool, "grdresamp", grid, rout, repr(xmin), repr(xmax), repr(float(f32(dx))), repr(ymin),
                        repr(ymax), repr(float(f32(dy))))
        with open(out, "rb") as f1, open(rout, "rb") as f2:
            chk.check(rierr == 0 and f1.read() == f2.read(), f"window case {case}: resampler copy path differs")

        # Data extent against gmt grdcut -Z+N (NaN for blanks, gridline registration).
        xyz = os.path.join(tmp, f"s{case}.xyz")
        jj, ii = np.nonzero(z > -1e30)
        np.savetxt(xyz, np.column_stack([xminf + ii * dx, yminf + jj * dy, z[jj, ii]]), fmt="%.10f")
        nc = os.path.join(tmp, f"s{case}.nc")
        cut = os.path.join(tmp, f"s{case}_cut.nc")
        region = f"-R{xminf!r}/{xminf + (nx - 1) * dx!r}/{yminf!r}/{yminf + (ny - 1) * dy!r}"
        run(["gmt", "xyz2grd", xyz, f"-G{nc}", region, f"-I{dx!r}/{dy!r}"], cwd=tmp)
        run(["gmt", "grdcut", nc, f"-G{cut}", "-Z+N"], cwd=tmp)
        info = run(["gmt", "grdinfo", "-C", cut], cwd=tmp).stdout
        w, e, s, n = (float(v) for v in info.split()[1:5])
        eout = os.path.join(tmp, f"e{case}_out.grd")
        eierr, ext = call(samptool, "grdsub", grid, eout, 0, 0, 0, 0)
        chk.check(eierr == 0, f"extent case {case}: IERR {eierr}")
        # The returned bounds (single precision) are the nodes of the GMT extent.
        chk.check(round((ext[0] - xminf) / dx) == round((w - xminf) / dx) and
                  round((ext[1] - xminf) / dx) == round((e - xminf) / dx) and
                  round((ext[2] - yminf) / dy) == round((s - yminf) / dy) and
                  round((ext[3] - yminf) / dy) == round((n - yminf) / dy),
                  f"extent case {case}: {ext} against grdcut {w, e, s, n}")


def check_resampled(samptool, chk, rng, tmp):
    for case in range(6):
        nx, ny = int(rng.integers(8, 25)), int(rng.integers(8, 20))
        x0, y0 = float(rng.uniform(-100, 100)), float(rng.uniform(-100, 100))
        dx, dy = 2.0, 3.0
        sense = 1 if case % 2 == 0 else -2
        z = rng.normal(5, 2, size=(ny, nx)).astype(np.float32)
        grid = os.path.join(tmp, f"q{case}.grd")
        ref.write_grid(grid, z, x0, y0, dx, dy, sense)
        dxnew, dynew = float(rng.choice([0.7, 1.3, 3.1])), float(rng.choice([1.1, 2.2, 4.9]))
        out = os.path.join(tmp, f"q{case}_out.grd")
        ierr, win = call(samptool, "grdresamp", grid, out, 0, 0, repr(dxnew), 0, 0, repr(dynew))
        chk.check(ierr == 0, f"resample case {case}: IERR {ierr}")
        got, h = ref.read_grid(out)
        nxnew = int(f32(nx) * f32(dx) / f32(dxnew))
        nynew = int(f32(ny) * f32(dy) / f32(dynew))
        chk.check((h["nx"], h["ny"]) == (nxnew, nynew), f"resample case {case}: size {h['nx']} x {h['ny']}")
        chk.check(h["sense"] == sense and h["dx"] == float(f32(dxnew)), f"resample case {case}: header")
        gx = h["x0"] + np.arange(h["nx"]) * float(f32(dxnew))
        gy = h["y0"] + np.arange(h["ny"]) * float(f32(dynew))
        xs = np.tile(gx, h["ny"])
        ys = np.repeat(gy, h["nx"])
        want, sure = ref.grdval_ref(z, x0, y0, dx, dy, xs, ys, double=True)
        flat = got.reshape(-1)
        chk.check(np.all(sure), f"resample case {case}: reference incomplete")
        bad = np.flatnonzero(~ref.close(flat, want))
        chk.check(bad.size == 0, f"resample case {case}: {bad.size} nodes differ from the sampler reference")


def main():
    args = parse_args()
    samptool = tool(args.build, "samptool")
    chk = Checker()
    rng = np.random.default_rng(5)
    with tempdir() as tmp:
        check_windows(samptool, chk, rng, tmp)
        check_resampled(samptool, chk, rng, tmp)
    chk.finish()


if __name__ == "__main__":
    main()
