"""ipmtrans checked with NumPy in single precision.

Log mode on a model whose resistivities run from 0.003 to 1000 (so the
logarithms are shifted by a whole number) and on one whose resistivities
are all 1 or more (no shift); merge mode on two models of
tests/data/ipm/make_models.py with IPD data files made here (header lines
of both kinds, missing markers 9999 copied as they are). Every written
value is compared with its closed form within half the last printed digit,
and every column that is only copied is compared as text with its edit
descriptor applied to the single-precision value.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_common as oc  # noqa: E402
import test_apps_ipmslice as slice_oracle  # noqa: E402  (the IPM parser)

F = np.float32
# Model line: (3F10.1,1X,F9.2,2F5.1,2(F10.2,F5.1),4F10.2) over columns 1 to 14.
MODEL_FIELDS = [(10, 1), (10, 1), (10, 1), (9, 2), (5, 1), (5, 1), (10, 2), (5, 1), (10, 2), (5, 1),
                (10, 2), (10, 2), (10, 2), (10, 2)]
MODEL_STARTS = [0, 10, 20, 31, 40, 45, 50, 60, 65, 75, 80, 90, 100, 110]
# Data line: (F10.1,F10.2,4F10.1,6F10.2).
DATA_DECIMALS = [1, 2, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2]


def model_fields(line):
    return [line[s:s + w] for s, (w, _) in zip(MODEL_STARTS, MODEL_FIELDS)]


def model_text(rows_values):
    """Expected field texts of a row of float32 values (columns 1 to 14)."""
    return ["%*.*f" % (w, d, float(v)) for (w, d), v in zip(MODEL_FIELDS, rows_values)]


def write_model(path, res, seed):
    rng = np.random.RandomState(seed)
    lines = ["! log test model", "  Stn  GridE  GridN  Elev"]
    k = 0
    for stn in range(0, 500, 50):
        for d in (0, 20, 50, 90):
            lines.append("%d %.1f %.1f %.2f %.1f %.1f %.2f %.1f %.2f %.1f %.4g %.2f %.3f %.3f" % (
                stn, 1000 + stn, 5000, 300 - d, rng.uniform(0, 9), rng.uniform(0, 9), rng.uniform(0, 99),
                rng.uniform(0, 9), rng.uniform(0, 99), rng.uniform(0, 9), res[k], rng.uniform(0, 50),
                rng.uniform(0, 40), rng.uniform(0, 5)))
            k += 1
    open(path, "w").write("\n".join(lines) + "\n")


def check_log_mode(ck, exe, tmp, name, res):
    write_model(os.path.join(tmp, name + ".ipm"), res, len(name))
    r = oc.run([exe, name, name + "_log.ipm"], cwd=tmp, check=False)
    ck.check(r.returncode == 0, f"{name}: status {r.returncode} {r.stderr}")
    rows = slice_oracle.parse_model(os.path.join(tmp, name + ".ipm"))
    logs = np.array([F(np.log10(np.float64(v))) for v in rows[:, 11]], dtype=F)
    m = logs.min()
    f = F(np.trunc(m))
    if f > m:
        f = F(f - F(1.0))
    want = logs - f if f < 0 else logs
    out = open(os.path.join(tmp, name + "_log.ipm")).read().split("\n")
    ck.check(out[:2] == ["! log test model", "  Stn  GridE  GridN  Elev"], f"{name}: header lines")
    data = out[2:-1]
    ck.check(len(data) == len(rows) and all(len(line) == 120 for line in data), f"{name}: line count and width")
    for line, row, w in zip(data, rows, want):
        fields = model_fields(line)
        expect = model_text(row[1:15])
        ck.check(all(a == b for k, (a, b) in enumerate(zip(fields, expect)) if k != 10),
                 f"{name}: copied columns of {line}")
        ck.check(abs(float(fields[10]) - float(w)) <= 0.005 + 1e-6, f"{name}: log column {fields[10]} vs {w}")
    return f


def main():
    args = oc.parse_args()
    ck = oc.Checker()
    exe = oc.program(args.build, "ipmtrans")
    with oc.tempdir() as tmp:
        rng = np.random.RandomState(11)
        shifted = np.round(10 ** rng.uniform(-2.5, 3, 40), 4)
        f = check_log_mode(ck, exe, tmp, "low", shifted)
        ck.check(f == -3.0, f"low: shift {f}")
        plain = np.round(10 ** rng.uniform(0, 3, 40), 2)
        plain[0] = 1.0
        f = check_log_mode(ck, exe, tmp, "high", plain)
        ck.check(f == 0.0, f"high: shift {f}")

        # Merge mode: two models of the same line, data files of ten readings.
        oc.run([sys.executable, os.path.join(args.data, "ipm", "make_models.py"), tmp])
        os.rename(os.path.join(tmp, "oblique.ipm"), os.path.join(tmp, "line1.ipm"))
        os.rename(os.path.join(tmp, "ew.ipm"), os.path.join(tmp, "line1ip.ipm"))
        rd = np.round(rng.uniform(-100, 1000, (10, 12)), 2).astype(F)
        cd = np.round(rng.uniform(-100, 1000, (10, 12)), 2).astype(F)
        rd[3, 7] = F(9999.0)
        cd[5, 9] = F(9999.0)
        res_lines = ["! resistivity data", "  plt   depth ...", ""] + [
            " ".join("%.2f" % v for v in row) for row in rd]
        chg_lines = ["\"chargeability data"] + [",".join("%.2f" % v for v in row) for row in cd[:5]] + [
            "PLT again"] + [" ".join("%.2f" % v for v in row) for row in cd[5:]]
        open(os.path.join(tmp, "line1.ipd"), "w").write("\n".join(res_lines) + "\n")
        open(os.path.join(tmp, "line1ip.ipd"), "w").write("\n".join(chg_lines) + "\n")
        r = oc.run([exe, "line1.ipm", "line1ip.ipm", "merged.ipm"], cwd=tmp, check=False)
        ck.check(r.returncode == 0, f"merge: status {r.returncode} {r.stdout[-300:]} {r.stderr}")

        a = slice_oracle.parse_model(os.path.join(tmp, "line1.ipm"))
        b = slice_oracle.parse_model(os.path.join(tmp, "line1ip.ipm"))
        want = a.copy()
        for c in (9, 10, 13, 14):
            want[:, c] = b[:, c]
        out = open(os.path.join(tmp, "merged.ipm")).read().split("\n")
        ck.check(out[:2] == ["! model oblique", "   Stn  GridE  GridN  Elev  ..."], "merge: header lines")
        data = out[2:-1]
        ck.check(len(data) == len(want), "merge: model line count")
        ck.check(all(model_fields(line) == model_text(row[1:15]) for line, row in zip(data, want)),
                 "merge: model lines")

        got = open(os.path.join(tmp, "merged.ipd")).read().split("\n")
        ck.check(got[:3] == ["! resistivity data", "  plt   depth ...", ""], f"merge: data headers {got[:3]}")
        lines = got[3:-1]
        ck.check(len(lines) == 10 and got[-1] == "", "merge: data line count")
        for k, line in enumerate(lines):
            row = cd[k].copy()
            for c in (6, 7, 10):
                row[c] = rd[k, c]
            expect = "".join("%10.*f" % (d, float(v)) for d, v in zip(DATA_DECIMALS, row))
            ck.check(line == expect, f"merge: data line {k + 1}\n{line}\n{expect}")
    ck.finish()


if __name__ == "__main__":
    main()
