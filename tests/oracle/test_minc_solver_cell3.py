"""The bicubic piece of one regional cell, bit for bit in single precision.

The piece is evaluated here with NumPy float32 scalars, one rounding per
operation, in the order the method gives: for each of the four columns the
cubic through the values at t = 0..3 (A1 = D3*0.3333333 + (3*D1 - 1.5*D2),
A2 = (2*D2 - 2.5*D1) - 0.5*D3, A3 = D3*0.1666667 + (0.5*D1 - 0.5*D2)),
evaluated as ((Y*A3 + A2)*Y + A1)*Y + Z0 at Y = 1, 1 + DEL, ... advanced by
adding DEL = 1/NSUB; then the same cubic through the four column values,
evaluated at X = 1, 1 + DEL, .... CELL3 (tests/tools/solvertool cell3) must
give the same floats.
"""
import numpy as np

from oracle_common import Checker, parse_args, run, tool

f32 = np.float32


def cubic(v):
    z0 = v[0]
    d1, d2, d3 = f32(v[1] - z0), f32(v[2] - z0), f32(v[3] - z0)
    a1 = f32(f32(d3 * f32(0.3333333)) + f32(f32(f32(3) * d1) - f32(f32(1.5) * d2)))
    a2 = f32(f32(f32(f32(2) * d2) - f32(f32(2.5) * d1)) - f32(f32(0.5) * d3))
    a3 = f32(f32(d3 * f32(0.1666667)) + f32(f32(f32(0.5) * d1) - f32(f32(0.5) * d2)))
    return z0, a1, a2, a3


def at(c, t):
    z0, a1, a2, a3 = c
    return f32(f32(f32(f32(f32(f32(t * a3) + a2) * t) + a1) * t) + z0)


def piece(rg, nint, nsub, igx, igy):
    """rg[r-1][c-1] float32; returns out[j-1][i-1]."""
    dl = f32(f32(1) / f32(nsub))
    cols = [cubic([rg[r - 1][c - 1] for r in range(igy - 1, igy + 3)]) for c in range(igx - 1, igx + 3)]
    out = []
    y = f32(1)
    for _ in range(nint):
        row = cubic([at(c, y) for c in cols])
        line = []
        x = f32(1)
        for _ in range(nint):
            line.append(at(row, x))
            x = f32(x + dl)
        out.append(line)
        y = f32(y + dl)
    return out


def main():
    args = parse_args()
    ck = Checker()
    rng = np.random.default_rng(17)
    cases = [("mdel4_inner", 4, 4, 3, 3), ("mdel4_closing", 5, 4, 2, 2), ("mdel5", 6, 5, 4, 3),
             ("mdel7_closing", 8, 7, 3, 4), ("mdel10", 10, 10, 2, 5), ("mdel13_closing", 14, 13, 5, 2)]
    nc, nr = 8, 8
    for name, nint, nsub, igx, igy in cases:
        rg = [[f32(v) for v in rng.uniform(-50, 50, nc)] for _ in range(nr)]
        text = "\n".join(" ".join(repr(float(v)) for v in row) for row in rg) + "\n"
        r = run([tool(args.build, "solvertool"), "cell3", str(nint), str(nsub), str(igx), str(igy), str(nc), str(nr)],
                input_text=text)
        want = piece(rg, nint, nsub, igx, igy)
        got = {}
        for line in r.stdout.splitlines():
            i, j, v = line.split()
            got[(int(i), int(j))] = f32(float(v))
        ck.check(len(got) == nint * nint, f"{name}: {len(got)} values for {nint * nint}")
        bad = [(i, j) for j in range(1, nint + 1) for i in range(1, nint + 1)
               if got.get((i, j)) != want[j - 1][i - 1]]
        print(f"{name}: {nint} x {nint} piece, {len(bad)} values differ")
        ck.check(not bad, f"{name}: values differ at {bad[:5]}")
    ck.finish()


if __name__ == "__main__":
    main()
