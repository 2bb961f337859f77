"""isoline's contour file read by the layout its page gives, and by nothing
else.

The two tables after "<!-- contour-layout -->" on docs/isoline.md (the types
with their sizes and byte order, the records with their payload sizes and
fields) are made into a reader, and the sizes the tables give are checked
against each other. isoline is run on samples/isoline, and what the reader
takes from its contour file is checked against the grid and the level list,
both read here from their own layouts, and against contourpy:

- every record's two frames agree, the header's and the end record's
  constant fields are as the page gives them, and the end record is the
  last of the file;
- the bounds are the x of the grid's first and last node columns and the y
  of its bottom and top node rows;
- the labels are the levels of the list that the grid's values reach, in
  the list's order, each read back as its level, with `length` 10;
- every point lies within the bounds, on a cell edge, where the grid
  interpolated linearly along that edge equals the line's level;
- a closed line (first point equal to last) has 5 points or more;
- the slopes away from blank nodes agree with NumPy's gradient of the grid;
- the parts of lines joined at equal end points give, level by level, as
  many lines and closed lines as contourpy draws on the same grid, within
  0.5 % of its total length.
"""
import os
import re
import shutil
import struct
import sys

import contourpy
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_common import Checker, parse_args, program, run, tempdir  # noqa: E402
from test_apps_isoline_contours import length, reassemble  # noqa: E402

MARKER = "<!-- contour-layout -->"
# The grid interpolated linearly along a cell edge at a point of a line, against
# the line's level: isoline places the point by a cubic through four nodes.
LEVEL_TOLERANCE = 0.05


# ---- the layout, from the page ------------------------------------------------

def tables_after(page, marker, count):
    """The first COUNT markdown tables after the marker line: lists of rows,
    each a list of its cells, without the heading and rule rows."""
    lines = page.splitlines()
    if lines.count(marker) != 1:
        raise ValueError(f"the page holds {lines.count(marker)} lines {marker!r}")
    tables, rows = [], None
    for line in lines[lines.index(marker) + 1:]:
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if rows is None:
                rows = []
            rows.append(cells)
        elif rows is not None:
            tables.append(rows[2:])
            rows = None
            if len(tables) == count:
                break
    if rows is not None:
        tables.append(rows[2:])
    if len(tables) < count:
        raise ValueError(f"{len(tables)} tables after {marker!r}, {count} wanted")
    return tables


class Layout:
    """The types and records of the page's tables.

    A type is (struct code, size); a record is its payload size (bytes, the
    name of the count field that multiplies it or None) and its fields, each
    (type, name, expected value or None), those after "n times" repeated."""

    def __init__(self, page):
        types, records = tables_after(page, MARKER, 2)
        self.types = {}
        orders = set()
        for name, size, what in types:
            size = int(size)
            if "integer" in what and size == 4:
                code = "i"
            elif "real" in what and "single precision" in what and size == 4:
                code = "f"
            elif "characters" in what:
                code = f"{size}s"
            else:
                raise ValueError(f"type {name}: {what!r} is not a type this reader knows")
            if code != f"{size}s":
                orders.add("<" if "little-endian" in what else ">" if "big-endian" in what else None)
            self.types[name] = (code, size)
        if len(orders) != 1 or None in orders:
            raise ValueError(f"byte orders of the numbers: {orders}")
        self.order = orders.pop()
        self.records = {}
        for name, payload, fields in records:
            m = re.fullmatch(r"(\d+)(?: (\w+))?", payload)
            if not m:
                raise ValueError(f"record {name}: payload {payload!r}")
            bytes_, count = int(m.group(1)), m.group(2)
            fixed, repeated = [], None
            for item in fields.split(", "):
                rep = re.match(r"(\w+) times (.*)", item)
                if rep:
                    if rep.group(1) != count:
                        raise ValueError(f"record {name}: repeated {rep.group(1)} times, payload per {count}")
                    repeated = []
                    item = rep.group(2)
                (fixed if repeated is None else repeated).append(self.field(name, item))
            size = sum(self.types[t][1] for t, _, _ in (repeated if count else fixed))
            if size != bytes_ or (count and fixed):
                raise ValueError(f"record {name}: fields of {size} bytes, payload {payload}")
            self.records[name] = (bytes_, count, fixed or repeated)

    def field(self, record, item):
        m = re.fullmatch(r"(\w+) (?:`([^`]+)`|of blanks)", item)
        if not m or m.group(1) not in self.types:
            raise ValueError(f"record {record}: field {item!r}")
        ftype, name = m.group(1), m.group(2)
        if name is None:
            return ftype, None, b" " * self.types[ftype][1]
        if re.fullmatch(r"-?\d+", name):
            return ftype, None, int(name)
        return ftype, name, None

    def unpack(self, name, payload, count=None):
        """The named fields of a record's payload (a list of them per
        repetition for a repeated record); a constant field that differs
        raises ValueError."""
        bytes_, per, fields = self.records[name]
        code = self.order + "".join(self.types[t][0] for t, _, _ in fields)
        want = bytes_ * (count if per else 1)
        if len(payload) != want:
            raise ValueError(f"{name} record of {len(payload)} bytes, {want} wanted")
        groups = [struct.unpack_from(code, payload, k * bytes_) for k in range(count if per else 1)]
        out = []
        for values in groups:
            got = {}
            for (_, fname, const), v in zip(fields, values):
                if const is not None and v != const:
                    raise ValueError(f"{name} record: {v!r} where the page gives {const!r}")
                if fname is not None:
                    got[fname] = v
            out.append(got)
        return out if per else out[0]

    def is_record(self, name, payload):
        try:
            self.unpack(name, payload)
            return True
        except (ValueError, struct.error):
            return False


def frames(data, order):
    """The payloads of a file of framed records; a frame that disagrees or a
    file that ends inside a record raises ValueError."""
    pos, out = 0, []
    while pos < len(data):
        if pos + 4 > len(data):
            raise ValueError(f"the file ends inside a frame at byte {pos}")
        (n,) = struct.unpack_from(order + "i", data, pos)
        if n < 0 or pos + 8 + n > len(data):
            raise ValueError(f"a frame of {n} bytes at byte {pos} runs past the file")
        (tail,) = struct.unpack_from(order + "i", data, pos + 4 + n)
        if tail != n:
            raise ValueError(f"frames {n} and {tail} of the record at byte {pos}")
        out.append(data[pos + 4:pos + 4 + n])
        pos += 8 + n
    return out


def read_contours(layout, data):
    """(bounds, lines) of a contour file: lines as (label fields, N x 3 array
    of x, y, slope)."""
    recs = frames(data, layout.order)
    if len(recs) < 3:
        raise ValueError(f"{len(recs)} records")
    layout.unpack("header", recs[0])
    bounds = layout.unpack("bounds", recs[1])
    lines, k = [], 2
    while True:
        if k >= len(recs):
            raise ValueError("no end record")
        if layout.is_record("end", recs[k]):
            break
        label = layout.unpack("label", recs[k])
        if k + 1 >= len(recs):
            raise ValueError("a label record without its points")
        n = label[layout.records["points"][1]]
        pts = layout.unpack("points", recs[k + 1], n)
        lines.append((label, np.array([[p["x"], p["y"], p["slope"]] for p in pts], dtype=np.float64)))
        k += 2
    if k != len(recs) - 1:
        raise ValueError(f"{len(recs) - 1 - k} records after the end record")
    return bounds, lines


# ---- the sample, read here ------------------------------------------------------

def read_geosoft(path):
    """Header fields and values (bottom row first, NaN where blank) of a
    Geosoft binary grid of 4-byte reals stored by rows."""
    data = open(path, "rb").read()
    es, sf, nx, ny, kx = struct.unpack_from("<5i", data, 0)
    dx, dy, x0, y0 = struct.unpack_from("<4d", data, 20)
    assert (es, sf, kx) == (4, 2, 1), (es, sf, kx)
    z = np.frombuffer(data, "<f4", nx * ny, 512).reshape(ny, nx).astype(np.float64)
    z[np.abs(z) >= 1e30] = np.nan
    return dict(nx=nx, ny=ny, dx=dx, dy=dy, x0=x0, y0=y0), z


def read_levels(path):
    with open(path) as f:
        count = int(f.readline())
        return [float(f.readline().split()[0]) for _ in range(count)]


def edge_value(z, h, x, y):
    """The grid at (x, y) on a cell edge, interpolated linearly along it;
    None off the edges or beside a blank node."""
    f, g = (x - h["x0"]) / h["dx"], (y - h["y0"]) / h["dy"]
    fi, gi = round(f), round(g)
    if abs(f - fi) < 1e-3:
        j = int(np.floor(g))
        if not (0 <= fi < h["nx"] and 0 <= j < h["ny"] - 1):
            return None
        a, b, t = z[j, fi], z[j + 1, fi], g - j
    elif abs(g - gi) < 1e-3:
        i = int(np.floor(f))
        if not (0 <= gi < h["ny"] and 0 <= i < h["nx"] - 1):
            return None
        a, b, t = z[gi, i], z[gi, i + 1], f - i
    else:
        return None
    return None if np.isnan(a) or np.isnan(b) else a + t * (b - a)


def main():
    args = parse_args()
    chk = Checker()
    top = os.path.normpath(os.path.join(args.data, "..", ".."))
    layout = Layout(open(os.path.join(top, "docs", "isoline.md"), encoding="utf-8").read())
    chk.check(set(layout.records) == {"header", "bounds", "label", "points", "end"},
              f"records of the page: {sorted(layout.records)}")

    sample = os.path.join(top, "samples", "isoline")
    with tempdir() as d:
        for name in ("anomaly.grd", "levels.txt"):
            shutil.copy(os.path.join(sample, name), d)
        run([program(args.build, "isoline"), "anomaly.grd", "levels.txt", "anomaly.cnt"], cwd=d)
        data = open(os.path.join(d, "anomaly.cnt"), "rb").read()
    h, z = read_geosoft(os.path.join(sample, "anomaly.grd"))
    levels = read_levels(os.path.join(sample, "levels.txt"))

    bounds, lines = read_contours(layout, data)
    xmax, ymax = h["x0"] + (h["nx"] - 1) * h["dx"], h["y0"] + (h["ny"] - 1) * h["dy"]
    chk.check([bounds[k] for k in ("xmin", "xmax", "ymin", "ymax")] == [h["x0"], xmax, h["y0"], ymax],
              f"bounds {bounds}")

    zmin, zmax = np.nanmin(z), np.nanmax(z)
    reached = [v for v in levels if zmin <= v <= zmax]
    chk.check(len(reached) == len(levels), f"the sample reaches {len(reached)} of its {len(levels)} levels")
    labels = [lab["label"].decode("ascii") for lab, _ in lines]
    in_order = [lab for k, lab in enumerate(labels) if k == 0 or lab != labels[k - 1]]
    chk.check([float(t) for t in in_order] == reached, f"labels in the file's order: {in_order}")
    chk.check(all(lab["length"] == 10 for lab, _ in lines), "label lengths")

    gy, gx = np.gradient(z, h["dy"], h["dx"])
    steep = np.hypot(gx, gy)
    off_edges, off_level, slope_ratio, closed_short = 0, [], [], 0
    for lab, pts in lines:
        level = float(lab["label"])
        chk.check(len(pts) >= 2, f"a line of {len(pts)} points at {level}")
        inside = ((pts[:, 0] >= h["x0"]) & (pts[:, 0] <= xmax) & (pts[:, 1] >= h["y0"]) & (pts[:, 1] <= ymax))
        chk.check(inside.all(), f"level {level}: {np.count_nonzero(~inside)} points beyond the bounds")
        if np.array_equal(pts[0, :2], pts[-1, :2]) and len(pts) < 5:
            closed_short += 1
        for x, y, w in pts:
            i, j = int(round((x - h["x0"]) / h["dx"])), int(round((y - h["y0"]) / h["dy"]))
            around = z[max(j - 2, 0):j + 3, max(i - 2, 0):i + 3]
            if np.isnan(around).any():
                continue  # lines here run through values extrapolated into the blanks
            v = edge_value(z, h, x, y)
            if v is None:
                off_edges += 1
                continue
            off_level.append(abs(v - level))
            if 2 <= i < h["nx"] - 2 and 2 <= j < h["ny"] - 2:
                slope_ratio.append(w / steep[j, i])
    off_level = np.array(off_level)
    chk.check(off_edges == 0, f"{off_edges} points not on a cell edge")
    worst = off_level.max() if off_level.size else None
    chk.check(len(off_level) > 1000 and worst <= LEVEL_TOLERANCE,
              f"{len(off_level)} points, the grid's value at them off their level by {worst} at most")
    chk.check(closed_short == 0, f"{closed_short} closed lines of fewer than 5 points")
    slope_ratio = np.array(slope_ratio)
    median, spread = (np.median(slope_ratio), np.percentile(np.abs(slope_ratio - 1), 90)) if slope_ratio.size \
        else (None, None)
    chk.check(len(slope_ratio) > 1000 and abs(median - 1) < 0.02 and spread < 0.15,
              f"slopes / NumPy's gradient: median {median}, 90th percentile of |ratio - 1| {spread}")

    gen = contourpy.contour_generator(h["x0"] + h["dx"] * np.arange(h["nx"]),
                                      h["y0"] + h["dy"] * np.arange(h["ny"]),
                                      np.ma.masked_invalid(z), name="serial", corner_mask=False,
                                      quad_as_tri=False, line_type=contourpy.LineType.Separate)
    for level in reached:
        ours = [pts for lab, pts in lines if float(lab["label"]) == level]
        closed, open_ = reassemble(ours)
        theirs = [np.asarray(p) for p in gen.lines(level)]
        theirs = [p for p in theirs if not (np.array_equal(p[0], p[-1]) and len(p) < 5)]
        theirs_closed = sum(1 for p in theirs if np.array_equal(p[0], p[-1]))
        chk.check((len(closed), len(open_)) == (theirs_closed, len(theirs) - theirs_closed),
                  f"level {level}: {len(closed)} closed and {len(open_)} open lines, contourpy "
                  f"{theirs_closed} and {len(theirs) - theirs_closed}")
        lo, lt = sum(length(p) for p in closed + open_), sum(length(p) for p in theirs)
        chk.check(abs(lo - lt) <= 0.005 * lt, f"level {level}: length {lo}, contourpy {lt}")
    chk.finish()


if __name__ == "__main__":
    main()
