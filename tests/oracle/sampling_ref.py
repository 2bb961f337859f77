"""Geosoft float grids for the sampling oracles, and a NumPy reference of the
point sampler in single precision (nearest node, on-node values, edge
blocks, the biquadratic block). Points whose block holds blanks are left to
the unit tests of the neighbourhood rules: the reference marks them."""
import os
import struct

import numpy as np

from oracle_common import raw_vrt  # noqa: F401  (the samplers' oracles call ref.raw_vrt)

BLANK = np.float32(-1.0e32)
f32 = np.float32


def write_grid(path, z, x0, y0, dx, dy, sense=1):
    """z: rows from the south, columns from the west. sense 1 stores the
    bottom row first, -2 the top row first."""
    ny, nx = z.shape
    h = struct.pack("<5i7d48s16s5i4fdi324s", 4, 2, nx, ny, sense, dx, dy, x0, y0, 0.0, 0.0, 1.0,
                    b" " * 48, b" " * 16, 0, 0, 0, 0, 0, -1.0e32, -1.0e32, -1.0e32, -1.0e32, -1.0e32, 0,
                    b" " * 324)
    assert len(h) == 512
    rows = z if sense == 1 else z[::-1]
    with open(path, "wb") as f:
        f.write(h)
        f.write(np.ascontiguousarray(rows, dtype="<f4").tobytes())


def read_grid(path):
    """(z rows from the south, header fields)."""
    with open(path, "rb") as f:
        raw = f.read()
    es, sf, nx, ny, sense = struct.unpack_from("<5i", raw, 0)
    dx, dy, x0, y0, rot, base, mult = struct.unpack_from("<7d", raw, 20)
    count, = struct.unpack_from("<i", raw, 156)
    zmin, zmax = struct.unpack_from("<2f", raw, 160)
    z = np.frombuffer(raw, dtype="<f4", offset=512, count=nx * ny).reshape(ny, nx)
    if sense == -2:
        z = z[::-1]
    return z, dict(nx=nx, ny=ny, sense=sense, dx=dx, dy=dy, x0=x0, y0=y0, rot=rot, base=base, mult=mult,
                   count=count, zmin=zmin, zmax=zmax)


def write_points(path, xs, ys):
    with open(path, "w") as f:
        for x, y in zip(xs, ys):
            f.write(f"{x!r} {y!r}\n")


def _nearest(t, n):
    if not t > 0:
        return 0
    r = np.floor(t + 0.5)  # t > 0: halves away from zero
    return n - 1 if r >= n - 1 else int(r)


def grdval_ref(z, x0, y0, dx, dy, xs, ys, log=False, double=False):
    """Values at the points and a flag per point: True where the reference
    is complete (False: the block holds blanks, the rules decide)."""
    ny, nx = z.shape
    xmin, ymin, dxf, dyf = f32(x0), f32(y0), f32(dx), f32(dy)
    xmax = xmin + f32(nx - 1) * dxf
    ymax = ymin + f32(ny - 1) * dyf
    lo_x, hi_x = xmin - dxf / f32(2), xmax + dxf / f32(2)
    lo_y, hi_y = ymin - dyf / f32(2), ymax + dyf / f32(2)
    out = np.full(len(xs), BLANK, dtype=np.float32)
    sure = np.ones(len(xs), dtype=bool)
    for k, (xv, yv) in enumerate(zip(xs, ys)):
        cx = np.float64(xv) if double else f32(xv)
        cy = np.float64(yv) if double else f32(yv)
        if not (lo_x <= cx <= hi_x and lo_y <= cy <= hi_y):
            continue
        if double:
            i = _nearest((cx - np.float64(xmin)) / np.float64(dxf), nx)
            j = _nearest((cy - np.float64(ymin)) / np.float64(dyf), ny)
            p = f32((cx - np.float64(f32(i) * dxf + xmin)) / np.float64(dxf))
            q = f32((cy - np.float64(f32(j) * dyf + ymin)) / np.float64(dyf))
        else:
            i = _nearest((cx - xmin) / dxf, nx)
            j = _nearest((cy - ymin) / dyf, ny)
            p = (cx - (f32(i) * dxf + xmin)) / dxf
            q = (cy - (f32(j) * dyf + ymin)) / dyf
        v0 = z[j, i]
        val = BLANK
        if abs(p) + abs(q) < f32(0.001):
            if not log:
                val = v0
            elif v0 > 0:
                val = np.log10(f32(v0))
        elif not v0 < f32(-1.0e30):
            i0, j0 = i - 1, j - 1
            if i == nx - 1:
                i0, p = i - 2, p + f32(1)
            elif i == 0:
                i0, p = 0, p - f32(1)
            if j == ny - 1:
                j0, q = j - 2, q + f32(1)
            elif j == 0:
                j0, q = 0, q - f32(1)
            b = np.array(z[j0:j0 + 3, i0:i0 + 3], dtype=np.float32)
            if np.any(b < f32(-1.0e30)):
                sure[k] = False
                continue
            if log:
                b = np.where(b > 0, np.log10(np.where(b > 0, b, f32(1))), f32(-8.0)).astype(np.float32)
            aq = [p * (p - f32(1)) / f32(2), f32(1) - p * p, p * (p + f32(1)) / f32(2)]
            bq = [q * (q - f32(1)) / f32(2), f32(1) - q * q, q * (q + f32(1)) / f32(2)]
            s2 = 0.0
            for r in range(3):
                s1 = 0.0
                for c in range(3):
                    s1 += float(b[r, c]) * float(aq[c])
                s2 += s1 * float(bq[r])
            val = f32(s2)
        if log and val > f32(-1.0e10):
            val = f32(10.0) ** f32(val)
        out[k] = val
    return out, sure


def close(a, b, ulps=4):
    a = np.asarray(a, dtype=np.float32)
    b = np.asarray(b, dtype=np.float32)
    tol = ulps * np.spacing(np.maximum(np.abs(a), np.abs(b)))
    return (a == b) | (np.abs(a.astype(np.float64) - b.astype(np.float64)) <= tol)
