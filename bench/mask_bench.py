#!/usr/bin/python3
"""Growth of ipmslice -C and meshslice with a topography on long lines (not a test).

Inputs are the sample generators' files scaled along the line, written to a
temporary folder:
  - ipmslice: samples/ipm's model with n stations at the sample's spacing
    (the clip band, -C120, then has 2n corners; grids 10 columns a station);
  - meshslice: samples/mesh's core (one hill, 80 cells of 50 m) repeated f
    times between the same padding, the topography every STEP m (the
    sample: 100; 5 makes the ground polygon the larger cost of the old mask).
Each run is timed three times by /usr/bin/time; the best processor time
(user + system) is printed with the exponent of its growth between
successive sizes.

usage: mask_bench.py --build <build dir> [--ipm 1000,10000] [--mesh 1,10] [--step 5]
"""
import argparse
import math
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load(path, replace, names):
    src = open(path).read()
    for old, new in replace:
        assert old in src, old
        src = src.replace(old, new)
    ns = dict(names, __name__="bench")
    exec(compile(src, path, "exec"), ns)
    return ns


def ipm_model(n, path):
    ns = load(os.path.join(ROOT, "samples/ipm/make_sample.py"), [("for i in range(21):", "for i in range(N):")],
              {"N": n})
    with open(path, "w") as f:
        f.write("\n".join(ns["model_lines"]()) + "\n")


def mesh_files(f, step, out):
    ns = load(os.path.join(ROOT, "samples/mesh/make_sample.py"), [
        ("    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))\n",
         "    out = OUT\n"),
        ("    return 100.0 + 80.0 * math.exp(-((x - 2600.0) / 900.0) ** 2)",
         "    c = 2600.0 + 4000.0 * min(F - 1, max(0, round((x - 2600.0) / 4000.0)))\n"
         "    return 100.0 + 80.0 * math.exp(-((x - c) / 900.0) ** 2)"),
        ("100.0 * k for k in range(int((xn[-1] - X0) / 100.0) + 1)",
         "STEP * k for k in range(int((xn[-1] - X0) / STEP) + 1)"),
    ], {"OUT": out, "F": f, "STEP": step})
    shift = 4000.0 * (f - 1)
    ns["XSEG"] = ([(-1000, 2), (-600, 2), (-400, 2), (600, 10)] + [(600 + 2000 * k, 40) for k in range(1, 2 * f + 1)] +
                  [(e + shift, c) for e, c in [(5600, 10), (5800, 2), (6200, 2), (7000, 2)]])
    ns["main"]()


def best_cpu(cmd, cwd):
    best = None
    for _ in range(3):
        r = subprocess.run(["/usr/bin/time", "-f", "@@ %U %S"] + cmd, cwd=cwd, capture_output=True, text=True)
        u, s = [ln for ln in r.stderr.splitlines() if ln.startswith("@@ ")][-1].split()[1:]
        t = float(u) + float(s)
        best = t if best is None else min(best, t)
    return best


def report(name, sizes, times):
    for i, (n, t) in enumerate(zip(sizes, times)):
        growth = ""
        if i > 0:
            growth = "  exponent %.2f" % (math.log(t / times[i - 1]) / math.log(n / sizes[i - 1]))
        print("%-10s %8g  %8.2f s%s" % (name, n, t, growth), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--ipm", default="1000,10000")
    ap.add_argument("--mesh", default="1,10")
    ap.add_argument("--step", type=float, default=5.0)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    with tempfile.TemporaryDirectory() as tmp:
        sizes = [int(s) for s in a.ipm.split(",") if s]
        times = []
        for n in sizes:
            d = os.path.join(tmp, "ipm%d" % n)
            os.mkdir(d)
            ipm_model(n, os.path.join(d, "line.ipm"))
            times.append(best_cpu([os.path.join(build, "apps/ipmslice/ipmslice"), "line.ipm", "-C120"], d))
        report("ipmslice", sizes, times)
        sizes = [int(s) for s in a.mesh.split(",") if s]
        times = []
        for f in sizes:
            d = os.path.join(tmp, "mesh%d" % f)
            os.mkdir(d)
            mesh_files(f, a.step, d)
            times.append(best_cpu([os.path.join(build, "apps/meshslice/meshslice"), "hill.msh", "hill.con", "out.grd",
                                   "hill.topo", "-Iinv.grd"], d))
        report("meshslice", sizes, times)


if __name__ == "__main__":
    main()
