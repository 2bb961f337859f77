#!/usr/bin/python3
"""Growth of dizazo's time with the length of one reading's channel line (not a test).

A dump like the tests' own (one line header, one set-up block, one reading)
whose first channel line holds n numbers, for each n of --sizes; dizazo
refuses the reading at its 33rd value (" more than 32 channels"), after
reading the whole line and showing what follows that value. Each run is
timed --repeat times, the runs of all the sizes taking turns, beside a run of
the same dump with a line of eight numbers (the run's start and its
dialogue); the best processor time (user + system) of each is printed, and
the exponent k of t = a + b * n**k fitted to them (a: the start). Time
linear in the line's length gives k near 1; a decoder that blanks the line
once per number, near 2.

usage: dizazo_line_bench.py --build <build dir> [--sizes 10000,30000,100000,300000,1000000] [--repeat 15]
"""
import argparse
import os
import subprocess
import tempfile

HEAD = ("IPR-12 dump\nP-L: 1200N\n Dizazo-Dizazo\n* setup\n100N 0E 50E 100E 150E 200E 250E\n"
        "1200N 0 50 2500\n1: 125.4 0.5 12.1 1 2 3 4 5\n")
ANSWERS = b"dump.txt\nout.dat\n0\n0\n100\n500\n2\n"


def write_dump(path, n):
    with open(path, "w") as f:
        f.write(HEAD)
        f.write("  " + "".join(" %.2f" % (1.0 + (k % 97) / 10.0) for k in range(n)) + " | 1.5 0.85\n")


def cpu_of_run(exe, d):
    """Processor seconds (user + system) of one run and its exit status; the
    console goes to a file."""
    if os.path.exists(os.path.join(d, "out.dat")):
        os.remove(os.path.join(d, "out.dat"))
    with open(os.path.join(d, "console.txt"), "wb") as out:
        p = subprocess.Popen([exe], cwd=d, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT)
        p.stdin.write(ANSWERS)
        p.stdin.close()
        _, status, ru = os.wait4(p.pid, 0)
    return ru.ru_utime + ru.ru_stime, os.waitstatus_to_exitcode(status)


def fitted_exponent(sizes, times):
    """The k of t = a + b * n**k (a, b >= 0) closest to the times in relative
    terms, k searched from 0.2 to 3 in steps of 0.01: a takes the run's start,
    which the short runs are mostly made of."""
    best = None
    for step in range(20, 301):
        k = step / 100.0
        # Least squares on t/t_i = 1 for a and b, each term divided by t_i.
        rows = [(1.0 / t, n ** k / t) for n, t in zip(sizes, times)]
        s11 = sum(x * x for x, _ in rows)
        s12 = sum(x * y for x, y in rows)
        s22 = sum(y * y for _, y in rows)
        r1 = sum(x for x, _ in rows)
        r2 = sum(y for _, y in rows)
        det = s11 * s22 - s12 * s12
        if det <= 0:
            continue
        a = (r1 * s22 - r2 * s12) / det
        b = (s11 * r2 - s12 * r1) / det
        if a < 0:
            a, b = 0.0, r2 / s22
        if b < 0:
            a, b = r1 / s11, 0.0
        err = sum((a * x + b * y - 1.0) ** 2 for x, y in rows)
        if best is None or err < best[0]:
            best = (err, k)
    return best[1] if best else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--sizes", default="10000,30000,100000,300000,1000000")
    ap.add_argument("--repeat", type=int, default=15)
    a = ap.parse_args()
    exe = os.path.join(os.path.abspath(a.build), "apps/dizazo/dizazo")
    sizes = [int(s) for s in a.sizes.split(",") if s]
    with tempfile.TemporaryDirectory() as tmp:
        # One folder per line length, the short line's first; the runs take
        # turns, so that the best of each meets much the same load.
        folders = []
        for n in [8] + sizes:
            d = os.path.join(tmp, "n%d" % n)
            os.mkdir(d)
            write_dump(os.path.join(d, "dump.txt"), n)
            folders.append(d)
        best = [None] * len(folders)
        status = [0] * len(folders)
        for _ in range(max(1, a.repeat)):
            for i, d in enumerate(folders):
                t, status[i] = cpu_of_run(exe, d)
                best[i] = t if best[i] is None else min(best[i], t)
        base = best[0]
        print("%9d numbers  %8.4f s" % (8, base))
        for i, n in enumerate(sizes):
            with open(os.path.join(folders[i + 1], "console.txt"), "rb") as f:
                refused = b" more than 32 channels in the reading on line 7\n" in f.read()
            ok = status[i + 1] == 2 and refused
            note = "" if ok else "  (exit status %d%s)" % (status[i + 1], "" if refused else ", not refused")
            print("%9d numbers  %8.4f s  (%.4f s more)%s" % (n, best[i + 1], best[i + 1] - base, note), flush=True)
        print("fitted exponent %.2f" % fitted_exponent([8] + sizes, best))


if __name__ == "__main__":
    main()
