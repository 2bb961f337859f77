#!/usr/bin/python3
"""Writes a PNG preview beside every Geosoft binary grid (.grd) below a folder.

The grid is read in place through a raw VRT (512-byte header, 32-bit
little-endian reals, bottom-first or top-first rows), scaled linearly from
its smallest to its largest value, blank nodes (-1.0E32) transparent-black.
"""
import struct
import sys
from pathlib import Path

from osgeo import gdal

gdal.UseExceptions()


def geosoft_header(path):
    with open(path, "rb") as f:
        head = f.read(512)
    if len(head) < 512:
        return None
    es, sf, nx, ny, kx = struct.unpack_from("<5i", head, 0)
    if es != 4 or sf != 2 or nx < 1 or ny < 1 or kx not in (1, -1, 2, -2):
        return None
    if path.stat().st_size < 512 + 4 * nx * ny:
        return None
    return nx, ny, kx


def vrt_for(path, nx, ny, kx):
    line = 4 * nx
    # Bottom-first rows: start at the last stored row and step backwards.
    offset, step = (512 + (ny - 1) * line, -line) if kx > 0 else (512, line)
    return f"""<VRTDataset rasterXSize="{nx}" rasterYSize="{ny}">
  <VRTRasterBand dataType="Float32" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativeToVRT="0">{path.resolve()}</SourceFilename>
    <ImageOffset>{offset}</ImageOffset><PixelOffset>4</PixelOffset>
    <LineOffset>{step}</LineOffset><ByteOrder>LSB</ByteOrder>
    <NoDataValue>-1e32</NoDataValue>
  </VRTRasterBand>
</VRTDataset>"""


def preview(path):
    head = geosoft_header(path)
    if head is None:
        return False
    nx, ny, kx = head
    ds = gdal.Open(vrt_for(path, nx, ny, kx))
    band = ds.GetRasterBand(1)
    try:
        lo, hi = band.ComputeRasterMinMax(False)
    except RuntimeError:
        return False  # every node blank
    if hi <= lo:
        hi = lo + 1.0
    scale = max(1, 600 // max(nx, ny))
    gdal.Translate(str(path.with_suffix(".png")), ds, format="PNG",
                   outputType=gdal.GDT_Byte, scaleParams=[[lo, hi, 1, 255]],
                   noData=0, width=nx * scale, height=ny * scale)
    aux = path.with_suffix(".png.aux.xml")
    if aux.exists():
        aux.unlink()
    return True


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    for grid in sorted(root.rglob("*.grd")):
        if preview(grid):
            print(f"  {grid.relative_to(root).with_suffix('.png')}")


if __name__ == "__main__":
    main()
