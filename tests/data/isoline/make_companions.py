#!/usr/bin/python3
"""Writes the grids of this folder whose reading takes a second file.

ramp.ers and ramp: an ER Mapper header and its data file (the header's name
without ".ers"), 5 columns by 4 rows of little-endian 4-byte reals from 4 to
17.5, which the levels of samples/isoline/levels.txt cross.

image.bil and image.hdr: a band-interleaved-by-line image of 2 by 2 bytes
and the ".hdr" side file that holds its header. Copied as image.bip, the
same pair is a band-interleaved-by-pixel image.

Run it from anywhere:

    /usr/bin/python3 tests/data/isoline/make_companions.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def ermapper():
    cols, rows = 5, 4
    header = "\n".join([
        "DatasetHeader Begin",
        "\tByteOrder = LSBFirst",
        "\tCoordinateSpace Begin",
        "\t\tDatum = \"RAW\"",
        "\t\tProjection = \"RAW\"",
        "\t\tCoordinateType = EN",
        "\tCoordinateSpace End",
        "\tRasterInfo Begin",
        "\t\tCellType = IEEE4ByteReal",
        "\t\tNrOfLines = %d" % rows,
        "\t\tNrOfCellsPerLine = %d" % cols,
        "\t\tCellInfo Begin",
        "\t\t\tXdimension = 10",
        "\t\t\tYdimension = 10",
        "\t\tCellInfo End",
        "\t\tRegistrationCoord Begin",
        "\t\t\tEastings = 1000",
        "\t\t\tNorthings = 2040",
        "\t\tRegistrationCoord End",
        "\t\tNrOfBands = 1",
        "\tRasterInfo End",
        "DatasetHeader End",
    ]) + "\n"
    write("ramp.ers", header.encode())
    # Rows top first: 2.5 a column eastwards, 1.5 a row southwards.
    values = [4.0 + 2.5 * c + 1.5 * r for r in range(rows) for c in range(cols)]
    write("ramp", struct.pack("<%df" % len(values), *values))


def bil():
    write("image.bil", bytes([1, 2, 3, 4]))
    write("image.hdr", b"nrows 2\nncols 2\nnbands 1\nnbits 8\nulxmap 0\nulymap 1\nxdim 1\nydim 1\n")


if __name__ == "__main__":
    ermapper()
    bil()
