#!/usr/bin/python3
"""obsadjust against NumPy doing the same work.

Makes a gravity pair of observation files (bench/scale.py's generator: a
local file and a regional one with one missing value), then runs

  obsadjust local.obs - regional_grav.obs residual.obs 5 0.01

and a NumPy script that reads the same two files, drops the station whose
regional value is missing, computes (local - regional) and the error
|value * 5 / 100| + 0.01 in single precision like obsadjust, and writes the
same rows (3F10.1, 2F14.4) under the count. The two outputs must be the same
bytes. Both are timed as child processes (user + system CPU), best of
--repeat.

Usage: bench/obsadjust_numpy.py [--build DIR] [--stations N] [--repeat N]
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scale  # noqa: E402

NUMPY_SCRIPT = r'''
import sys
import numpy as np
local_path, regional_path, out_path = sys.argv[1:4]
with open(local_path) as f:
    n = int(f.readline().split("!")[0])
    loc = np.loadtxt(f, dtype=np.float32, max_rows=n, ndmin=2)
with open(regional_path) as f:
    f.readline()
    reg = np.loadtxt(f, dtype=np.float32, max_rows=n, ndmin=2)
keep = ~np.isnan(reg[:, 3])
if np.any(np.abs(loc[keep, 0] - reg[keep, 0]) + np.abs(loc[keep, 1] - reg[keep, 1])
          + np.abs(loc[keep, 2] - reg[keep, 2]) > np.float32(1)):
    sys.exit("data locations do not agree")
rows = loc[keep]
value = (rows[:, 3] - reg[keep, 3]) * np.float32(1)
error = np.abs(value * np.float32(5) / np.float32(100)) + np.float32(0.01)
out = np.column_stack([rows[:, 0], rows[:, 1], rows[:, 2], value, error]).astype(np.float64)
with open(out_path, "w") as f:
    f.write("%12d\n" % len(out))
    np.savetxt(f, out, fmt="%10.1f%10.1f%10.1f%14.4f%14.4f")
'''


def cpu_of(argv, cwd):
    with open(os.devnull, "wb") as null:
        p = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=null, stderr=subprocess.STDOUT)
        _, status, ru = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError(f"{argv} ended with status {p.returncode}")
    return ru.ru_utime + ru.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(scale.ROOT, "build"))
    ap.add_argument("--stations", type=int, default=1000000)
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    exe = os.path.join(os.path.abspath(args.build), "apps", "obsadjust", "obsadjust")
    with tempfile.TemporaryDirectory(prefix="ips-obsadjust-") as d:
        n = scale.make_obsadjust(d, args.stations)
        with open(os.path.join(d, "ref.py"), "w") as f:
            f.write(NUMPY_SCRIPT)
        ours = [exe, "local.obs", "-", "regional_grav.obs", "residual.obs", "5", "0.01"]
        ref = [sys.executable, "ref.py", "local.obs", "regional_grav.obs", "numpy.obs"]
        t_ours = min(cpu_of(ours, d) for _ in range(args.repeat))
        t_ref = min(cpu_of(ref, d) for _ in range(args.repeat))
        with open(os.path.join(d, "residual.obs"), "rb") as a, open(os.path.join(d, "numpy.obs"), "rb") as b:
            same = a.read() == b.read()
    print(f"{n} stations, CPU seconds best of {args.repeat}:")
    print(f"  obsadjust {t_ours:8.3f}")
    print(f"  NumPy     {t_ref:8.3f}")
    print(f"  ratio     {t_ours / t_ref:8.2f}")
    print(f"  outputs {'identical' if same else 'DIFFER'}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
