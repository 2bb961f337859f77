"""Makes line1.ipm: a synthetic oblique IP inversion model for the demo.

The line runs from (1000, 5000) to (1600, 5800) (azimuth 36.87 degrees),
stations 0 to 1000 every 50 along it, each with eight cells from its top
down to 190 below it. A conductive, chargeable block sits under stations
400 to 600. Run: python3 make_sample.py [output folder].
"""
import math
import os
import sys

DEPTHS = [0.0, 10.0, 25.0, 45.0, 70.0, 100.0, 140.0, 190.0]


def model_lines():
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
            res_err = 3.0 + 0.05 * d
            ip_err = 0.8 + 0.004 * d
            lines.append("%8.1f %9.1f %9.1f %9.2f %3.1f %3.1f %8.2f %4.1f %8.2f %4.1f %9.2f %7.2f %9.3f %9.3f" % (
                stn, east, north, elev, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, res, res_err, chg, ip_err))
    return lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(out, "line1.ipm"), "w") as f:
        f.write("\n".join(model_lines()) + "\n")


if __name__ == "__main__":
    main()
