"""Plausibility of the gridder against GMT's minimum-curvature surface.

The same scattered points, in cell units (spacing 1, gridline registration),
are gridded with the gridder and with `gmt surface -T0`. Both solve the
biharmonic equation with free edges, by different schemes, so away from the
edges they agree to a few percent of the data range."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402


def field(x, y):
    return np.sin(x / 17.0) * np.cos(y / 13.0) + 0.004 * x - 0.002 * y


def main():
    args = parse_args()
    chk = Checker()
    exe = tool(args.build, "minctool")
    rng = np.random.default_rng(7)
    # One block; several sections and tiers.
    cases = [("one block", 101, 81, 500), ("several blocks", 601, 451, 9000)]
    with tempdir() as d:
        for name, nc, nr, npts in cases:
            x = rng.uniform(0, nc - 1, npts).astype(np.float32)
            y = rng.uniform(0, nr - 1, npts).astype(np.float32)
            z = field(x, y).astype(np.float32)
            pts = os.path.join(d, "pts.dat")
            np.stack([x, y, z], axis=1).astype("<f4").tofile(pts)
            np.savetxt(os.path.join(d, "pts.txt"), np.stack([x, y, z], axis=1), fmt="%.7g")
            out = os.path.join(d, "minc.grd")
            r = run([exe, out, "0", "0", "1", "1", str(nc), str(nr), "0", pts, "1", "-99999", "1", "0", "1", "0",
                     "0"], cwd=d)
            chk.check(r.stdout.split()[0] == "0", f"{name}: status {r.stdout.strip()}")
            raw = open(out, "rb").read()
            g = np.frombuffer(raw[512:], dtype="<f4").reshape(nr, nc)
            gmt_nc = os.path.join(d, "gmt.nc")
            run(["gmt", "surface", os.path.join(d, "pts.txt"), f"-R0/{nc - 1}/0/{nr - 1}", "-I1", "-T0",
                 f"-G{gmt_nc}"], cwd=d)
            zs = run(["gmt", "grd2xyz", gmt_nc, "-ZBLf"], cwd=d, binary=True).stdout
            s = np.frombuffer(zs, dtype="<f4").reshape(nr, nc)
            rng_z = float(z.max() - z.min())
            m = 10
            diff = np.abs(g - s)[m:nr - m, m:nc - m]
            rms = float(np.sqrt(np.mean(diff ** 2)))
            print(f"{name}: data range {rng_z:.3f}, interior max diff {diff.max():.4f}, rms {rms:.4f}")
            chk.check(diff.max() < 0.05 * rng_z, f"{name}: interior max difference {diff.max()} vs range {rng_z}")
            chk.check(rms < 0.01 * rng_z, f"{name}: interior rms difference {rms}")
            # Nodes next to data reproduce it closely.
            ix, iy = np.rint(x).astype(int), np.rint(y).astype(int)
            near = (np.abs(x - ix) < 0.05) & (np.abs(y - iy) < 0.05)
            if near.any():
                err = np.abs(g[iy[near], ix[near]] - z[near]).max()
                chk.check(err < 0.02 * rng_z, f"{name}: data honoured within {err}")
    chk.finish()


if __name__ == "__main__":
    main()
