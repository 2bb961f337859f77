"""Node constraints bit for bit in single precision.

Nearest-node assignment and the constraint words are computed here with
NumPy float32 scalars, one rounding per operation, in the order the method
gives: X = x - XOGU; IG = NINT(X + 0.000001) half away from zero, less 1 when
IG - X > 0.4999; dx = X - IG, r2 = dx*dx + dy*dy, weight = 1/(r2 + SLOPE),
accumulated point by point into w1, w2, w3, w6. Then per node: w1 below
1.0E-7 is no data; s = 1/w1, mean offsets and value, w1 = w2*w2 + w3*w3;
fixed within 0.0025, otherwise a quadrant code and, in the interior, the six
coefficients F1 = (DX + 2*DY + 1)*DX, B5 = 4/(F1 + DY*DY + DY),
B4 = B5*F1*0.5 - 1, B3 = (DY + 1)*B5*DX - 2*B4, c1 = B3 + B4 - B5*DX,
c2 = B5*DX + 2 - (B5*DY*DY + 2*B4 + B3), c3 = B3, c4 = B4, c5 = B5*z,
c6 = 1/(1 + c1 + c2 + c3 + c4 + B5), each left to right. ASSIGN and BWTS
(tests/tools/solvertool chain, no relaxation sweep) must give the same floats,
codes and start values.
"""
import math

import numpy as np

from oracle_common import Checker, parse_args, run, tool

f32 = np.float32


def nint(v):
    v = float(v)
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def model(nc, nr, slope, pts):
    slope = f32(slope)
    B = np.zeros((nr * nc, 6), np.float32)
    for x, y, z in pts:
        X, Y = f32(x), f32(y)  # the array origin is 0
        ig = nint(f32(X + f32(0.000001)))
        if f32(ig) - X > f32(0.4999):
            ig -= 1
        jg = nint(f32(Y + f32(0.000001)))
        if f32(jg) - Y > f32(0.4999):
            jg -= 1
        if not (1 <= ig <= nc and 1 <= jg <= nr):
            continue
        k = (jg - 1) * nc + ig - 1
        dx, dy = f32(X - f32(ig)), f32(Y - f32(jg))
        r2 = f32(f32(dx * dx) + f32(dy * dy))
        w = f32(f32(1) / f32(r2 + slope))
        B[k, 0] = f32(B[k, 0] + w)
        B[k, 1] = f32(B[k, 1] + f32(w * dx))
        B[k, 2] = f32(B[k, 2] + f32(w * dy))
        B[k, 5] = f32(B[k, 5] + f32(w * f32(z)))
    code = np.zeros(nr * nc, int)
    zv = {}
    for k in range(nr * nc):
        w = B[k]
        if w[0] < f32(1.0e-7):
            w[0] = f32(0)
        if w[0] == f32(0):
            continue
        s = f32(f32(1) / w[0])
        w[1], w[2], w[5] = f32(w[1] * s), f32(w[2] * s), f32(w[5] * s)
        w[0] = f32(f32(w[1] * w[1]) + f32(w[2] * w[2]))
        zv[k] = w[5]
        if w[0] <= f32(0.0025):
            code[k] = -1
        else:
            code[k] = {(False, False): 1, (True, False): 2, (True, True): 3, (False, True): 4}[(bool(w[1] < 0), bool(w[2] < 0))]
    for j in range(3, nr - 1):
        for i in range(3, nc - 1):
            k = (j - 1) * nc + i - 1
            if code[k] <= 0:
                continue
            w = B[k]
            DX, DY, z = f32(abs(w[1])), f32(abs(w[2])), w[5]
            one, two, four, half = f32(1), f32(2), f32(4), f32(0.5)
            F1 = f32(f32(f32(DX + f32(two * DY)) + one) * DX)
            B5 = f32(four / f32(f32(F1 + f32(DY * DY)) + DY))
            B4 = f32(f32(f32(B5 * F1) * half) - one)
            B3 = f32(f32(f32(f32(DY + one) * B5) * DX) - f32(two * B4))
            c1 = f32(f32(B3 + B4) - f32(B5 * DX))
            c2 = f32(f32(f32(B5 * DX) + two) - f32(f32(f32(B5 * f32(DY * DY)) + f32(two * B4)) + B3))
            c5 = f32(B5 * z)
            c6 = f32(one / f32(f32(f32(f32(f32(one + c1) + c2) + B3) + B4) + B5))
            B[k] = [c1, c2, B3, B4, c5, c6]
    return B, code, zv


def main():
    args = parse_args()
    ck = Checker()
    rng = np.random.default_rng(23)
    cases = []
    for name, nc, nr, slope, n in [("slope10", 15, 12, 10.0, 160), ("slope01", 11, 13, 0.1, 120),
                                   ("sparse", 20, 16, 10.0, 40)]:
        pts = [(f32(rng.uniform(0.3, nc + 0.7)), f32(rng.uniform(0.3, nr + 0.7)), f32(rng.uniform(-9, 9)))
               for _ in range(n)]
        # points on the rounding limits and close to nodes
        pts += [(f32(3.5), f32(4.0), f32(1.5)), (f32(5.50005), f32(6.0), f32(2.5)), (f32(7.03), f32(8.0), f32(-4)),
                (f32(8.0), f32(9.06), f32(6)), (f32(nc + 0.5), f32(2.0), f32(3))]
        cases.append((name, nc, nr, slope, pts))
    for name, nc, nr, slope, pts in cases:
        text = "".join(f"{float(x)!r} {float(y)!r} {float(z)!r}\n" for x, y, z in pts)
        r = run([tool(args.build, "solvertool"), "chain", str(nc), str(nr), repr(slope), "0", "0", "1"],
                input_text=text)
        B, code, zv = model(nc, nr, slope, pts)
        bad = []
        for line in r.stdout.splitlines():
            f = line.split()
            if f[0] == "stats":
                continue
            i, j = int(f[0]), int(f[1])
            k = (j - 1) * nc + i - 1
            words = [f32(float(v)) for v in f[4:10]]
            if int(f[3]) != code[k] or any(a != b for a, b in zip(words, B[k])):
                bad.append((i, j))
            if k in zv and f32(float(f[2])) != zv[k]:
                bad.append((i, j, "z"))
        ndata = int(np.count_nonzero(code))
        print(f"{name}: {ndata} data nodes, {len(bad)} differ")
        ck.check(not bad, f"{name}: nodes differ: {bad[:5]}")
    ck.finish()


if __name__ == "__main__":
    main()
