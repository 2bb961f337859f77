"""Search-radius blanking of a gridding run across several blocks.

The data flags of the mask are the nodes nearest to the points (a fractional
position below 0.5001 goes to the lower node). Running the masking stages on
those flags alone (minctool mask) must blank exactly the nodes that the
complete gridding run blanks, whatever the partition: this checks the mask
rows that the tier assembly builds from the blocks, seams included.

Points are sorted into their home block and copied only into the blocks to
the left and below, so a point lying just below the first row of a tier (or
within 0.005 cell above it) has its home in the tier below, where that row is
overlap: its data flag is not in the assembled mask. The expected flags leave
those points out, deciding the home tier in single precision as the sort
does. (Section seams need no such care: the assembly also carries the flags
of each block's first column beyond its stride.)"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402


def nearest(v):
    i = np.floor(v).astype(int)
    return np.where(v - i < 0.5001, i, i + 1)


def main():
    args = parse_args()
    chk = Checker()
    exe = tool(args.build, "minctool")
    rng = np.random.default_rng(99)
    # (columns, rows, radius in cells): one block; sections; tiers.
    cases = [(90, 70, 4.0), (700, 120, 4.0), (130, 650, 6.0), (480, 470, 3.0), (1100, 700, 5.0)]
    with tempdir() as d:
        for nc, nr, radius in cases:
            name = f"{nc}x{nr} radius {radius}"
            # Clusters of points and a sprinkle of isolated ones.
            centres = rng.uniform([0, 0], [nc - 1, nr - 1], size=(12, 2))
            pts = [c + rng.normal(0, 6, size=(150, 2)) for c in centres]
            pts.append(rng.uniform([0, 0], [nc - 1, nr - 1], size=(40, 2)))
            xy = np.concatenate(pts)
            xy = xy[(xy[:, 0] > 0.2) & (xy[:, 0] < nc - 1.2) & (xy[:, 1] > 0.2) & (xy[:, 1] < nr - 1.2)]
            xy = xy.astype(np.float32)
            z = (np.sin(xy[:, 0] / 20.0) + np.cos(xy[:, 1] / 15.0)).astype(np.float32)
            src = os.path.join(d, "pts.dat")
            np.stack([xy[:, 0], xy[:, 1], z], axis=1).astype("<f4").tofile(src)
            out = os.path.join(d, "g.grd")
            r = run([exe, out, "0", "0", "1", "1", str(nc), str(nr), str(radius), src, "1", "-99999", "1", "0", "1",
                     "0", "0"], cwd=d)
            chk.check(r.stdout.split()[0] == "0", f"{name}: status {r.stdout.strip()}")
            g = np.fromfile(out, dtype="<f4", offset=512).reshape(nr, nc)
            log = open(os.path.join(d, "g_minc.log"), encoding="ascii").read()
            ntier = int(float(log.split(" number tiers ")[1].split()[0]))
            rows_blk = int(float(log.split(" rows/block ")[1].split()[0]))
            blank = g <= -1e31

            h = int(abs(radius) + 1.5)
            flags = np.zeros((nr + 2 * h, nc + 2 * h), dtype="<i4")
            ix, iy = nearest(xy[:, 0]), nearest(xy[:, 1])
            ok = (ix >= 0) & (ix < nc) & (iy >= 0) & (iy < nr)
            if ntier > 1:
                stride = rows_blk - 10
                duy = np.float32(1.0) / np.float32(stride)
                ylmt = np.float32(1.0) - np.float32(1.005) * duy
                gy = (xy[:, 1] + np.float32(2.0)) + np.float32(1.0)
                home = np.floor(gy * duy + ylmt).astype(int)
                p = iy + 3  # padded row of the nearest node
                tier_of_row = np.where(p <= stride, 1, np.minimum(ntier, (p - 1) // stride + 1))
                ok &= home >= tier_of_row
            flags[iy[ok] + h, ix[ok] + h] = 1
            mf = os.path.join(d, "in.msk")
            with open(mf, "wb") as f:
                np.array([nc + 2 * h, nr + 2 * h], dtype="<i4").tofile(f)
                flags.tofile(f)
            outs = [os.path.join(d, n) for n in ("rem", "msk", "clp")]
            r = run([exe, "mask", mf, str(2 * h + 1), "1"] + outs)
            chk.check(r.stdout.split() == ["0", "0", "0"], f"{name}: mask statuses {r.stdout.strip()}")
            a = np.fromfile(outs[2], dtype="<i4")
            clp = a[2:].reshape(int(a[1]), int(a[0]))[h:h + nr, h:h + nc]
            want = clp == 0
            chk.check(0 < want.sum() < want.size, f"{name}: some but not all nodes blank ({want.sum()})")
            chk.check(np.array_equal(blank, want),
                      f"{name}: {int((blank != want).sum())} nodes differ, e.g. {np.argwhere(blank != want)[:4].tolist()}")
    chk.finish()


if __name__ == "__main__":
    main()
