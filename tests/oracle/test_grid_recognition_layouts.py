"""Whole header records of the binary grid fixtures, decoded independently.

The fixtures in tests/data/grids_binary hold grids of the layouts that no
common tool writes (format codes 8, 10, 11, 12, 19, 20, 22). This script
decodes each with Python's struct module from the documented layouts, applies
the record's entry presets and exit steps, and compares every slot of IGR and
RGR with the record that GRDRDH (single precision, float32 arithmetic) and
READ_GRID_HEADER (double precision) fill, as printed by the hdrtool driver.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_common import Checker, parse_args, run, tool  # noqa: E402

F32 = np.float32


def decode(data, code, double):
    """The record expected for a file of the given format."""
    R = float if double else F32

    def w(x):  # a single-precision constant or field in the record's precision
        return R(F32(x))

    le = lambda fmt, at: struct.unpack_from("<" + fmt, data, at)[0]  # noqa: E731
    be = lambda fmt, at: struct.unpack_from(">" + fmt, data, at)[0]  # noqa: E731
    igr = [0] * 16
    rgr = [R(0)] * 23
    # Presets once the file is open.
    rgr[8], rgr[9] = R(0), R(1)
    for k in range(10, 16):
        rgr[k] = w(-1.0e32)
    igr[1] = code

    def far_extents():
        rgr[2] = rgr[1] + R(igr[8] - 1) * rgr[5]
        rgr[4] = rgr[3] + R(igr[9] - 1) * rgr[6]

    if code == 8:
        for k in range(4):
            rgr[1 + k] = w(be("f", 88 + 4 * k))
        igr[9], igr[8] = be("i", 112), be("i", 116)
        rgr[5], rgr[6] = w(be("f", 120)), w(be("f", 124))
        rgr[10], rgr[11] = w(be("f", 144)), w(be("f", 148))
        rgr[1] = rgr[1] + rgr[5] / R(2)
        rgr[2] = rgr[2] - rgr[5] / R(2)
        rgr[3] = rgr[3] + rgr[6] / R(2)
        rgr[4] = rgr[4] - rgr[6] / R(2)
        rgr[16], rgr[7] = w(be("f", 216)), w(be("f", 232))
        igr[4], igr[5], igr[7] = 512, 4, 1
        rgr[12] = rgr[13] = rgr[7]
    elif code == 10:
        rgr[5] = rgr[6] = w(le("f", 0))
        igr[8], igr[9] = int(le("f", 4)), int(le("f", 8))
        rgr[1], rgr[3] = w(le("f", 12)), w(le("f", 16))
        igr[4], igr[5], igr[6], igr[7] = 4096, 4, -1, 2
        rgr[7] = w(-1.0e30)
        far_extents()
        for k in range(10, 14):
            rgr[k] = rgr[7]
    elif code == 11:
        rgr[7] = w(le("f", 180))
        igr[9], igr[8] = int(le("f", 188)), int(le("f", 196))
        rgr[1], rgr[3], rgr[5], rgr[6] = (w(le("f", a)) for a in (204, 212, 220, 228))
        igr[4], igr[5], igr[6], igr[7] = 240, 4, -2, 2
        far_extents()
        for k in range(10, 14):
            rgr[k] = rgr[7]
    elif code == 12:
        igr[9], igr[8] = int(le("f", 2)), int(le("f", 6))
        rgr[9], rgr[8], rgr[3], rgr[1] = (w(le("f", a)) for a in (10, 14, 18, 22))
        rgr[6], rgr[5], rgr[7] = (w(le("f", a)) for a in (38, 42, 102))
        igr[4], igr[5], igr[6], igr[7] = 130, 2, 1, 1
        far_extents()
        for k in range(10, 14):
            rgr[k] = rgr[7]
    elif code == 19:
        rgr[5], rgr[6] = w(le("f", 5)), w(le("f", 9))
        igr[9], igr[8] = le("h", 13), le("h", 15)
        rgr[1], rgr[3] = w(le("f", 17)), w(le("f", 21))
        igr[4] = len(data) - igr[8] * igr[9] * 4
        igr[5], igr[6], igr[7] = 4, -1, 2
        rgr[7] = w(-1.0e30)
        far_extents()
        for k in range(10, 14):
            rgr[k] = rgr[7]
    elif code == 20:
        h = struct.unpack_from("<10d", data, 0)
        igr[8], igr[9] = int(h[0]), int(h[1])
        rgr[5], rgr[6], rgr[1], rgr[2], rgr[3], rgr[4], rgr[10], rgr[11] = (R(v) for v in h[2:])
        igr[4], igr[5], igr[6], igr[7] = 592, 8, 1, -1
        rgr[7] = w(-1.0e8)
    elif code == 22:
        igr[8], igr[9] = le("i", 0), le("i", 4)
        for k, at in enumerate((12, 20, 28, 36, 60, 68)):
            rgr[1 + k] = R(le("d", at))
        igr[4], igr[5], igr[6], igr[7] = 892, 4, -2, 2
        rgr[7] = w(-1.0e32)
    # Exit: copies of the geometry and counts, then unfilled range slots take
    # a blank value above -1.0E32.
    for k in range(1, 7):
        rgr[16 + k] = rgr[k]
    igr[14], igr[15] = igr[8], igr[9]
    if rgr[7] > w(-1.0e32):
        for k in range(10, 16):
            if rgr[k] <= w(-1.0e30):
                rgr[k] = rgr[7]
    return igr, [float(v) for v in rgr]


def hdrtool(build, path, double):
    out = run([tool(build, "hdrtool")] + (["--double"] if double else []) + [path]).stdout
    status, igr, rgr = None, [0] * 16, [0.0] * 23
    for line in out.splitlines():
        p = line.split()
        if p[0] == "status":
            status = int(p[1])
        elif p[0] == "IGR":
            igr[int(p[1])] = int(p[2])
        elif p[0] == "RGR":
            rgr[int(p[1])] = float(p[2])
    return status, igr, rgr


FIXTURES = [
    ("edges.bgd", 8), ("edges_bgd.dat", 8), ("cell25.g10", 10), ("tool.g11", 11), ("kgrid.g12", 12),
    ("tail19.g19", 19), ("double20.g20", 20), ("counts22.g22", 22),
]


def main():
    args = parse_args()
    chk = Checker()
    for name, code in FIXTURES:
        path = os.path.join(args.data, "grids_binary", name)
        with open(path, "rb") as f:
            data = f.read()
        for double in (False, True):
            tag = f"{name} ({'double' if double else 'single'})"
            eigr, ergr = decode(data, code, double)
            status, igr, rgr = hdrtool(args.build, path, double)
            chk.check(status == 0, f"{tag}: status {status}")
            for k in range(1, 16):
                chk.check(igr[k] == eigr[k], f"{tag}: IGR({k}) = {igr[k]}, layout gives {eigr[k]}")
            for k in range(1, 23):
                chk.check(rgr[k] == ergr[k], f"{tag}: RGR({k}) = {rgr[k]!r}, layout gives {ergr[k]!r}")
    chk.finish()


if __name__ == "__main__":
    main()
