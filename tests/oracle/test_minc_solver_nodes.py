"""A point exactly on every node fixes every node.

Points on every node of the requested grid go through the whole gridder
(tests/tools/minctool): sort, regional grid, blocks with their start values,
constraints and relaxation, assembly and writing. Every node is fixed to its
point's value, so the written grid must equal the input values (up to the
rounding of a weighted mean of one value), also across block seams.
"""
import os

import numpy as np

from oracle_common import Checker, parse_args, run, tempdir, tool


def main():
    args = parse_args()
    ck = Checker()
    rng = np.random.default_rng(9)
    cases = [("one_block", 30, 20, "current"), ("one_block_earlier", 30, 20, "obsmerge"),
             ("several_blocks", 320, 260, "current")]
    with tempdir() as d:
        for name, nc, nr, edition in cases:
            x, y = np.meshgrid(np.arange(nc) * 2.0 + 100.0, np.arange(nr) * 3.0 + 50.0)
            z = rng.uniform(-5, 5, (nr, nc)).astype(np.float32)
            pts = np.zeros((nc * nr, 3), np.float32)
            pts[:, 0], pts[:, 1], pts[:, 2] = x.ravel(), y.ravel(), z.ravel()
            datfil = os.path.join(d, "nodes.dat")
            outfil = os.path.join(d, name + ".grd")
            pts.tofile(datfil)
            # In the temporary folder: the earlier edition writes "minc.log"
            # into the current directory.
            r = run([tool(args.build, "minctool"), outfil, "100", "50", "2", "3", str(nc), str(nr), "0", datfil,
                     "1", "-99999", "1", "0", "1", "0", "0", edition], cwd=d)
            status = r.stdout.split()[0] if r.stdout.split() else "?"
            ck.check(status == "0", f"{name}: status {status}")
            if not os.path.exists(outfil):
                ck.check(False, f"{name}: no grid written")
                continue
            v = np.fromfile(outfil, np.float32, offset=512)
            if v.size != nc * nr:
                ck.check(False, f"{name}: {v.size} values for {nc * nr} nodes")
                continue
            err = np.max(np.abs(v.reshape(nr, nc) - z))
            print(f"{name}: {nc} x {nr}, largest difference {err:.2e}")
            ck.check(err <= 1e-6, f"{name}: grid differs from the node values by {err}")
    ck.finish()


if __name__ == "__main__":
    main()
