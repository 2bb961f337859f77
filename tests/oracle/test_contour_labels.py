"""Contour labels against an independent Python formatting of the label rule:
fixed form with four decimals below 1000, otherwise a mantissa in [1, 10)
found by single-precision divisions by 10, rounded to four decimals with
halves away from zero (exact decimal arithmetic on the single-precision
product), carried into the exponent when it rounds to 10, no sign when all
digits are zero, right-justified in 10 columns, decimals shed while the text
is longer than 10. Values: worked examples, powers of ten, near-ties, carry
cases and random levels over the whole single-precision range."""
import os
import sys
from decimal import ROUND_HALF_UP, Decimal

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tool  # noqa: E402

F32 = np.float32


def half_away(x):
    return int(Decimal(float(x)).to_integral_value(rounding=ROUND_HALF_UP))


def text(v, d):
    a = abs(v)
    e = 0
    if Decimal(10) ** (10 - d - 3) > Decimal(float(a)):
        n = half_away(F32(a * F32(10 ** d)))
    else:
        m = a
        while m >= F32(10):
            m = F32(m / F32(10))
            e += 1
        n = half_away(F32(m * F32(10 ** d)))
        if n == 10 ** (d + 1):
            n, e = 10 ** d, e + 1
    whole, frac = divmod(n, 10 ** d)
    s = ("-" if v < 0 and n != 0 else "") + str(whole)
    if d > 0:
        s += "." + str(frac).zfill(d)
    if e:
        s += "E%+d" % e
    return s


def label(v):
    for d in (4, 3, 2, 1):
        s = text(v, d)
        if len(s) <= 10:
            return s.rjust(10)
    raise AssertionError(f"no label fits for {v}")


def values(rng):
    worked = [100, -2.5, 0.001, 0, -0.00001, 1000, 1500, 12345.678, -12345.678]
    for v in worked:
        yield F32(v)
    for k in range(-8, 39):
        for sign in (1, -1):
            yield F32(sign * 10.0 ** k)
            yield F32(sign * 9.99995 * 10.0 ** k)
            yield F32(sign * 9.99994 * 10.0 ** k)
    for k in range(200):  # near the halfway points of the fourth decimal
        yield F32((int(rng.integers(0, 10_000_000)) + 0.5) / 1e4)
    for x in rng.uniform(-38, 38.5, 800):
        yield F32(rng.choice([-1, 1]) * 10.0 ** x)
    for x in rng.uniform(-1000, 1000, 300):
        yield F32(x)


def main():
    args = parse_args()
    exe = tool(args.build, "contourtool")
    chk = Checker()
    with np.errstate(over="ignore"):  # values beyond the single-precision range become inf and are dropped
        vals = list(values(np.random.default_rng(1807)))
    vals = [v for v in vals if np.isfinite(v)]
    out = run([exe, "fmtnum"], input_text="".join(float(v).hex() + "\n" for v in vals)).stdout.splitlines()
    chk.check(len(out) == len(vals), f"{len(out)} labels for {len(vals)} values")
    for v, got in zip(vals, out):
        want = "|" + label(v) + "|"
        chk.check(got == want, f"{float(v)!r}: {got} != {want}")
    expected_worked = ["  100.0000", "   -2.5000", "    0.0010", "    0.0000", "    0.0000", " 1.0000E+3",
                       " 1.5000E+3", " 1.2346E+4", "-1.2346E+4"]
    for got, want in zip(out, expected_worked):
        chk.check(got == "|" + want + "|", f"worked example {got} != {want}")
    chk.finish()


if __name__ == "__main__":
    main()
