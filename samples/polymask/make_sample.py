#!/usr/bin/python3
"""Make a synthetic point data set and masking polygon for polymask.

Writes into the output folder (default: this script's folder):

  points.dat    a grid of 41 x 41 stations (2 km apart) in Australian Map
                Grid zone 56 eastings and northings, with two header lines
                (a title and the column names) and a comment, and columns
                station, easting, northing, elevation, field value
  area.pol      a five-corner polygon in longitude and latitude (zone 56)
  inside.inp    parameters: keep the stations inside the polygon, writing
                station, easting, northing and value
  outside.inp   parameters: keep the stations outside, whole records,
                testing every second station

write_sample(out, side, ...) spreads `side` x `side` stations over the same
ground (bench/scale.py).

Usage: make_sample.py [output folder]
"""
import math
import os
import sys


def write_sample(out, side=41, name_digits=4, comment="# elevations in metres, values in nT"):
    """Writes the four files into `out`: `side` x `side` stations named with
    `name_digits` digits, `comment` the third line of points.dat; returns
    the number of stations."""
    os.makedirs(out, exist_ok=True)
    step = 2000.0 * 40 / (side - 1)
    with open(os.path.join(out, "points.dat"), "w") as f:
        f.write("/ synthetic stations, AMG zone 56\n")
        f.write("station easting northing elev value\n")
        f.write(comment + "\n")
        k = 0
        for j in range(side):
            for i in range(side):
                k += 1
                e = 380000.0 + step * i
                n = 6920000.0 + step * j
                elev = 120.0 + 30.0 * math.sin(i / 6.0) * math.cos(j / 9.0)
                value = 50.0 * math.exp(-((e - 420000.0) ** 2 + (n - 6960000.0) ** 2) / 2.0e8)
                f.write(f"S{k:0{name_digits}d} {e:.1f} {n:.1f} {elev:.2f} {value:.3f}\n")
    with open(os.path.join(out, "area.pol"), "w") as f:
        f.write("56\n5\n")
        for lon, lat in [(151.95, -27.20), (152.35, -27.25), (152.45, -27.55), (152.15, -27.75), (151.90, -27.50)]:
            f.write(f"{lon:.2f}, {lat:.2f}\n")
    with open(os.path.join(out, "inside.inp"), "w") as f:
        f.write("points.dat\n2,2,1,2,3\n4\n1 2 3 5\narea.pol\n0\n")
    with open(os.path.join(out, "outside.inp"), "w") as f:
        f.write("points.dat\n2,2,2,2,3\n0\narea.pol\n1\n")
    return side * side


if __name__ == "__main__":
    write_sample(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
