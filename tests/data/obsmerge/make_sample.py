#!/usr/bin/python3
"""Make a synthetic dipole-dipole DC/IP survey for obsmerge.

Writes four observation files (surface source-block layout) into the output
folder (default: samples/survey of the repository):

  dcobs.obs   observed potentials (V per A) with standard deviations
  dcmod.pre   modelled potentials
  ipobs.obs   observed chargeabilities (mV/V) with standard deviations
  ipmod.pre   modelled chargeabilities

The apparent resistivity and chargeability of each reading come from a
smooth pseudosection: a 100 ohm-m background with a conductive, chargeable
body near x = 500 m; the potentials are these resistivities divided by the
dipole-dipole geometric factor pi a n (n+1) (n+2). The "model" files hold a
slightly smoother body; the "observed" files add reproducible noise.
write_sample(out, stations) makes a line of any length (bench/scale.py).

Usage: make_sample.py [output folder]
"""
import math
import os
import sys

A = 25.0            # dipole length, m
STATIONS = 41       # electrodes at 0, 25, ..., 1000 m
LEVELS = 6          # n = 1 .. 6
TITLES = {
    "dcobs.obs": "! synthetic dipole-dipole survey, a = 25 m: observed potentials",
    "dcmod.pre": "! synthetic dipole-dipole survey, a = 25 m: modelled potentials",
    "ipobs.obs": "! synthetic dipole-dipole survey, a = 25 m: observed chargeability",
    "ipmod.pre": "! synthetic dipole-dipole survey, a = 25 m: modelled chargeability",
}


class Noise:
    """A small linear congruential generator: the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (1103515245 * self.state + 12345) % 2147483648
        return self.state / 2147483648.0

    def normal(self):
        # Sum of twelve uniforms: close enough to a standard normal here.
        return sum(self.uniform() for _ in range(12)) - 6.0


def body(x, z, centre, width, depth, size):
    return math.exp(-((x - centre) / width) ** 2 - ((z - depth) / size) ** 2)


def readings(stations):
    """(c1, c2, p1, p2, n) for every source and level that fits the line."""
    out = []
    last = (stations - 1) * A
    for j in range(stations - 1):
        c1, c2 = j * A, (j + 1) * A
        block = []
        for n in range(1, LEVELS + 1):
            p1 = c2 + n * A
            p2 = p1 + A
            if p2 <= last:
                block.append((c1, c2, p1, p2, n))
        if block:
            out.append(block)
    return out


def write_sample(outdir, stations=STATIONS, title=None):
    """Writes the four files into `outdir` for a line of `stations`
    electrodes, the body under its middle; `title` heads every file instead
    of the files' own titles. Returns the number of readings."""
    os.makedirs(outdir, exist_ok=True)
    centre = (stations - 1) * A / 2.0
    noise = Noise(20260101)
    blocks = readings(stations)
    files = {name: [] for name in ("dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre")}
    for block in blocks:
        rows = {name: [] for name in files}
        for c1, c2, p1, p2, n in block:
            x = (c1 + c2 + p1 + p2) / 4.0
            z = (n + 1) * A / 2.0
            k = math.pi * A * n * (n + 1) * (n + 2)
            rho_mod = 100.0 * (1.0 - 0.55 * body(x, z, centre, 90.0, 55.0, 35.0))
            chg_mod = 4.0 + 22.0 * body(x, z, centre, 90.0, 55.0, 35.0)
            rho_obs = 100.0 * (1.0 - 0.6 * body(x, z, centre, 80.0, 60.0, 40.0)) * (1.0 + 0.03 * noise.normal())
            chg_obs = 4.0 + 25.0 * body(x, z, centre, 80.0, 60.0, 40.0) + 0.5 * noise.normal()
            v_obs, v_mod = rho_obs / k, rho_mod / k
            sd = 0.03 * abs(v_obs) + 1.0e-6
            rows["dcobs.obs"].append("%8.2f %8.2f %13.6E %13.6E" % (p1, p2, v_obs, sd))
            rows["dcmod.pre"].append("%8.2f %8.2f %13.6E" % (p1, p2, v_mod))
            rows["ipobs.obs"].append("%8.2f %8.2f %9.4f %7.3f" % (p1, p2, chg_obs, 1.0))
            rows["ipmod.pre"].append("%8.2f %8.2f %9.4f" % (p1, p2, chg_mod))
        c1, c2 = block[0][0], block[0][1]
        for name in files:
            files[name].append("%8.2f %8.2f %4d" % (c1, c2, len(block)))
            files[name].extend(rows[name])
    for name, lines in files.items():
        head = [title or TITLES[name]]
        if name.startswith("ip"):
            head.append("IPTYPE=1")
        head.append("%d 1 1" % len(blocks))
        with open(os.path.join(outdir, name), "w", newline="\n") as f:
            f.write("\n".join(head + lines) + "\n")
    return sum(len(block) for block in blocks)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_sample(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "..", "samples", "survey"))
