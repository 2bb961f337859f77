#!/usr/bin/python3
"""Small mesh fixtures for the mesh program tests, written into a folder.

The mesh has 11 x and 9 depth segments with widths exact in binary, so that
the core rules of meshslice (x segments 5..7, depth 1..3) and meshexport
(x 5..6, depth 1..2) differ; depth segment 6 is as thick as the padding
width (x segment 3, 80). It is asymmetric: every cell's value is distinct.

    python3 make_fixtures.py <folder>
"""
import os
import sys

X0 = -400.0
XSEG = [(0, 1), (160, 1), (240, 1), (320, 2), (400, 4), (480, 8), (500, 4), (580, 2), (660, 1),
        (820, 1), (1140, 1)]
Z0 = 0.0
ZSEG = [(20, 2), (40, 4), (80, 2), (120, 4), (160, 1), (240, 1), (400, 1), (720, 1), (1360, 1)]
ZTOP = 100.0
TOPO = [(-400, 100), (-100, 95), (200, 90), (400, 98), (700, 85), (1140, 80)]


def nodes(start, segs):
    import numpy as np
    out = [np.float32(start)]
    prev = np.float32(start)
    for end, n in segs:
        w = np.float32(np.float32(end) - prev) / np.float32(n)
        for _ in range(n):
            out.append(np.float32(out[-1] + w))
        prev = np.float32(end)
    return out


def mesh_text(xseg=XSEG, zseg=ZSEG):
    lines = [str(len(xseg)), f"{X0:g} {xseg[0][0]:g} {xseg[0][1]}"]
    lines += [f"{e:g} {n}" for e, n in xseg[1:]]
    lines += [str(len(zseg)), f"{Z0:g} {zseg[0][0]:g} {zseg[0][1]}"]
    lines += [f"{e:g} {n}" for e, n in zseg[1:]]
    return "\n".join(lines) + "\n"


def ground(x):
    for (xa, za), (xb, zb) in zip(TOPO, TOPO[1:]):
        if xa <= x <= xb:
            return za + (x - xa) * (zb - za) / (xb - xa)
    return TOPO[0][1] if x < TOPO[0][0] else TOPO[-1][1]


def models():
    """Conductivity and chargeability rows (top row first)."""
    xn, zn = nodes(X0, XSEG), nodes(Z0, ZSEG)
    nx, nz = len(xn) - 1, len(zn) - 1
    con, chg = [], []
    for j in range(nz):
        crow, qrow = [], []
        for i in range(nx):
            xc = 0.5 * (float(xn[i]) + float(xn[i + 1]))
            zc = 0.5 * (float(zn[j]) + float(zn[j + 1]))
            if ZTOP - zc > ground(xc):
                crow.append("1e-08")
                qrow.append("0")
                continue
            crow.append(f"{0.001 * (1 + i) * (1 + 0.5 * j) + 0.0001 * ((i * 7 + j * 3) % 5):.6g}")
            q = 0.002 * (i + 1) - 0.001 * j
            qrow.append(f"{q:.6g}")
        con.append(crow)
        chg.append(qrow)
    return nx, nz, con, chg


def model_text(nx, nz, rows, per_line=None, sep=" "):
    out = [f"{nx} {nz}"]
    for row in rows:
        k = per_line or len(row)
        for a in range(0, len(row), k):
            out.append(sep.join(row[a:a + k]))
    return "\n".join(out) + "\n"


def write_all(folder):
    nx, nz, con, chg = models()
    files = {
        "small.msh": mesh_text(),
        "small.con": model_text(nx, nz, con),
        "small5.con": model_text(nx, nz, con, per_line=5),
        "smallc.con": model_text(nx, nz, con, sep=","),
        "small.chg": model_text(nx, nz, chg, per_line=5),
        "small.topo": f"{len(TOPO)} {ZTOP:g}\n" + "".join(f"{x:g} {z:g}\n" for x, z in TOPO),
        "small_wrongx.con": model_text(nx + 1, nz, [r + ["1"] for r in con]),
        "small_wrongz.con": model_text(nx, nz - 1, con[:-1]),
        "small_short.con": model_text(nx, nz, con)[:-200],
        "small_cut.msh": "\n".join(mesh_text().splitlines()[:8]) + "\n",
        "small_rev.msh": mesh_text().replace("320 2\n", "200 2\n"),
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    return files


if __name__ == "__main__":
    write_all(sys.argv[1] if len(sys.argv) > 1 else ".")
