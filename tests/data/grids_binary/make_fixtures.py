#!/usr/bin/python3
"""Writes the small binary grid fixtures of this folder.

Each file is a grid in one of the binary layouts that no common tool writes
(format codes 8, 10, 11, 12, 19, 20 and 22), with simple round numbers so the
header record expected from it can be worked out by hand (see the table in
tests/grid/test_fmt_binary.cpp). Run it from anywhere:

    /usr/bin/python3 tests/data/grids_binary/make_fixtures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(buf, at, fmt, *values):
    struct.pack_into(fmt, buf, at, *values)


def write(name, buf):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(buf))


def bgd():
    """Format 8: big-endian header words; cell edges x 0..100, y 200..260."""
    cols, rows = 10, 3
    b = bytearray(512 + cols * rows * 4)
    b[0:5] = b"$$BGD"
    put(b, 88, ">4f", 0.0, 100.0, 200.0, 260.0)   # west, east, south, north edges
    put(b, 112, ">2i", rows, cols)
    put(b, 120, ">2f", 10.0, 20.0)                # column and row spacing
    put(b, 144, ">2f", 1.5, 7.25)                 # smallest and largest value
    put(b, 216, ">f", 30.0)                       # rotation
    put(b, 232, ">f", -99999.0)                   # blank value
    for k in range(cols * rows):
        put(b, 512 + 4 * k, ">f", 1.5 + k * 0.125)
    write("edges.bgd", b)
    write("edges_bgd.dat", b)                      # the same, found by content


def header10():
    """Format 10: cell 25, 40 columns, 30 rows, origin (1000, 2000)."""
    cols, rows = 40, 30
    b = bytearray(4096 + cols * rows * 4)
    put(b, 0, "<6f", 25.0, float(cols), float(rows), 1000.0, 2000.0, 0.0)
    write("cell25.g10", b)


def tool():
    """Format 11: "TOOL", 4 columns, 3 rows from (100, 50) at 2.5 by 5."""
    cols, rows = 4, 3
    b = bytearray(240 + cols * rows * 4)
    b[0:4] = b"TOOL"
    put(b, 180, "<f", -9999.0)
    put(b, 188, "<f", float(rows))
    put(b, 196, "<f", float(cols))
    put(b, 204, "<f", 100.0)
    put(b, 212, "<f", 50.0)
    put(b, 220, "<f", 2.5)
    put(b, 228, "<f", 5.0)
    write("tool.g11", b)


def kgrid():
    """Format 12: "K", 5 columns, 3 rows of 16-bit values, base 100, multiplier 10."""
    cols, rows = 5, 3
    b = bytearray(130 + cols * rows * 2)
    b[0:1] = b"K"
    put(b, 2, "<f", float(rows))
    put(b, 6, "<f", float(cols))
    put(b, 10, "<f", 10.0)     # multiplier
    put(b, 14, "<f", 100.0)    # base
    put(b, 18, "<f", -20.0)    # y of the bottom row
    put(b, 22, "<f", 300.0)    # x of the first column
    put(b, 38, "<f", 4.0)      # row spacing
    put(b, 42, "<f", 2.0)      # column spacing
    put(b, 102, "<f", -32767.0)
    write("kgrid.g12", b)


def header19():
    """Format 19: 10 columns, 20 rows in a file of 1000 bytes (data start 200)."""
    cols, rows = 10, 20
    b = bytearray(1000)
    put(b, 5, "<2f", 2.0, 3.0)         # column and row spacing
    put(b, 13, "<2h", rows, cols)
    put(b, 17, "<2f", 10.0, 20.0)      # first column, bottom row
    put(b, 41, "<4f", 1.0, 1.0, 1.0, 1.0)
    write("tail19.g19", b)


def header20():
    """Format 20: 11 columns, 6 rows, x 0..1000 at 100, y 5000..6000 at 200."""
    cols, rows = 11, 6
    b = bytearray(592 + cols * rows * 8)
    put(b, 0, "<10d", float(cols), float(rows), 100.0, 200.0, 0.0, 1000.0, 5000.0, 6000.0, -3.5, 12.25)
    write("double20.g20", b)


def header22(name, cols, rows, x1, x2):
    """Format 22: columns, rows, x from x1 to x2 at 250, y -200..100 at 300."""
    b = bytearray(892 + cols * rows * 4)
    put(b, 0, "<3i", cols, rows, 0)
    put(b, 12, "<4d", x1, x2, -200.0, 100.0)
    put(b, 60, "<2d", 250.0, 300.0)
    write(name, b)


if __name__ == "__main__":
    bgd()
    header10()
    tool()
    kgrid()
    header19()
    header20()
    # 3 columns and 2 rows also pass the Geosoft test, which comes later.
    header22("counts22.g22", 3, 2, 500.0, 1000.0)
    # x extents the wrong way round, counts that no later test accepts.
    header22("badext22.g22", 6, 4, 2000.0, 1000.0)
