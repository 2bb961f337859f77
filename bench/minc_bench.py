#!/usr/bin/python3
"""Benchmark of the gridder against gmt surface (not a test).

Grids N scattered points of a smooth field onto an n x n grid in cell units
with the gridder (tests/tools/minctool) and with `gmt surface -T0`, and prints
CPU time (user + system, best of --repeat runs), peak memory, their ratio, and
the RMS and maximum difference of the two grids (whole grid and away from the
edges), and the MD5 of the gridder's grid (the same for every sweep form).

usage: minc_bench.py --build <build dir> [--cases 100000:1001,1000000:2001,4000000:4001]
                     [--repeat 3] [--sweep auto|scalar|sse2|avx2]

Both tools run on one thread (the gridder's sweep overlaps rows within one
thread); the summary at the end puts the cases side by side and names the
form of the gridder's relaxation sweep that ran (--sweep forces one through
IPS_MINC_SWEEP).
"""
import argparse
import hashlib
import os
import subprocess
import tempfile

import numpy as np


def timed(cmd, cwd, env=None):
    """CPU time (user + system), wall time and peak resident memory (MB) of a
    command, measured by /usr/bin/time (a child forked from this Python
    process would report the parent's memory as its own peak)."""
    r = subprocess.run(["/usr/bin/time", "-f", "@@ %U %S %e %M"] + cmd, cwd=cwd, capture_output=True, text=True,
                       env=env)
    line = [ln for ln in r.stderr.splitlines() if ln.startswith("@@ ")][-1].split()
    return float(line[1]) + float(line[2]), float(line[3]), float(line[4]) / 1024.0, r.stdout


def best_of(n, cmd, cwd, env=None):
    """The run of least CPU time of n: (cpu, wall, MB, stdout)."""
    return min((timed(cmd, cwd, env) for _ in range(n)), key=lambda r: r[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--cases", default="100000:1001,1000000:2001,4000000:4001")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--sweep", default="auto", choices=["auto", "scalar", "sse2", "avx2"])
    args = ap.parse_args()
    exe = os.path.join(os.path.abspath(args.build), "tests", "tools", "minctool")
    env = dict(os.environ)
    env.pop("IPS_MINC_SWEEP", None)
    if args.sweep != "auto":
        env["IPS_MINC_SWEEP"] = args.sweep
    path = subprocess.run([exe, "sweep"], check=True, capture_output=True, text=True, env=env).stdout.strip()
    rng = np.random.default_rng(1)
    rows = []
    for case in args.cases.split(","):
        npts, n = (int(v) for v in case.split(":"))
        with tempfile.TemporaryDirectory(prefix="minc-bench-") as d:
            x = rng.uniform(0, n - 1, npts).astype(np.float32)
            y = rng.uniform(0, n - 1, npts).astype(np.float32)
            z = (np.sin(x / 97.0) * np.cos(y / 61.0) + 1e-3 * x).astype(np.float32)
            np.stack([x, y, z], axis=1).astype("<f4").tofile(os.path.join(d, "pts.dat"))
            np.stack([x, y, z], axis=1).astype("<f4").tofile(os.path.join(d, "pts.bin"))
            tm, wm, mm, out = best_of(args.repeat, [exe, "minc.grd", "0", "0", "1", "1", str(n), str(n), "0",
                                                    "pts.dat", "1", "-99999", "1", "0", "1", "0", "0"], d, env)
            status = out.split()[0] if out else "?"
            if not os.path.exists(os.path.join(d, "minc.grd")):
                raise SystemExit(f"the gridder made no grid: {out!r}")
            tg, wg, mg, _ = best_of(args.repeat, ["gmt", "surface", "pts.bin", "-bi3f", f"-R0/{n - 1}/0/{n - 1}",
                                                  "-I1", "-T0", "-Ggmt.nc"], d)
            g = np.fromfile(os.path.join(d, "minc.grd"), dtype="<f4", offset=512).reshape(n, n)
            s = np.frombuffer(subprocess.run(["gmt", "grd2xyz", os.path.join(d, "gmt.nc"), "-ZBLf"],
                                             check=True, capture_output=True, cwd=d).stdout, dtype="<f4").reshape(n, n)
            diff = np.abs(g.astype(np.float64) - s)
            inner = diff[10:-10, 10:-10]
            zr = float(z.max() - z.min())
            with open(os.path.join(d, "minc.grd"), "rb") as f:
                digest = hashlib.md5(f.read()).hexdigest()
            print(f"{npts} points onto {n}x{n}: status {status}, grid md5 {digest}")
            print(f"  gridder: {tm:8.2f} s CPU ({wm:.2f} s wall)  {mm:8.1f} MB")
            print(f"  gmt    : {tg:8.2f} s CPU ({wg:.2f} s wall)  {mg:8.1f} MB")
            print(f"  time ratio gridder/gmt {tm / tg:.2f}, memory ratio {mm / mg:.2f}")
            print(f"  data range {zr:.4f}; difference rms {np.sqrt(np.mean(diff ** 2)):.5f} max {diff.max():.5f}; "
                  f"interior rms {np.sqrt(np.mean(inner ** 2)):.5f} max {inner.max():.5f}", flush=True)
            rows.append((npts, n, tm, tg, mm, mg))
    print()
    print(f"threads: gridder 1, gmt surface 1; gridder sweep: {path}; CPU time, best of {args.repeat}")
    print(f"{'points':>10} {'grid':>11} {'gridder s':>10} {'gmt s':>8} {'time ratio':>10} {'gridder MB':>10} "
          f"{'gmt MB':>8} {'mem ratio':>9}")
    for npts, n, tm, tg, mm, mg in rows:
        print(f"{npts:>10} {f'{n}x{n}':>11} {tm:>10.2f} {tg:>8.2f} {tm / tg:>10.2f} {mm:>10.1f} {mg:>8.1f} "
              f"{mm / mg:>9.2f}")


if __name__ == "__main__":
    main()
