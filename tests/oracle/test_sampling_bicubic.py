"""Bicubic interpolation against gdalwarp -r cubic (cubic convolution with
a = -0.5, at the source's own resolution so that the kernel is not
stretched). The target grid is the source grid shifted by a fraction of a
cell; values are compared at target nodes whose 4 x 4 source nodes lie
inside the grid and hold data, within 1e-6 of the value range. Also the
file and memory modes of BICUBIC_GRID_INTERPOLATION agree exactly."""
import os
import sys

import numpy as np
from osgeo import gdal

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402
import sampling_ref as ref  # noqa: E402

gdal.UseExceptions()


def bicubic(samptool, grid, pts, *opts):
    out = run([samptool, "bicubic", grid, pts, *opts]).stdout.split()
    return int(out[1]), np.array([float(v) for v in out[2:]], dtype=np.float32)


def main():
    args = parse_args()
    samptool = tool(args.build, "samptool")
    chk = Checker()
    rng = np.random.default_rng(99)
    with tempdir() as tmp:
        for case in range(5):
            nx, ny = int(rng.integers(8, 30)), int(rng.integers(8, 25))
            # Origins and shifts in 1/64 steps: every target node is then a
            # single-precision number, so both sides sample the same point.
            x0, y0 = (float(v) for v in np.round(rng.uniform(-500, 500, 2) * 64) / 64)
            dx = float(rng.choice([1.0, 2.5, 10.0]))
            dy = float(rng.choice([1.0, 2.0, 5.0]))
            yy, xx = np.mgrid[0:ny, 0:nx]
            z = (np.sin(xx / 3.0) * 20 + np.cos(yy / 4.0) * 10 + rng.normal(0, 2, (ny, nx))).astype(np.float32)
            if case % 2:
                z[ny // 2, nx // 3] = ref.BLANK
                z[2, nx - 3:] = ref.BLANK
            grid = os.path.join(tmp, f"b{case}.grd")
            ref.write_grid(grid, z, x0, y0, dx, dy)
            vrt = os.path.join(tmp, f"b{case}.vrt")
            # Pixel-is-area geotransform around the nodes.
            top = y0 + (ny - 1) * dy
            ref.raw_vrt(vrt, grid, nx, ny, 1, (x0 - dx / 2, dx, 0, top + dy / 2, 0, -dy))
            ox, oy = (float(v) for v in np.round(rng.uniform(0.1, 0.9, 2) * 64) / 64)
            # Target pixel (c, r) centre: x0 + (c + ox) dx, top - (r + oy) dy.
            left, right = x0 - dx / 2 + ox * dx, x0 - dx / 2 + ox * dx + (nx - 1) * dx
            upper, lower = top + dy / 2 - oy * dy, top + dy / 2 - oy * dy - (ny - 1) * dy
            ds = gdal.Warp("", vrt, format="MEM", outputBounds=(left, lower, right, upper), xRes=dx, yRes=dy,
                           resampleAlg="cubic", errorThreshold=0, outputType=gdal.GDT_Float64, srcNodata=-1.0000000331813535e+32,
                           dstNodata=np.nan)
            w = ds.GetRasterBand(1).ReadAsArray()
            ds = None
            xs, ys, want = [], [], []
            for r in range(w.shape[0]):
                for c in range(w.shape[1]):
                    x = x0 + (c + ox) * dx
                    y = top - (r + oy) * dy
                    # Source cell: columns i..i+1 (from the west), rows j..j+1 (from the south).
                    i, j = c, ny - 2 - r
                    block = z[j - 1:j + 3, i - 1:i + 3] if i >= 1 and j >= 1 else np.zeros((0, 0))
                    if block.shape != (4, 4) or np.any(block < -1e30) or not np.isfinite(w[r, c]):
                        continue
                    xs.append(x)
                    ys.append(y)
                    want.append(w[r, c])
            pts = os.path.join(tmp, f"b{case}.txt")
            ref.write_points(pts, xs, ys)
            ierr, got = bicubic(samptool, grid, pts)
            ierr_m, got_m = bicubic(samptool, grid, pts, "mem")
            chk.check(ierr == 0 and ierr_m == 0, f"case {case}: IERR {ierr} {ierr_m}")
            chk.check(np.array_equal(got, got_m), f"case {case}: file and memory modes differ")
            span = float(np.ptp(z[z > -1e30]))
            diff = np.abs(got.astype(np.float64) - np.array(want))
            chk.check(len(want) > 20, f"case {case}: only {len(want)} points compared")
            chk.check(diff.max() <= 1e-6 * span,
                      f"case {case}: largest difference {diff.max()} of range {span} at "
                      f"{xs[int(diff.argmax())]}, {ys[int(diff.argmax())]}")
    chk.finish()


if __name__ == "__main__":
    main()
