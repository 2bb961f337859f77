#!/usr/bin/python3
"""How every program's CPU time and peak memory grow with its input.

Each program runs as the demo runs it (scripts/demo/<program>.sh) on inputs
made like its sample (the make_sample.py generators of samples/dizazo,
isoline, mesh, polymask and tests/data/obsmerge, called with a size; the
others written here), scaled to three sizes ten times apart. For each size the
table gives the CPU time (user + system of the program's processes, summed
over the commands of one run, best of --repeat runs), the peak resident
memory (the largest of the commands; taken with /usr/bin/time when there is
one, since ru_maxrss of a child also holds this script's own peak) and, from the second size on, the
growth exponents log(t2/t1) / log(n2/n1) and log(m2/m1) / log(n2/n1), n
being the number of data items written into the inputs (readings, cells,
nodes or records).

Usage: bench/scale.py [--build DIR] [--programs a,b,...] [--scale F]
                      [--repeat N] [--keep DIR]
  --scale F   multiplies every size (0.1 for a quick run, 3 for a long one)
"""
import argparse
import importlib.util
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAMS = ["obsmerge", "meshslice", "meshexport", "ipmslice", "ipdgrids", "isoline", "obsadjust", "meshtrans",
            "ipmtrans", "polymask", "dizazo"]


def write_lines(path, lines):
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# ---- inputs: each maker writes into `d` for a nominal size and returns the
# number of data items it wrote ----

def generator(rel):
    """The sample generator at `rel` (from the repository root) as a module."""
    path = os.path.join(ROOT, rel)
    name = "sample_" + os.path.basename(os.path.dirname(path))
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    sys.dont_write_bytecode = True  # no __pycache__ among the samples
    spec.loader.exec_module(module)
    return module


SURVEY = generator("tests/data/obsmerge/make_sample.py")
MESH = generator("samples/mesh/make_sample.py")
ISOLINE = generator("samples/isoline/make_sample.py")
POLYMASK = generator("samples/polymask/make_sample.py")
DIZAZO = generator("samples/dizazo/make_sample.py")


def make_survey(d, size):
    """Dipole-dipole line, a = 25 m, levels 1 to 6: `size` readings or so;
    one plain title for the four files."""
    levels = SURVEY.LEVELS
    return SURVEY.write_sample(d, stations=max(10, size // levels + levels + 2),
                               title="! synthetic dipole-dipole survey")


def make_mesh(d, size):
    """The hill mesh with its cells split finer: about `size` cells."""
    return MESH.write_sample(d, refine=math.sqrt(size / (112.0 * 38.0)))


IPM_DEPTHS = [0.0, 10.0, 25.0, 45.0, 70.0, 100.0, 140.0, 190.0]


def ipm_lines(stations, ip_run):
    lines = ["! synthetic model", "   Stn     GridE     GridN      Elev  c5  c6     c7   c8     c9  c10"
             "    InvRes  ResErr     InvIP     IPErr"]
    mid = 25.0 * (stations - 1)
    for i in range(stations):
        stn = 50.0 * i
        east, north = 1000.0 + 0.6 * stn, 5000.0 + 0.8 * stn
        top = 300.0 + 20.0 * math.sin(stn / 160.0)
        for dep in IPM_DEPTHS:
            body = abs(stn - mid) <= 100.0 and 40.0 <= dep <= 140.0
            res = (12.0 if body else 150.0) * (1.0 + 0.002 * dep)
            chg = 28.0 if body else 4.0 + 0.01 * dep
            if ip_run:
                res *= 1.05
                chg *= 1.1
            lines.append("%8.1f %9.1f %9.1f %9.2f %3.1f %3.1f %8.2f %4.1f %8.2f %4.1f %9.2f %7.2f %9.3f %9.3f" % (
                stn, east, north, top - dep, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, res, 3.0 + 0.05 * dep, chg,
                0.8 + 0.004 * dep))
    return lines


def ipd_lines(stations, ip_run):
    lines = ["! synthetic data", "   pltpt   depth     P1     P2     C1     C2"
             "   ResObs  ResErr   IPObs  IPErr   ResMod   IPMod"]
    length = 50.0 * (stations - 1)
    for n in range(1, 5):
        for c in range(0, int(length) - 50 * (n + 1) + 1, 100):
            p1 = c + 50 * (n + 1)
            plt = (c + 25 + p1 + 25) / 2.0
            body = 1.0 - 0.6 * math.exp(-((plt - length / 2) / 150.0) ** 2) * min(1.0, n / 2.0)
            res, ip = 150.0 * body, 4.0 + 20.0 * (1.0 - body)
            res_err = 9999.0 if (n == 4 and c == 300) else 2.0 + n
            lines.append("%8.1f %7.1f %6.1f %6.1f %6.1f %6.1f %8.2f %7.2f %7.2f %6.2f %8.2f %7.2f" % (
                plt, -25.0 * n, p1, p1 + 50, c, c + 50, res, res_err, ip * (1.1 if ip_run else 1.0), 0.5,
                res * (1.02 if ip_run else 0.98), ip * (1.05 if ip_run else 0.95)))
    return lines


def make_ipm(d, size):
    """One model line of `size` cells (eight per station) and its data files."""
    stations = max(4, size // len(IPM_DEPTHS))
    write_lines(os.path.join(d, "line1.ipm"), ipm_lines(stations, False))
    write_lines(os.path.join(d, "line1ip.ipm"), ipm_lines(stations, True))
    write_lines(os.path.join(d, "line1.ipd"), ipd_lines(stations, False))
    write_lines(os.path.join(d, "line1ip.ipd"), ipd_lines(stations, True))
    return stations * len(IPM_DEPTHS)


def make_ipd(d, size):
    """A dipole-dipole IPD line, a = 25 m, levels 1 to 6: about `size` readings."""
    a = 25.0
    tx = max(8, size // 6 + 6)
    last = (tx + 1) * a
    lines = ["! synthetic dipole-dipole line, a = 25 m", '"Line 1"',
             "    plt   depth      P1      P2      C1      C2     res    err    phz    err    cres   cphz"]
    centre = last / 2.0
    k = 0
    for it in range(tx):
        c1, c2 = it * a, it * a + a
        for n in range(1, 7):
            p1 = c2 + n * a
            p2 = p1 + a
            if p2 > last:
                break
            plt = (c1 + c2 + p1 + p2) / 4.0
            depth = -(n + 1) * a / 2.0
            w = math.exp(-((plt - centre) / 60.0) ** 2 - ((-depth - 45.0) / 35.0) ** 2)
            rho, phz = 100.0 * (1.0 - 0.6 * w), 5.0 + 25.0 * w
            k += 1
            lines.append("%8.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.2f %6.1f %6.2f %6.1f %7.2f %6.2f" % (
                plt, depth, p1, p2, c1, c2, rho, 9999.0 if k == 17 else 3.0, phz, 9999.0 if k == 40 else 0.5,
                rho * (1.0 + 0.04 * math.sin(plt / 40.0 + n)), phz + 1.5 * math.cos(plt / 55.0 - n)))
    write_lines(os.path.join(d, "line1.ipd"), lines)
    shutil.copy(os.path.join(d, "line1.ipd"), os.path.join(d, "edwards.ipd"))
    return k


def make_isoline(d, size):
    """A grid of about `size` nodes with two highs, a slope and a blank block; 12 levels."""
    return ISOLINE.write_sample(d, density=math.sqrt(size / (161.0 * 121.0)))


def make_obsadjust(d, size):
    """Gravity (local, regional with one missing value) and magnetic files of `size` stations each."""
    nx = max(6, round(math.sqrt(size * 1.2)))
    ny = max(5, size // nx)
    local, regional, mag = [], [], []
    for j in range(ny):
        for i in range(nx):
            x, y, z = 1000.0 + 100.0 * i, 2000.0 + 100.0 * j, 350.0 + 2.0 * (i % 50)
            trend = 0.004 * (x - 1000.0) - 0.002 * (y - 2000.0) + 1.5
            r2 = (x - 1250.0) ** 2 + (y - 2200.0) ** 2 + 150.0 ** 2
            body = 2.0 * 150.0 ** 3 / r2 ** 1.5
            local.append("%10.1f%10.1f%10.1f%12.4f%10.4f" % (x, y, z, trend + body, 0.02))
            regional.append("%10.1f%10.1f%10.1f%12s" % (x, y, z, "NaN" if len(regional) == 7 else "%.4f" % trend))
            m = 120.0 * (150.0 ** 3) * (2 * 150.0 ** 2 - (r2 - 150.0 ** 2)) / r2 ** 2.5
            mag.append("%10.1f%10.1f%10.1f%12.3f%8.2f" % (x, y, z, m, 2.0))
    n = len(local)
    write_lines(os.path.join(d, "local.obs"), ["%d ! gravity stations" % n] + local)
    write_lines(os.path.join(d, "regional_grav.obs"), ["%d" % n] + regional)
    write_lines(os.path.join(d, "mag.obs"), ["60.0 10.0 55000.0 ! inclination, declination, field",
                                            "60.0 10.0 ! anomaly direction", "%d" % n] + mag)
    return n


def make_polymask(d, size):
    """A square of about `size` stations over the same ground as the sample,
    and its polygon; station names of seven digits, for up to ten million."""
    return POLYMASK.write_sample(d, side=max(5, round(math.sqrt(size))), name_digits=7, comment="# comment")


def make_dizazo(d, size):
    """An IPR-12 dump of survey lines like the sample's two, repeated: about `size` readings."""
    return DIZAZO.write_sample(d, pairs=max(1, size // 20))


# ---- the runs: (maker, base size, commands); a command is (argv, stdin
# text); "{exe}" is the program ----

M = "hill.msh"
RUNS = {
    "obsmerge": (make_survey, 100, [
        (["{exe}", "merged.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"], None)]),
    "meshslice": (make_mesh, 4000, [
        (["{exe}", M, "hill.con", "hill_con.grd", "hill.topo", "-Ihill_res.grd"], None)]),
    "meshexport": (make_mesh, 4000, [
        (["{exe}", M, "hill.con", "hill.chg", "hill.xyz", "hill.topo", "-L5"], None)]),
    "ipmslice": (make_ipm, 200, [(["{exe}", "line1.ipm", "-C120"], None)]),
    "ipdgrids": (make_ipd, 300, [(["{exe}", "line1"], None), (["{exe}", "edwards.ipd", "-E", "-G"], None)]),
    "isoline": (make_isoline, 20000, [(["{exe}", "anomaly.grd", "levels.txt", "anomaly.cnt"], None)]),
    "obsadjust": (make_obsadjust, 10000, [
        (["{exe}", "local.obs", "-", "regional_grav.obs", "residual.obs", "5", "0.01"], None),
        (["{exe}", "mag.obs", "+", "100", "shifted.obs"], "2\n0\n0.5\n")]),
    "meshtrans": (make_mesh, 4000, [(["{exe}", M, "hill.con", "hill_log.con", "hill.topo"], None)]),
    "ipmtrans": (make_ipm, 4000, [(["{exe}", "line1.ipm", "line1log.ipm"], None),
                                  (["{exe}", "line1.ipm", "line1ip.ipm", "merged.ipm"], None)]),
    "polymask": (make_polymask, 10000, [(["{exe}", "inside.inp", "inside.dat"], None),
                                        (["{exe}", "outside.inp", "outside.dat"], None)]),
    "dizazo": (make_dizazo, 2000, [(["{exe}"], "survey.dmp\nsurvey.dat\n0\n0\n100\n500\n2\n")]),
}


# The kernel carries a process's peak resident size over fork and exec, so a
# program started straight from this script would report at least the
# script's own peak (the inputs are made here). GNU time, a small process,
# starts it afresh and reports the program's own peak.
GNU_TIME = "/usr/bin/time"


def run_once(exe, commands, d):
    """CPU seconds (user + system, all commands), peak resident KiB (largest
    command) and the first non-zero exit status (0 when all succeeded)."""
    cpu, peak, failed = 0.0, 0, 0
    timed = os.access(GNU_TIME, os.X_OK)
    for argv, stdin in commands:
        argv = [exe if a == "{exe}" else a for a in argv]
        mem_file = os.path.join(d, "maxrss.txt")
        if timed:
            argv = [GNU_TIME, "-f", "%M", "-o", mem_file] + argv
        with open(os.path.join(d, "console.txt"), "ab") as out:
            p = subprocess.Popen(argv, cwd=d, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT)
            if stdin:
                p.stdin.write(stdin.encode())
            p.stdin.close()
            _, status, ru = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0 and not failed:
            failed = p.returncode
        cpu += ru.ru_utime + ru.ru_stime
        rss = ru.ru_maxrss
        if timed:
            with open(mem_file) as f:
                rss = int(f.read().split()[-1])
        peak = max(peak, rss)
    return cpu, peak, failed


def exponent(a, b, na, nb):
    if a <= 0 or b <= 0 or na == nb:
        return float("nan")
    return math.log(b / a) / math.log(nb / na)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--programs", default=",".join(PROGRAMS))
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--keep", help="leave the inputs and outputs in this folder")
    args = ap.parse_args()
    progs = [p for p in args.programs.split(",") if p]
    for p in progs:
        if p not in RUNS:
            sys.exit(f"unknown program {p}; known: {', '.join(PROGRAMS)}")
    work = args.keep or tempfile.mkdtemp(prefix="ips-scale-")
    print(f"CPU seconds (user + system, best of {args.repeat}), peak resident MiB; "
          f"growth = log ratio / log size ratio")
    head = f"{'program':<11} {'size':>9} {'cpu s':>9} {'grow':>6} {'MiB':>8} {'grow':>6}"
    print(head)
    print("-" * len(head))
    t0 = time.time()
    try:
        for p in progs:
            exe = os.path.join(os.path.abspath(args.build), "apps", p, p)
            if not os.access(exe, os.X_OK):
                print(f"{p:<11} (not built: {exe})")
                continue
            maker, base, commands = RUNS[p]
            prev = None
            for step in range(3):
                size = max(1, round(base * args.scale * 10 ** step))
                d = os.path.join(work, f"{p}-{step}")
                os.makedirs(d, exist_ok=True)
                n = maker(d, size)
                inputs = set(os.listdir(d))
                best = None
                for _ in range(max(1, args.repeat)):
                    # Each run starts from the inputs alone (dizazo asks before overwriting).
                    for name in set(os.listdir(d)) - inputs:
                        os.remove(os.path.join(d, name))
                    cpu, peak, failed = run_once(exe, commands, d)
                    best = (cpu, peak) if best is None else (min(best[0], cpu), max(best[1], peak))
                cpu, peak = best
                # A run that ended with an error status is timed all the same, and marked.
                note = f"  exit status {failed}" if failed else ""
                grow_t = grow_m = ""
                if prev:
                    grow_t = f"{exponent(prev[1], cpu, prev[0], n):6.2f}"
                    grow_m = f"{exponent(prev[2], peak, prev[0], n):6.2f}"
                print(f"{p if step == 0 else '':<11} {n:>9} {cpu:9.3f} {grow_t:>6} {peak / 1024:8.1f} {grow_m:>6}{note}",
                      flush=True)
                prev = (n, cpu, peak)
                if not args.keep:
                    shutil.rmtree(d)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print(f"({time.time() - t0:.0f} s in all)")


if __name__ == "__main__":
    main()
