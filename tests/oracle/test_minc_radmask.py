"""Search-radius masking against window counts computed with SciPy.

RADREM clears a data flag whose (2h+1)^2 window holds no other data flag;
RADMSK then marks with 2 every empty node whose window holds at least NP
data flags. Only nodes at least h from the mask's border are decided."""
import os
import sys

import numpy as np
from scipy import ndimage

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402


def window_count(flags, h):
    k = np.ones((2 * h + 1, 2 * h + 1), dtype=np.int64)
    return ndimage.correlate(flags.astype(np.int64), k, mode="constant", cval=0)


def expected(flags, iwind, np_min):
    h = iwind // 2
    if 2 * h + 1 > iwind:
        h -= 1
    npmin = min(max(np_min, 1), (2 * h + 1) ** 2)
    nr, nc = flags.shape
    inner = np.zeros_like(flags, dtype=bool)
    inner[h:nr - h, h:nc - h] = True
    cnt = window_count(flags, h)
    rem = flags.copy()
    rem[inner & (flags != 0) & (cnt <= 1)] = 0
    cnt2 = window_count(rem, h)
    msk = rem.copy()
    msk[inner & (rem == 0) & (cnt2 >= npmin)] = 2
    return rem, msk


def read_mask(path):
    a = np.fromfile(path, dtype="<i4")
    nc, nr = int(a[0]), int(a[1])
    return a[2:].reshape(nr, nc)


def main():
    args = parse_args()
    chk = Checker()
    exe = tool(args.build, "minctool")
    rng = np.random.default_rng(20261212)
    cases = [
        ("sparse 5x5 window", 40, 30, 6, 1, 0.03),
        ("dense 3x3 window", 25, 20, 3, 1, 0.3),
        ("7x7 window needing 3 points", 60, 45, 7, 3, 0.05),
        ("9x9 window even width", 50, 50, 10, 1, 0.02),
        ("wide 21x21 window", 80, 70, 21, 2, 0.01),
        ("np above window area", 30, 30, 3, 50, 0.5),
    ]
    with tempdir() as d:
        for name, nc, nr, iwind, np_min, density in cases:
            h = iwind // 2 - (1 if 2 * (iwind // 2) + 1 > iwind else 0)
            flags = np.zeros((nr, nc), dtype="<i4")
            core = (rng.random((nr - 2 * h, nc - 2 * h)) < density).astype("<i4")
            flags[h:nr - h, h:nc - h] = core
            src = os.path.join(d, "in.msk")
            with open(src, "wb") as f:
                np.array([nc, nr], dtype="<i4").tofile(f)
                flags.tofile(f)
            rem_p, msk_p = os.path.join(d, "rem.msk"), os.path.join(d, "msk.msk")
            r = run([exe, "mask", src, str(iwind), str(np_min), rem_p, msk_p])
            st = r.stdout.split()
            chk.check(st[:2] == ["0", "0"], f"{name}: statuses {r.stdout.strip()}")
            rem_want, msk_want = expected(flags, iwind, np_min)
            rem_got, msk_got = read_mask(rem_p), read_mask(msk_p)
            chk.check(np.array_equal(rem_got, rem_want),
                      f"{name}: RADREM differs at {np.argwhere(rem_got != rem_want)[:5].tolist()}")
            chk.check(np.array_equal(msk_got, msk_want),
                      f"{name}: RADMSK differs at {np.argwhere(msk_got != msk_want)[:5].tolist()}")
        # A window narrower than 3 nodes is refused.
        flags = np.zeros((10, 10), dtype="<i4")
        src = os.path.join(d, "in.msk")
        with open(src, "wb") as f:
            np.array([10, 10], dtype="<i4").tofile(f)
            flags.tofile(f)
        r = run([exe, "mask", src, "2", "1", os.path.join(d, "a"), os.path.join(d, "b")])
        chk.check(r.stdout.split()[0] == "-1014", f"IWIND 2 gives -1014: {r.stdout.strip()}")
    chk.finish()


if __name__ == "__main__":
    main()
