"""Text-field decoders and field edits against independent conversions.

DCDOUB and DCREAL are held against NumPy's correctly rounded conversion of
the decimal value they are meant to read (the first 17 digits, later digits
before the point counted as zeros); the Fw.d, Ew.d and free-format real edits
against exact decimal arithmetic (Python's decimal module, ties to even on the
exact binary value).
"""
import random
from decimal import Decimal, ROUND_HALF_EVEN, getcontext

import numpy as np

from oracle_common import Checker, parse_args, run, tool

getcontext().prec = 1200
EPS = 2.0 ** -52
BOUND = float(np.float32(1.0e28))


def run_tool(build, lines):
    r = run([tool(build, "decodetool")], input_text="\n".join(lines) + "\n")
    out = r.stdout.split("\n")
    return out[:len(lines)]


# ---- DCDOUB / DCREAL -------------------------------------------------------

def number_text(rng):
    sign = rng.choice(["", "", "-", "+"])
    nint = rng.randint(0, 20)
    nfrac = rng.randint(0, 20) if rng.random() < 0.7 else 0
    if nint + nfrac == 0:
        nint = 1
    ip = "".join(rng.choice("0123456789") for _ in range(nint))
    fp = "".join(rng.choice("0123456789") for _ in range(nfrac))
    if ip and rng.random() < 0.6:
        ip = str(rng.randint(1, 9)) + ip[1:]
    body = ip + ("." + fp if nfrac or rng.random() < 0.2 else "")
    exp = ""
    if rng.random() < 0.8:
        exp = rng.choice("EeDd") + rng.choice(["", "+", "-"]) + str(rng.randint(0, 320))
    return sign + body + exp


def meant_value(text):
    """Decimal value of the first 17 digits; (value, E + POWER) or None."""
    t = text
    sign = -1 if t.startswith("-") else 1
    t = t.lstrip("+-")
    mant, expo = t, 0
    for letter in "EeDd":
        if letter in t:
            mant, e = t.split(letter)
            expo = int(e)
            break
    ip, _, fp = mant.partition(".")
    digits = ip + fp
    kept_int = ip[:17]
    ndec = max(0, len(ip) - 17)
    kept_frac = fp[:max(0, 17 - len(ip))]
    power = len(kept_int)
    if not digits:
        return None
    value = Decimal(sign) * Decimal((kept_int or "0") + "." + (kept_frac or "0")) * (Decimal(10) ** (expo + ndec))
    return value, expo + ndec + power, len(kept_int) + len(kept_frac) + abs(expo + ndec)


def check_dcdoub(build, chk, rng):
    texts = [number_text(rng) for _ in range(3000)]
    texts += ["1E300", "1E299", "9.99999999999999999E299", "0.5E300", "1E-299", "1E-300", "1E-301",
              "12345678901234567890E280", "0.000001E-295", "1.5D2", "-.25e-1", "6.02214076D23"]
    out = run_tool(build, ["dcdoub\t" + t for t in texts])
    for t, line in zip(texts, out):
        ierr_s, val_s = line.split()
        ierr, got = int(ierr_s), float.fromhex(val_s)
        mv = meant_value(t)
        value, window, steps = mv
        if window > 300:
            chk.check(ierr == -1, f"DCDOUB {t!r}: beyond the window must fail, got {ierr}")
            continue
        if window <= -300:
            chk.check(ierr == len(t) + 1 and got == 0.0, f"DCDOUB {t!r}: below the window gives 0, got {ierr} {got}")
            continue
        ref = float(np.float64(str(value)))
        tol = (steps + 2) * EPS * abs(ref) + (steps + 2) * 5e-324
        chk.check(ierr == len(t) + 1, f"DCDOUB {t!r}: status {ierr}, expected {len(t) + 1}")
        chk.check(abs(got - ref) <= tol, f"DCDOUB {t!r}: {got!r} vs numpy {ref!r}")


def check_dcreal(build, chk, rng):
    texts = []
    for _ in range(2000):
        m = rng.uniform(1.0, 10.0)
        e = rng.randint(-40, 27)
        texts.append(f"{rng.choice(['', '-'])}{m:.{rng.randint(1, 12)}f}{rng.choice('EeDd')}{e}")
    texts += ["1E28", "-1E28", "9.9999995E27", "9.99999944E27", "9.9E27", "2E28", "1E38"]
    out = run_tool(build, ["dcreal\t" + t for t in texts])
    for t, line in zip(texts, out):
        ierr_s, val_s = line.split()
        ierr, got = int(ierr_s), float.fromhex(val_s)
        value = meant_value(t)[0]
        dref = float(np.float64(str(value)))
        if abs(dref) >= BOUND * (1 + 1e-12):
            chk.check(ierr == -1, f"DCREAL {t!r}: at or above 1.0E28 must fail, got {ierr}")
            continue
        if abs(dref) >= BOUND * (1 - 1e-12):
            continue  # too close to the bound to tell from outside
        ref = float(np.float32(dref))
        ulp = float(np.spacing(np.float32(abs(ref)))) if ref != 0 else 1.5e-45
        chk.check(ierr == len(t) + 1, f"DCREAL {t!r}: status {ierr}")
        chk.check(abs(got - ref) <= ulp, f"DCREAL {t!r}: {got!r} vs numpy {ref!r}")


# ---- Fw.d / Ew.d / free-format ---------------------------------------------

def stars(w):
    return "*" * max(w, 1)


def fit(sign, body, w, optional_zero):
    if optional_zero and len(sign) + len(body) + 1 <= w:
        body = "0" + body
    s = sign + body
    return stars(w) if len(s) > w else " " * (w - len(s)) + s


def ref_F(v, w, d, k):
    x = abs(Decimal(v)).scaleb(k)
    q = x.quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_EVEN)
    digits = str(int(q.scaleb(d))).rjust(d + 1, "0")
    ip, fp = digits[:len(digits) - d].lstrip("0"), digits[len(digits) - d:]
    sign = "-" if np.signbit(v) else ""
    return fit(sign, ip + "." + fp, w, ip == "")


def ref_E(v, w, d, k):
    a = abs(Decimal(v))
    sig = d + 1 if k > 0 else d + k
    if a == 0:
        n, e10 = 0, 0
        digits = "0" * sig
        expo = 0
    else:
        e10 = a.adjusted()
        n = int((a.scaleb(sig - 1 - e10)).to_integral_value(rounding=ROUND_HALF_EVEN))
        if n >= 10 ** sig:
            n //= 10
            e10 += 1
        digits = str(n)
        expo = e10 + 1 - k
    if k > 0:
        mant = digits[:k] + "." + digits[k:]
    else:
        mant = "." + "0" * (-k) + digits
    ae = abs(expo)
    es = "-" if expo < 0 else "+"
    if ae <= 99:
        ex = "E" + es + f"{ae:02d}"
    elif ae <= 999:
        ex = es + str(ae)
    else:
        return stars(w)
    sign = "-" if np.signbit(v) else ""
    return fit(sign, mant + ex, w, k <= 0)


def ref_free(f):
    v = float(f)
    a = abs(Decimal(v))
    sign = "-" if np.signbit(v) else ""
    if a != 0:
        e10 = a.adjusted()
        n = int(a.scaleb(6 - e10).to_integral_value(rounding=ROUND_HALF_EVEN))
        if n >= 10 ** 7:
            e10 += 1
        if -1 <= e10 <= 6:
            return ref_F(v, 11, 6 - e10, 0) + "    "
    return ref_E(v, 15, 7, 1)


def check_edits(build, chk, rng):
    cases = []
    for _ in range(3000):
        kind = rng.random()
        if kind < 0.3:
            v = rng.randint(-4000, 4000) / rng.choice([2, 4, 8, 16, 32, 64])  # exact ties
        elif kind < 0.6:
            v = float(np.float32(rng.uniform(-1, 1) * 10 ** rng.randint(-8, 9)))
        else:
            v = rng.uniform(-1, 1) * 10 ** rng.uniform(-120, 120)
        if rng.random() < 0.5:
            d = rng.randint(0, 6)
            k = rng.choice([0, 0, 0, 1, 2, -1])
            w = rng.randint(d + 2, d + 14)
            if d + k >= 0:
                cases.append(("F", v, w, d, k))
        else:
            d = rng.randint(1, 8)
            k = rng.choice([0, 0, 1, 1, 2, -1])
            if k <= -d or k > d + 1:
                k = 0
            w = rng.randint(d + 4, d + 10)
            cases.append(("E", v, w, d, k))
    cases += [("F", -0.0, 6, 2, 0), ("F", 2.5, 3, 0, 0), ("F", 0.125, 5, 2, 0), ("E", 1234.5, 12, 4, 0),
              ("E", 1.0e-101, 10, 3, 0), ("E", 9.9996, 10, 3, 0), ("F", 1.2999999523162842, 8, 2, 1)]
    out = run_tool(build, [f"{c}\t{v.hex()}\t{w}\t{d}\t{k}" for c, v, w, d, k in cases])
    for (c, v, w, d, k), line in zip(cases, out):
        want = "[" + (ref_F(v, w, d, k) if c == "F" else ref_E(v, w, d, k)) + "]"
        chk.check(line == want, f"{c}{w}.{d} with {k}P of {v!r}: {line} vs {want}")

    floats = [np.float32(rng.uniform(-1, 1) * 10 ** rng.uniform(-12, 12)) for _ in range(3000)]
    floats += [np.float32(x) for x in (0.0, -0.0, 0.1, 0.09999999, 0.099999994, 9999999.0, 9999999.5,
                                       10000000.0, 1.0, 1.0e10, 123.456, 3.4028235e38, 1.0e-45)]
    out = run_tool(build, [f"free\t{float(f).hex()}" for f in floats])
    for f, line in zip(floats, out):
        want = "[" + ref_free(f) + "]"
        chk.check(line == want, f"free-format {float(f)!r}: {line} vs {want}")


def main():
    args = parse_args()
    chk = Checker()
    rng = random.Random(20261212)
    check_dcdoub(args.build, chk, rng)
    check_dcreal(args.build, chk, rng)
    check_edits(args.build, chk, rng)
    chk.finish()


if __name__ == "__main__":
    main()
