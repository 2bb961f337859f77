"""Makes the demo's synthetic IP inversion files of one oblique line.

line1.ipm is the resistivity inversion's model, line1ip.ipm the
chargeability inversion's model of the same cells, and line1.ipd and
line1ip.ipd the two inversions' data files (dipole-dipole, a = 50, levels 1
to 4; 9999 marks a missing reading).

The line runs from (1000, 5000) to (1600, 5800) (azimuth 36.87 degrees),
stations 0 to 1000 every 50 along it, each with eight cells from its top
down to 190 below it. A conductive, chargeable block sits under stations
400 to 600. Run: python3 make_sample.py [output folder].
"""
import math
import os
import sys

DEPTHS = [0.0, 10.0, 25.0, 45.0, 70.0, 100.0, 140.0, 190.0]


def model_lines(ip_run=False):
    lines = ["! synthetic model for the ipmslice demo",
             "   Stn     GridE     GridN      Elev  c5  c6     c7   c8     c9  c10"
             "    InvRes  ResErr     InvIP     IPErr"]
    for i in range(21):
        stn = 50.0 * i
        east = 1000.0 + 0.6 * stn
        north = 5000.0 + 0.8 * stn
        top = 300.0 + 20.0 * math.sin(stn / 160.0)
        for d in DEPTHS:
            elev = top - d
            body = 400.0 <= stn <= 600.0 and 40.0 <= d <= 140.0
            res = (12.0 if body else 150.0) * (1.0 + 0.002 * d)
            chg = 28.0 if body else 4.0 + 0.01 * d
            if ip_run:
                # The chargeability inversion's own estimates.
                res *= 1.05
                chg *= 1.1
            res_err = 3.0 + 0.05 * d
            ip_err = 0.8 + 0.004 * d
            lines.append("%8.1f %9.1f %9.1f %9.2f %3.1f %3.1f %8.2f %4.1f %8.2f %4.1f %9.2f %7.2f %9.3f %9.3f" % (
                stn, east, north, elev, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, res, res_err, chg, ip_err))
    return lines


def data_lines(ip_run=False):
    lines = ["! synthetic data for the ipmtrans demo", "   pltpt   depth     P1     P2     C1     C2"
             "   ResObs  ResErr   IPObs  IPErr   ResMod   IPMod"]
    for n in range(1, 5):
        for c in range(0, 1000 - 50 * (n + 1) + 1, 100):
            p1 = c + 50 * (n + 1)
            plt = (c + 25 + p1 + 25) / 2.0
            body = 1.0 - 0.6 * math.exp(-((plt - 500.0) / 150.0) ** 2) * min(1.0, n / 2.0)
            res = 150.0 * body
            ip = 4.0 + 20.0 * (1.0 - body)
            res_err = 9999.0 if (n == 4 and c == 300) else 2.0 + n
            lines.append("%8.1f %7.1f %6.1f %6.1f %6.1f %6.1f %8.2f %7.2f %7.2f %6.2f %8.2f %7.2f" % (
                plt, -25.0 * n, p1, p1 + 50, c, c + 50, res, res_err, ip * (1.1 if ip_run else 1.0), 0.5,
                res * (1.02 if ip_run else 0.98), ip * (1.05 if ip_run else 0.95)))
    return lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {"line1.ipm": model_lines(), "line1ip.ipm": model_lines(True), "line1.ipd": data_lines(),
             "line1ip.ipd": data_lines(True)}
    for name, lines in files.items():
        with open(os.path.join(out, name), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
