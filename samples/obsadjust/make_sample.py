#!/usr/bin/env python3
"""Writes the obsadjust samples beside this script:
  local.obs          gravity observations on a 6 x 5 station grid (100 m
                     spacing): a buried mass plus a regional trend, error 0.02
  regional_grav.obs  the regional trend at the same stations; one station
                     has no regional value (NaN) and is dropped
  mag.obs            magnetic observations (inclination 60, declination 10,
                     field 55000; structure flag 1) of a small dipole body

Run: python3 make_sample.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def stations():
    for j in range(5):
        for i in range(6):
            yield 1000.0 + 100.0 * i, 2000.0 + 100.0 * j, 350.0 + 2.0 * i


def write(name, lines):
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    local, regional, mag = [], [], []
    for k, (x, y, z) in enumerate(stations()):
        trend = 0.004 * (x - 1000.0) - 0.002 * (y - 2000.0) + 1.5
        r2 = (x - 1250.0) ** 2 + (y - 2200.0) ** 2 + 150.0 ** 2
        body = 2.0 * 150.0 ** 3 / r2 ** 1.5
        local.append("%10.1f%10.1f%10.1f%12.4f%10.4f" % (x, y, z, trend + body, 0.02))
        regional.append("%10.1f%10.1f%10.1f%12s" % (x, y, z, "NaN" if k == 7 else "%.4f" % trend))
        m = 120.0 * (150.0 ** 3) * (2 * 150.0 ** 2 - (r2 - 150.0 ** 2)) / r2 ** 2.5
        mag.append("%10.1f%10.1f%10.1f%12.3f%8.2f" % (x, y, z, m, 2.0))
    n = len(local)
    write("local.obs", ["%d ! gravity stations" % n] + local)
    write("regional_grav.obs", ["%d" % n] + regional)
    write("mag.obs", ["60.0 10.0 55000.0 ! inclination, declination, field",
                      "60.0 10.0 ! anomaly direction", "%d" % n] + mag)


if __name__ == "__main__":
    main()
