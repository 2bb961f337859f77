"""Cubic splines and splines under tension against SciPy and NumPy.

Cubic splines: random knots and values under every pair of end conditions
against scipy.interpolate.CubicSpline (coefficients, values held outside the
knots, integrals against .integrate and, times the distance from each piece's
own knot, against the polynomial pieces); interval searches against
numpy.searchsorted along one chain of calls, knots and points outside
included.

Splines under tension: tension 0 against the clamped CubicSpline; tension
above 0 against an independent solve of the tension spline's equations
(slope continuity of y = linear + M-weighted sinh terms, given or estimated
end slopes), with finite-difference checks that the second derivative is
continuous at the knots and that y'' - sigma^2 y is linear on each interval;
SNHCSH against NumPy.
"""
import os
import sys

import numpy as np
from scipy.interpolate import CubicSpline

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import run, run_checks, tool  # noqa: E402


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def close(a, b, tol, scale=None):
    a, b = np.asarray(a, float), np.asarray(b, float)
    s = np.max(np.abs(b)) if scale is None else scale
    return bool(np.all(np.abs(a - b) <= tol * max(s, 1e-300)))


def random_knots(rng, n):
    return np.cumsum(rng.uniform(0.1, 1.5, n)) - 2.0


def cubspl(build, ibcbeg, ibcend, cbeg, cend, x, y, t, lims):
    text = f"{len(x)}\n" + "\n".join(fmt(p) for p in zip(x, y)) + "\n"
    text += f"{len(t)}\n{fmt(t)}\n{len(lims)}\n" + "\n".join(fmt(p) for p in lims) + "\n"
    out = run([tool(build, "splinetool"), "cubspl", str(ibcbeg), str(ibcend), repr(cbeg), repr(cend)],
              input_text=text).stdout.split("\n")
    status = int(out[0].split()[1])
    n = len(x)
    table = np.array([[float(v) for v in line.split()] for line in out[1:1 + n]])
    vals = np.array([float(v) for v in out[1 + n:1 + n + len(t)]])
    ints = np.array([[float(v) for v in line.split()] for line in out[1 + n + len(t):1 + n + len(t) + len(lims)]])
    return status, table, vals, ints


def moment(cs, a, b):
    """Integral over [a, b] of the spline times the distance from each
    piece's own left knot, from SciPy's piece polynomials."""
    x = cs.x
    na = len(x) - 1

    def piece(v):
        return int(np.clip(np.searchsorted(x, v, side="right") - 1, 0, na - 1))

    def g(i, h):  # integral over [0, h] of s * p_i(s)
        c0, c1, c2, c3 = cs.c[:, i]
        return c3 * h**2 / 2 + c2 * h**3 / 3 + c1 * h**4 / 4 + c0 * h**5 / 5

    i1, i2 = piece(a), piece(b)
    total = g(i2, b - x[i2]) - g(i1, a - x[i1])
    for i in range(i1, i2):
        total += g(i, x[i + 1] - x[i])
    return total


def check_cubic(build, ck, rng):
    bc_name = {0: "not-a-knot", 1: 1, 2: 2}
    for n in (2, 3, 4, 7, 12):
        for beg in (0, 1, 2):
            for end in (0, 1, 2):
                if n == 2 and (beg == 0) != (end == 0):
                    continue  # SciPy has no mixed not-a-knot end for two points
                x = random_knots(rng, n)
                y = rng.uniform(-3, 3, n)
                cb, ce = rng.uniform(-2, 2, 2)
                bc = tuple("not-a-knot" if code == 0 else (bc_name[code], v) for code, v in ((beg, cb), (end, ce)))
                cs = CubicSpline(x, y, bc_type=bc)
                t = np.concatenate([x, rng.uniform(x[0] - 1, x[-1] + 1, 30)])
                lims = [tuple(sorted(rng.uniform(x[0] - 0.5, x[-1] + 0.5, 2))) for _ in range(8)]
                lims += [(x[0], x[-1]), (x[1], x[1])]
                status, tab, vals, ints = cubspl(build, beg, end, cb, ce, x, y, t, lims)
                what = f"n={n} ends {beg},{end}"
                ck.check(status == 0, f"{what}: status {status}")
                want = np.stack([cs.c[3], cs.c[2], 2 * cs.c[1], 6 * cs.c[0]], axis=1)
                for k in range(4):
                    # A row that vanishes (the third derivative of a parabola) is
                    # measured against the row before it over the smallest spacing.
                    scale = np.max(np.abs(want[:, k]))
                    if k > 0:
                        scale = max(scale, np.max(np.abs(want[:, k - 1])) / np.min(np.diff(x)))
                    ck.check(close(tab[:-1, k], want[:, k], 1e-12, scale), f"{what}: coefficient row {k + 1}")
                ck.check(tab[-1, 0] == y[-1], f"{what}: last value kept")
                ck.check(close(tab[-1, 1], cs(x[-1], 1), 1e-12, np.max(np.abs(want[:, 1]))), f"{what}: last slope")
                ck.check(close(vals, cs(np.clip(t, x[0], x[-1])), 1e-12), f"{what}: CUBVAL")
                ck.check(close(ints[:, 0], [cs.integrate(a, b) for a, b in lims], 1e-12), f"{what}: CUBINT")
                ck.check(close(ints[:, 1], [moment(cs, a, b) for a, b in lims], 1e-12), f"{what}: CUBINT2")
    # Refusals: one point, knots that repeat or fall.
    for x, want in (([0.0], -1), ([0.0, 1.0, 1.0], -2), ([0.0, 2.0, 1.0], -2)):
        status, _, _, _ = cubspl(build, 0, 0, 0.0, 0.0, np.array(x), np.zeros(len(x)), [], [])
        ck.check(status == want, f"refusal of {x}: {status}")


def check_interv(build, ck, rng):
    for lxt in (1, 2, 5, 40):
        xt = random_knots(rng, lxt)
        q = np.concatenate([xt, xt - 1e-12, rng.uniform(xt[0] - 2, xt[-1] + 2, 200), [xt[0] - 5, xt[-1] + 5]])
        q = np.concatenate([q, np.sort(q), np.sort(q)[::-1]])
        for name, knots in (("interv", xt), ("rinterv", xt[::-1])):
            text = f"{lxt}\n{fmt(knots)}\n{fmt(q)}\n"
            out = run([tool(build, "splinetool"), name], input_text=text).stdout.split()
            got = np.array(out, int).reshape(-1, 2)
            if name == "interv":
                flag = np.where(q < xt[0], -1, np.where(q >= xt[-1], 1, 0))
                left = np.clip(np.searchsorted(xt, q, side="right"), 1, lxt)
            else:
                # Decreasing knots: LEFT counts the knots above X.
                flag = np.where(q >= knots[0], -1, np.where(q < knots[-1], 1, 0))
                above = lxt - np.searchsorted(xt, q, side="right")
                left = np.where(flag == -1, 1, np.where(flag == 1, lxt, above))
            ck.check(np.array_equal(got[:, 1], flag), f"{name} {lxt}: MFLAG")
            ck.check(np.array_equal(got[:, 0], left), f"{name} {lxt}: LEFT")


def tcubspl(build, slp1, slpn, islpsw, sigma, x, y, t):
    text = f"{len(x)}\n" + "\n".join(fmt(p) for p in zip(x, y)) + f"\n{len(t)}\n{fmt(t)}\n"
    out = run([tool(build, "splinetool"), "tcubspl", repr(slp1), repr(slpn), str(islpsw), repr(sigma)],
              input_text=text).stdout.split("\n")
    n = len(x)
    status = int(out[0].split()[1])
    m = np.array([float(v) for v in out[1:1 + n]])
    sigmap = float(out[1 + n].split()[1])
    vals = np.array([float(v) for v in out[2 + n:2 + n + len(t)]])
    return status, m, sigmap, vals


def end_slope(x, y, s, last):
    """Slope at the end point that is exact for 1, x and cosh(s (x - end))
    through the three end points."""
    idx = [-1, -2, -3] if last else [0, 1, 2]
    xe = x[idx[0]]
    d = x[idx] - xe
    a = np.array([np.ones(3), d, np.cosh(s * d) - 1])
    c = np.linalg.solve(a, np.array([0.0, 1.0, 0.0]))
    return c @ y[idx]


def tension_solve(x, y, s, slp1, slpn):
    """Second derivatives M of the tension spline whose piece i is
    y = lin + (M_{i+1} (sinh(s d1)/sinh(s h) - d1/h) + M_i (sinh(s d2)/sinh(s h) - d2/h)) / s^2,
    from the end slopes and the slope continuity at the interior knots. With
    p = (s/sinh(s h) - 1/h)/s^2 and q = (s coth(s h) - 1/h)/s^2 the piece's
    slope is dd + p M_{i+1} - q M_i at its left end, dd + q M_{i+1} - p M_i at its right."""
    n = len(x)
    h = np.diff(x)
    dd = np.diff(y) / h
    p = (s / np.sinh(s * h) - 1 / h) / s**2
    q = (s / np.tanh(s * h) - 1 / h) / s**2
    a = np.zeros((n, n))
    r = np.zeros(n)
    a[0, 0], a[0, 1], r[0] = -q[0], p[0], slp1 - dd[0]
    for i in range(1, n - 1):
        a[i, i - 1], a[i, i], a[i, i + 1] = -p[i - 1], q[i - 1] + q[i], -p[i]
        r[i] = dd[i] - dd[i - 1]
    a[n - 1, n - 2], a[n - 1, n - 1], r[n - 1] = -p[n - 2], q[n - 2], slpn - dd[n - 2]
    return np.linalg.solve(a, r)


def tension_value(x, y, m, s, t):
    i = np.clip(np.searchsorted(x, t, side="right") - 1, 0, len(x) - 2)
    d1, d2, h = t - x[i], x[i + 1] - t, x[i + 1] - x[i]
    lin = (y[i + 1] * d1 + y[i] * d2) / h
    sh = np.sinh(s * h)
    return lin + (m[i + 1] * (np.sinh(s * d1) / sh - d1 / h) + m[i] * (np.sinh(s * d2) / sh - d2 / h)) / s**2


def check_tension(build, ck, rng):
    # Tension 0, given slopes: the clamped cubic spline.
    for n in (2, 3, 6, 11):
        x, y = random_knots(rng, n), rng.uniform(-2, 2, n)
        s1, sn = rng.uniform(-1, 1, 2)
        cs = CubicSpline(x, y, bc_type=((1, s1), (1, sn)))
        t = rng.uniform(x[0], x[-1], 40)
        status, m, sigmap, vals = tcubspl(build, s1, sn, 0, 0.0, x, y, t)
        ck.check(status == 0 and sigmap == 0.0, f"tension 0, n={n}: status {status}")
        ck.check(close(m, cs(x, 2), 1e-12), f"tension 0, n={n}: second derivatives")
        ck.check(close(vals, cs(t), 1e-12), f"tension 0, n={n}: values")

    # Tension above 0, given and estimated slopes.
    for n, sigma in ((3, 0.5), (6, 2.0), (8, -4.0), (12, 15.0)):
        for islpsw in (0, 1, 2, 3):
            x, y = random_knots(rng, n), rng.uniform(-2, 2, n)
            s1, sn = rng.uniform(-1, 1, 2)
            s = abs(sigma) * (n - 1) / (x[-1] - x[0])
            e1 = end_slope(x, y, s, False) if islpsw >= 2 else s1
            en = end_slope(x, y, s, True) if islpsw in (1, 3) else sn
            want_m = tension_solve(x, y, s, e1, en)
            t = np.concatenate([x, rng.uniform(x[0], x[-1], 60)])
            status, m, sigmap, vals = tcubspl(build, s1, sn, islpsw, sigma, x, y, t)
            what = f"tension {sigma}, n={n}, ISLPSW {islpsw}"
            ck.check(status == 0, f"{what}: status {status}")
            ck.check(abs(sigmap - s) <= 1e-15 * s, f"{what}: scaled tension {sigmap} vs {s}")
            ck.check(close(m, want_m, 1e-6), f"{what}: second derivatives {m} vs {want_m}")
            ck.check(close(vals, tension_value(x, y, want_m, s, t), 1e-6, np.max(np.abs(y))), f"{what}: values")
            ck.check(close(vals[:n], y, 1e-12), f"{what}: interpolation at the knots")

            # Finite differences of the evaluated curve: y'' continuous at the
            # interior knots (left and right one-sided stencils agree with M),
            # and y'' - s^2 y linear inside each interval.
            hstep = 1e-3 * np.min(np.diff(x))
            if sigma > 10:
                continue  # the stencil's truncation error grows as s^4
            for i in range(1, n - 1):
                # One-sided second-order stencils ending on the knot.
                left = x[i] - np.arange(4) * hstep
                right = x[i] + np.arange(4) * hstep
                _, _, _, fv = tcubspl(build, s1, sn, islpsw, sigma, x, y, np.concatenate([left, right]))
                d2l = (2 * fv[0] - 5 * fv[1] + 4 * fv[2] - fv[3]) / hstep**2
                d2r = (2 * fv[4] - 5 * fv[5] + 4 * fv[6] - fv[7]) / hstep**2
                scale = np.max(np.abs(m)) + 1
                ck.check(abs(d2l - d2r) <= 1e-4 * scale * (1 + s * s), f"{what}: y'' jumps at knot {i + 1}")
                ck.check(abs(d2l - m[i]) <= 1e-4 * scale * (1 + s * s), f"{what}: y'' left of knot {i + 1}")
            for i in range(n - 1):
                centres = x[i] + np.array([0.2, 0.4, 0.6, 0.8]) * (x[i + 1] - x[i])
                pts = np.concatenate([[c - hstep, c, c + hstep] for c in centres])
                _, _, _, fv = tcubspl(build, s1, sn, islpsw, sigma, x, y, pts)
                fv = fv.reshape(-1, 3)
                g = (fv[:, 0] - 2 * fv[:, 1] + fv[:, 2]) / hstep**2 - s * s * fv[:, 1]
                # Second difference of g over equal steps is 0 for a linear g.
                bend = g[0] - 2 * g[1] + g[2], g[1] - 2 * g[2] + g[3]
                scale = (np.max(np.abs(m)) + s * s * np.max(np.abs(y)) + 1)
                ck.check(max(map(abs, bend)) <= 1e-4 * scale, f"{what}: y'' - s^2 y bends on interval {i + 1}")


def check_snhcsh(build, ck, _rng):
    x = np.concatenate([np.geomspace(1e-3, 700, 120), [2.2, 3.9, 5.1, 6.1, 2.2000001, 6.0999999]])
    x = np.concatenate([x, -x[:10]])
    out = run([tool(build, "splinetool"), "snhcsh"], input_text=fmt(x) + "\n").stdout.split()
    got = np.array(out, float).reshape(-1, 7)
    ax = np.abs(x)
    sinhm = np.sinh(ax) / ax - 1
    coshm = np.cosh(ax) - 1
    series = ax**2 / 24 + ax**4 / 720 + ax**6 / 40320 + ax**8 / 3628800
    coshmm = np.where(ax < 0.1, series, (np.cosh(ax) - 1 - ax**2 / 2) / np.where(ax < 0.1, 1, ax**2))
    for col, want, name in ((0, sinhm, "sinhm alone"), (1, sinhm, "sinhm with coshm"), (2, coshm, "coshm with sinhm"),
                            (3, coshm, "coshm alone"), (4, coshmm, "coshmm alone"), (5, sinhm, "sinhm with coshmm"),
                            (6, coshmm, "coshmm with sinhm")):
        rel = np.abs(got[:, col] / want - 1)
        ck.check(np.max(rel) < 1e-6, f"SNHCSH {name}: relative error {np.max(rel):.2e} at x={x[np.argmax(rel)]}")
    # Beyond exp's range: finite, and equal to the leading exponential term.
    big = np.array([709.9, 712.0, 715.5])
    out = run([tool(build, "splinetool"), "snhcsh"], input_text=fmt(big) + "\n").stdout.split()
    got = np.array(out, float).reshape(-1, 7)
    ck.check(bool(np.all(np.isfinite(got[:, [0, 1, 5]]))), "SNHCSH sinhm finite beyond exp's range")
    ck.check(close(np.log(got[:, 0]), big - np.log(2 * big), 1e-14), "SNHCSH sinhm beyond exp's range")
    ck.check(bool(np.all(np.isfinite(got[:, [4, 6]]))), "SNHCSH coshmm finite beyond exp's range")
    ck.check(close(np.log(got[:, 4]), big - np.log(2) - 2 * np.log(big), 1e-14), "SNHCSH coshmm beyond exp's range")
    ck.check(bool(np.isfinite(got[0, 2]) and np.isfinite(got[0, 3])), "SNHCSH coshm finite at 709.9")


if __name__ == "__main__":
    run_checks(24, [check_cubic, check_interv, check_tension, check_snhcsh])
