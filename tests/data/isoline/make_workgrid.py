#!/usr/bin/python3
"""Writes workgrid.gxf: a small file for a grid too large to contour in memory.

isoline converts a grid of more than 512 MB as single-precision values
through a work grid on disk. This compressed GXF grid (three characters a
value) holds 11600 x 11600 nodes, 538 MB as single-precision values, in
under 150 KB: every row is one repeat of its value, the whole part of its
row number over 500 (0 to 23), so that the levels of
samples/isoline/levels.txt cross it as straight lines. Comment lines ("$")
before the rows give the file the bytes the conversion asks of a compressed
grid (one for every 1024 values). Run it from anywhere:

    /usr/bin/python3 tests/data/isoline/make_workgrid.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
N = 11600   # columns and rows
W = 3       # characters a value


def base90(n):
    """A number of W base-90 digits, each character's code less 37."""
    s = ""
    for _ in range(W):
        s = chr(n % 90 + 37) + s
        n //= 90
    return s


def main():
    lines = ["#GTYPE", str(W), "#POINTS", str(N), "#ROWS", str(N), "#GRID"]
    lines += ["$" + " " * 78] * 400
    # A repeat: W '"', the count, the value.
    lines += ['"' * W + base90(N) + base90(j // 500) for j in range(N)]
    with open(os.path.join(HERE, "workgrid.gxf"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
