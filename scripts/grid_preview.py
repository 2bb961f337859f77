#!/usr/bin/python3
"""Pictures of grids, and a GDAL view of each Geosoft binary grid.

    grid_preview.py GRID|FOLDER... [-o DIR] [--contours FILE.cnt]
                    [--stretch auto|linear|log] [--no-hst] [--cmap NAME]
                    [--vexag N] [--quiet]

For every grid named (a folder stands for every *.grd below it):

- beside a Geosoft binary grid of 4-byte reals (x.grd), x.vrt: a GDAL raw VRT
  with the grid's geotransform (node positions are pixel centres) and its
  blank value as nodata, so that gdalinfo, gdal_translate and QGIS open the
  grid in place. Other grid files (GXF, ESRI ASCII, ER Mapper, ...) are read
  by GDAL directly and get no VRT;
- x.png (beside the grid, or with -o below DIR, in the grid's folders as they
  lie below the folder common to every name given: `out/demo -o pics` draws
  out/demo/meshslice/hill_con.grd into pics/meshslice/hill_con.png): the grid
  in colour, drawn to scale in its own coordinates, with a colour bar, the
  file name as title and its blank nodes transparent. The stretch:
    * where a histogram colour table x.hst lies beside the grid, its class
      boundaries are the colour steps (an equalised table gives classes of
      equal node counts, a flat one equal steps over its fixed range);
      --no-hst ignores it;
    * otherwise a logarithmic stretch for a positive grid spanning more than
      a decade (resistivity, conductivity), a diverging colour map centred on
      zero for a grid of both signs (differences, Z scores), and a linear
      stretch over the range for any other;
- with --contours FILE.cnt, instead of x.png, x_contours.png: the grid
  with the contour file's lines and level labels drawn over it.

A picture never replaces another one the same run made: a grid named twice
is drawn once, and a second grid whose picture would take the same name
(x.grd and x.GRD in one folder) is not drawn. The list printed is the
pictures written. The exit status is 1 when a grid named on the command line
could not be previewed, or a grid's picture would replace another (a
folder's files that are not grids are passed over).
"""
import argparse
import math
import os
import struct
import sys
from pathlib import Path

import numpy as np

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors  # noqa: E402
import matplotlib.image as mimage  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker as mticker  # noqa: E402
from osgeo import gdal  # noqa: E402

gdal.UseExceptions()

# The blank value of a float grid: -1.0E32 in single precision.
BLANK = float(np.float32(-1.0e32))
# Values at or beyond this size are dummies (air, blanks of other writers).
DUMMY = 1.0e30
HEADER = 512
HST_BYTES = 2 + 4 + 4 + 4 * 4096
DPI = 100


# ---- Geosoft binary grid and its VRT ----------------------------------------

def geosoft_header(path):
    """The fields of a Geosoft binary grid of uncompressed 4-byte reals stored
    by rows (scan sense 1, bottom row first, or -2, top row first) whose file
    holds every value; None for any other file."""
    try:
        with open(path, "rb") as f:
            head = f.read(HEADER)
        size = path.stat().st_size
    except OSError:
        return None
    if len(head) < HEADER:
        return None
    es, sf, nx, ny, kx = struct.unpack_from("<5i", head, 0)
    if es != 4 or sf != 2 or kx not in (1, -2) or nx < 1 or ny < 1:
        return None
    if size < HEADER + 4 * nx * ny:
        return None
    dx, dy, x0, y0, rot, base, mult = struct.unpack_from("<7d", head, 20)
    if not all(math.isfinite(v) for v in (dx, dy, x0, y0, rot, base, mult)) or dx <= 0 or dy <= 0:
        return None
    if mult == 0:
        mult = 1.0
    label = head[76:124].split(b"\0")[0].decode("latin-1").strip()
    return dict(nx=nx, ny=ny, sense=kx, dx=dx, dy=dy, x0=x0, y0=y0, rot=rot, base=base, mult=mult,
                label=label)


def geotransform(h):
    """GDAL's geotransform of the grid: pixel (0, 0) is the top-left node's
    cell, rows run down, and a rotation turns the grid about its origin
    node (x0, y0) counter-clockwise."""
    c, s = math.cos(math.radians(h["rot"])), math.sin(math.radians(h["rot"]))
    # Top-left cell corner in the grid's own frame, from the origin node.
    u, v = -h["dx"] / 2, (h["ny"] - 1) * h["dy"] + h["dy"] / 2
    return (h["x0"] + u * c - v * s, h["dx"] * c, h["dy"] * s,
            h["y0"] + u * s + v * c, h["dx"] * s, -h["dy"] * c)


def vrt_text(source, h, relative):
    """A raw VRT over the grid's values, top row first."""
    nx, ny = h["nx"], h["ny"]
    line = 4 * nx
    # Bottom-first rows: start at the last stored row and step backwards.
    offset, step = (HEADER + (ny - 1) * line, -line) if h["sense"] == 1 else (HEADER, line)
    scale = ""
    if h["mult"] != 1.0 or h["base"] != 0.0:
        scale = f"    <Offset>{h['base']!r}</Offset><Scale>{1.0 / h['mult']!r}</Scale>\n"
    gt = ", ".join(repr(float(v)) for v in geotransform(h))
    return f"""<VRTDataset rasterXSize="{nx}" rasterYSize="{ny}">
  <GeoTransform>{gt}</GeoTransform>
  <VRTRasterBand dataType="Float32" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativeToVRT="{1 if relative else 0}">{source}</SourceFilename>
    <ImageOffset>{offset}</ImageOffset>
    <PixelOffset>4</PixelOffset>
    <LineOffset>{step}</LineOffset>
    <ByteOrder>LSB</ByteOrder>
    <NoDataValue>{BLANK!r}</NoDataValue>
{scale}  </VRTRasterBand>
</VRTDataset>
"""


def write_vrt(path, h):
    """x.vrt beside the grid x.grd, naming it relative to itself; None when the
    folder cannot be written (the grid is then read through a VRT held in
    memory)."""
    vrt = path.with_suffix(".vrt")
    try:
        vrt.write_text(vrt_text(path.name, h, True))
    except OSError:
        return None
    return vrt


# ---- the grid as an array -----------------------------------------------------

class Grid:
    """Values (top row first, NaN where blank) and the frame of a grid."""

    def __init__(self, path, values, left, top, dx, dy, label="", rotation=0.0):
        self.path, self.values = path, values
        self.left, self.top, self.dx, self.dy = left, top, dx, dy
        self.label, self.rotation = label, rotation
        self.ny, self.nx = values.shape

    @property
    def extent(self):
        """Cell extents: left, right, bottom, top."""
        return (self.left, self.left + self.nx * self.dx, self.top - self.ny * self.dy, self.top)


def read_band(ds):
    band = ds.GetRasterBand(1)
    a = band.ReadAsArray().astype(np.float64)
    blank = np.zeros(a.shape, dtype=bool)
    nodata = band.GetNoDataValue()
    if nodata is not None:
        blank |= a == nodata
    a = a * (band.GetScale() or 1.0) + (band.GetOffset() or 0.0)
    blank |= ~np.isfinite(a) | (np.abs(a) >= DUMMY)
    a[blank] = np.nan
    return a


def open_grid(path):
    """The grid through GDAL: a Geosoft binary grid through its VRT (written
    beside it), any other through GDAL's own drivers. None when neither
    reads it."""
    h = geosoft_header(path)
    if h is not None:
        vrt = write_vrt(path, h)
        ds = gdal.Open(str(vrt) if vrt else vrt_text(str(path.resolve()), h, False))
        a = read_band(ds)
        # Drawn in the grid's own frame: a rotated grid unrotated.
        return Grid(path, a, h["x0"] - h["dx"] / 2, h["y0"] + (h["ny"] - 0.5) * h["dy"], h["dx"], h["dy"],
                    h["label"], h["rot"])
    try:
        ds = gdal.Open(str(path))
    except RuntimeError:
        return None
    if ds is None or ds.RasterCount < 1:
        return None
    gt = ds.GetGeoTransform()
    a = read_band(ds)
    if gt[5] > 0:  # rows stored bottom first
        a = a[::-1]
        top = gt[3] + gt[5] * ds.RasterYSize
    else:
        top = gt[3]
    rot = math.degrees(math.atan2(gt[4], gt[1])) if gt[2] or gt[4] else 0.0
    return Grid(path, a, gt[0], top, math.hypot(gt[1], gt[4]), math.hypot(gt[2], gt[5]), "", rot)


def is_grid(path):
    """Whether open_grid would read the file (nothing written)."""
    if geosoft_header(path) is not None:
        return True
    try:
        ds = gdal.Open(str(path))
    except RuntimeError:
        return False
    return ds is not None and ds.RasterCount >= 1


# ---- colour steps ---------------------------------------------------------------

def hst_classes(path, equalised_classes=12, flat_classes=8):
    """Class boundaries of the histogram colour table beside the grid, and
    whether the table is flat; None when there is none or it is unreadable.

    The table holds a value range and 4096 entries, one per equal interval of
    the range: an equalised table's entries rise from 0 or 1 to 4096, and a
    class boundary is where they pass a multiple of 4096 / classes; a flat
    table (every entry alike) stands for equal steps over its range."""
    hst = path.with_suffix(".hst")
    try:
        b = hst.read_bytes()
    except OSError:
        return None
    if len(b) != HST_BYTES or struct.unpack_from("<h", b, 0)[0] != 1:
        return None
    low, high = (float(v) for v in struct.unpack_from("<2f", b, 2))
    entries = np.frombuffer(b, "<i4", offset=10)
    if not (math.isfinite(low) and math.isfinite(high)) or high <= low:
        return None
    if np.all(entries == entries[0]):
        return np.linspace(low, high, flat_classes + 1), True, hst
    width = (high - low) / entries.size
    bounds = [low]
    for k in range(1, equalised_classes):
        i = int(np.searchsorted(entries, 4096 * k / equalised_classes, side="right"))
        bounds.append(low + i * width)
    bounds.append(high)
    bounds = np.unique(np.array(bounds))
    return (bounds, False, hst) if bounds.size >= 3 else None


def diverging(lo, hi):
    """Both signs, neither side negligible: centred on zero."""
    return lo < 0 < hi and min(-lo, hi) >= 0.2 * max(-lo, hi)


def choose_stretch(grid, args):
    """The colour map, the norm, the colour bar's ticks and a note on the
    stretch."""
    v = grid.values[np.isfinite(grid.values)]
    lo, hi = (float(v.min()), float(v.max())) if v.size else (0.0, 1.0)
    if hi <= lo:
        pad = abs(lo) * 0.01 or 0.5
        lo, hi = lo - pad, hi + pad
    classes = None if args.no_hst else hst_classes(grid.path)
    if classes is not None and args.stretch == "auto":
        bounds, flat, hst = classes
        cmap = plt.get_cmap(args.cmap or ("RdBu_r" if flat and bounds[0] < 0 < bounds[-1] else "viridis"))
        norm = mcolors.BoundaryNorm(bounds, cmap.N, extend="both")
        kind = "equal steps over its range" if flat else "classes of equal node counts"
        return cmap, norm, bounds, f"colour steps of {hst.name} ({kind})"
    stretch = args.stretch
    if stretch == "auto":
        stretch = "log" if lo > 0 and hi / lo > 10 else "linear"
    if stretch == "log" and lo <= 0:
        stretch = "linear"
    if stretch == "log":
        return plt.get_cmap(args.cmap or "viridis"), mcolors.LogNorm(lo, hi), None, "logarithmic stretch"
    if diverging(lo, hi) and args.stretch == "auto":
        m = max(-lo, hi)
        return plt.get_cmap(args.cmap or "RdBu_r"), mcolors.Normalize(-m, m), None, "linear, centred on zero"
    return plt.get_cmap(args.cmap or "viridis"), mcolors.Normalize(lo, hi), None, "linear stretch"


# ---- axes ---------------------------------------------------------------------------

def axis_names(grid):
    left, right, bottom, top = grid.extent
    if abs(left) >= 1.0e5 or abs(bottom) >= 1.0e6:
        return "Easting", "Northing"
    return "Distance along the line", ("Elevation" if top > 0 else "Depth (negative down)")


def layout(grid, vexag):
    """Pixel sizes of the map (drawn to scale) and whether the colour bar
    goes below it."""
    left, right, bottom, top = grid.extent
    ratio = (top - bottom) * vexag / (right - left)  # height per width
    aw = 1000.0
    ah = aw * ratio
    if ah > 650:
        ah = 650.0
        aw = max(40.0, ah / ratio)
    elif ah < 160:
        aw = min(1800.0, 160.0 / ratio)
        ah = max(2.0, aw * ratio)
    return aw, ah, aw >= 1.6 * ah


def read_contours(path):
    """Lines of a binary contour file: (label, x, y) for every line record."""
    data = Path(path).read_bytes()
    records, pos = [], 0
    while pos + 4 <= len(data):
        (n,) = struct.unpack_from("<i", data, pos)
        if n < 0 or pos + 8 + n > len(data):
            raise ValueError(f"{path}: broken record at byte {pos}")
        records.append(data[pos + 4:pos + 4 + n])
        pos += 8 + n
    lines = []
    # Header and bounds, then label and points records in pairs, then the end.
    for k in range(2, len(records) - 1, 2):
        pieces, npts, length = struct.unpack_from("<3i", records[k])
        label = records[k][12:22].decode("latin-1").strip()
        pts = np.frombuffer(records[k + 1], "<f4").reshape(-1, 3) if npts > 0 else np.zeros((0, 3))
        lines.append((label, pts[:, 0].astype(float), pts[:, 1].astype(float)))
    return lines


def draw_contours(ax, lines, grid):
    left, right, bottom, top = grid.extent
    spacing = 0.06 * max(right - left, top - bottom)
    placed = []
    for label, x, y in lines:
        if x.size < 2:
            continue
        ax.plot(x, y, color="black", linewidth=0.8)
        if x.size < 12 or not label:
            continue
        # One label a line piece, kept apart from the labels already placed.
        i = x.size // 2
        if any(math.hypot(x[i] - px, y[i] - py) < spacing for px, py in placed):
            continue
        placed.append((x[i], y[i]))
        ax.text(x[i], y[i], level_text(label), fontsize=8, ha="center", va="center",
                bbox=dict(boxstyle="round,pad=0.15", fc="white", ec="none", alpha=0.85))


def distinct_labels(values):
    """The shortest %g texts (3 to 8 digits) that tell neighbouring values
    apart."""
    for digits in range(3, 9):
        labels = [f"{v:.{digits}g}" for v in values]
        if all(a != b for a, b in zip(labels, labels[1:])):
            return labels
    return labels


def log_ticks(lo, hi):
    """1, 2 and 5 times the powers of ten within lo..hi, and the ends of the
    range where no tick lies near them."""
    ticks = [m * 10.0 ** e for e in range(math.floor(math.log10(lo)), math.ceil(math.log10(hi)) + 1)
             for m in (1.0, 2.0, 5.0) if lo <= m * 10.0 ** e <= hi]
    for end in (lo, hi):
        if all(abs(math.log10(end / t)) > 0.12 for t in ticks):
            ticks.append(end)
    return sorted(ticks)


def level_text(label):
    """A contour label as a number without trailing zeros, when it is one."""
    try:
        return f"{float(label):g}"
    except ValueError:
        return label


def clear_blanks(rgba, ax, grid):
    """Blank nodes transparent in the picture: white pixels of the map over a
    blank node get alpha 0 (lines and labels drawn there stay)."""
    height = rgba.shape[0]
    x0, y0, x1, y1 = ax.get_window_extent().extents
    c0, c1 = int(math.ceil(x0)), int(math.floor(x1))
    r0, r1 = int(math.ceil(height - y1)), int(math.floor(height - y0))
    if c1 <= c0 or r1 <= r0:
        return
    cols = np.clip(((np.arange(c0, c1) + 0.5 - x0) / (x1 - x0) * grid.nx).astype(int), 0, grid.nx - 1)
    rows = np.clip(((np.arange(r0, r1) + 0.5 - (height - y1)) / (y1 - y0) * grid.ny).astype(int), 0, grid.ny - 1)
    blank = np.isnan(grid.values)[np.ix_(rows, cols)]
    box = rgba[r0:r1, c0:c1]
    white = np.all(box[..., :3] >= 250, axis=-1)
    box[..., 3][blank & white] = 0


def picture(grid, out_png, args, contours=None):
    cmap, norm, ticks, note = choose_stretch(grid, args)
    cmap = cmap.copy()
    cmap.set_bad((1, 1, 1, 0))
    aw, ah, below = layout(grid, args.vexag)
    ml, mr, mt, mb = 95, 30, 55, 55
    if below:
        mb += 85
    else:
        mr += 110
    fw, fh = ml + aw + mr, mt + ah + mb
    fig = plt.figure(figsize=(fw / DPI, fh / DPI), dpi=DPI, facecolor="white")
    ax = fig.add_axes([ml / fw, mb / fh, aw / fw, ah / fh])
    ax.set_facecolor("none")
    left, right, bottom, top = grid.extent
    image = ax.imshow(np.ma.masked_invalid(grid.values), cmap=cmap, norm=norm, extent=(left, right, bottom, top),
                      origin="upper", interpolation="nearest", aspect="auto")
    ax.set_xlim(left, right)
    ax.set_ylim(bottom, top)
    for axis in (ax.xaxis, ax.yaxis):
        fmt = mticker.ScalarFormatter(useOffset=False)
        fmt.set_scientific(False)
        axis.set_major_formatter(fmt)
    xname, yname = axis_names(grid)
    ax.set_xlabel(xname)
    ax.set_ylabel(yname)
    title = grid.path.name + (f"  ({grid.label})" if grid.label else "")
    finite = grid.values[np.isfinite(grid.values)]
    extras = [f"{grid.nx} x {grid.ny} nodes, cells {grid.dx:g} x {grid.dy:g}"
              + (f", values {finite.min():.4g} to {finite.max():.4g}" if finite.size else "")
              + f", {100.0 * (1.0 - finite.size / grid.values.size):.0f}% blank"]
    if args.vexag != 1:
        extras.append(f"vertical exaggeration {args.vexag:g}")
    if grid.rotation:
        extras.append(f"drawn unrotated (grid rotated {grid.rotation:g} degrees)")
    if contours is not None:
        extras.append(f"contours of {Path(contours).name}")
    ax.set_title(title + "\n" + ", ".join(extras), fontsize=10)
    if np.all(np.isnan(grid.values)):
        ax.text(0.5, 0.5, "every node blank", transform=ax.transAxes, ha="center", va="center")
    if contours is not None:
        draw_contours(ax, read_contours(contours), grid)
        ax.set_xlim(left, right)
        ax.set_ylim(bottom, top)

    if below:
        cw = min(aw, 900.0)
        cax = fig.add_axes([ml / fw, 50 / fh, cw / fw, 16 / fh])
        orientation = "horizontal"
    else:
        cax = fig.add_axes([(ml + aw + 25) / fw, mb / fh, 18 / fw, ah / fh])
        orientation = "vertical"
    bar = fig.colorbar(image, cax=cax, orientation=orientation, ticks=ticks,
                       spacing="uniform" if ticks is not None else "proportional")
    if isinstance(norm, mcolors.LogNorm):
        bar.set_ticks(log_ticks(norm.vmin, norm.vmax))
        bar.set_ticklabels(distinct_labels(log_ticks(norm.vmin, norm.vmax)))
        bar.ax.minorticks_off()
    elif ticks is not None:
        bar.ax.tick_params(labelsize=8)
        labels = distinct_labels(ticks)
        (bar.ax.set_xticklabels if below else bar.ax.set_yticklabels)(labels)
    bar.set_label(note, fontsize=9)

    fig.canvas.draw()
    rgba = np.asarray(fig.canvas.buffer_rgba()).copy()
    plt.close(fig)
    clear_blanks(rgba, ax, grid)
    mimage.imsave(out_png, rgba)


# ---- command line --------------------------------------------------------------------

def grids_named(items):
    """(path, named) for every grid: files as given, folders searched for
    *.grd (named False: a file there that is not a grid is passed over)."""
    for item in items:
        p = Path(item)
        if p.is_dir():
            for g in sorted(q for q in p.rglob("*") if q.is_file() and q.suffix.lower() == ".grd"):
                yield g, False
        else:
            yield p, True


def common_folder(items):
    """The folder common to every name given: a folder itself, a file its
    folder."""
    folders = [os.path.abspath(item if Path(item).is_dir() else os.path.dirname(item) or ".") for item in items]
    return os.path.commonpath(folders)


def main(argv=None):
    ap = argparse.ArgumentParser(
        description="PNG pictures of grids and GDAL VRTs beside Geosoft binary grids.")
    ap.add_argument("grids", nargs="+", metavar="GRID", help="grid file, or folder searched for *.grd")
    ap.add_argument("-o", dest="outdir", metavar="DIR",
                    help="folder for the PNGs, which lie below it in the grids' folders as these lie below the "
                         "folder common to the names given (default: beside each grid)")
    ap.add_argument("--contours", metavar="FILE.cnt",
                    help="draw this binary contour file over the grid, into x_contours.png for x.grd")
    ap.add_argument("--stretch", choices=("auto", "linear", "log"), default="auto")
    ap.add_argument("--no-hst", action="store_true", help="ignore a histogram colour table beside the grid")
    ap.add_argument("--cmap", help="matplotlib colour map (default viridis, RdBu_r for both signs)")
    ap.add_argument("--vexag", type=float, default=1.0, help="vertical exaggeration (default 1: to scale)")
    ap.add_argument("--quiet", action="store_true", help="print nothing but errors")
    args = ap.parse_args(argv)
    if not (args.vexag > 0 and math.isfinite(args.vexag)):
        ap.error("--vexag must be a positive number")
    outdir = Path(args.outdir) if args.outdir else None
    if outdir:
        outdir.mkdir(parents=True, exist_ok=True)
        root = common_folder(args.grids)
    failed = 0
    drawn = {}  # picture written (its real path) -> (the grid's real path, its name as found)
    for path, named in grids_named(args.grids):
        name = path.stem + ("_contours.png" if args.contours else ".png")
        if outdir:
            out = outdir / os.path.relpath(os.path.abspath(path.parent), root) / name
        else:
            out = path.parent / name
        target, source = os.path.realpath(out), os.path.realpath(path)
        if target in drawn:
            # A grid named twice is drawn once; another grid is not drawn
            # over the first one's picture.
            first, shown = drawn[target]
            if first != source and (named or is_grid(path)):
                print(f"{path}: not drawn, its picture {out} would replace that of {shown}", file=sys.stderr)
                failed += 1
            continue
        grid = open_grid(path)
        if grid is None:
            if named:
                print(f"{path}: not a grid that GDAL or this script can read", file=sys.stderr)
                failed += 1
            continue
        try:
            out.parent.mkdir(parents=True, exist_ok=True)
            picture(grid, out, args, args.contours)
        except (OSError, ValueError) as e:
            print(f"{path}: {e}", file=sys.stderr)
            failed += 1
            continue
        drawn[target] = (source, path)
        if not args.quiet:
            vrt = path.with_suffix(".vrt")
            print(f"  {out}" + (f"  (GDAL: {vrt})" if vrt.exists() and geosoft_header(path) else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
