"""The contour file reader and its text dump against contour files packed
here with Python's struct module: framed little-endian records (header,
bounds, label and points per line, end). The dump of tests/tools/contourtool
must list every record as packed; damaged files (cut, a frame changed, a
label without its points) must be reported with exit status 1."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tempdir, tool  # noqa: E402


def framed(payload):
    return struct.pack("<i", len(payload)) + payload + struct.pack("<i", len(payload))


def text_record(a, n, length, text):
    return framed(struct.pack("<3i", a, n, length) + text.ljust(10).encode())


def contour_file(bounds, lines):
    b = text_record(0, 0, 0, "") + framed(struct.pack("<4f", *bounds))
    for pieces, label, pts in lines:
        b += text_record(pieces, len(pts), len(label.rstrip()), label)
        b += framed(b"".join(struct.pack("<3f", *p) for p in pts))
    return b + text_record(0, -1, 0, "")


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def expected_dump(bounds, lines):
    out = ["header 0 0 0 |          |", "bounds " + " ".join(f"{v:.9g}" for v in bounds)]
    for k, (pieces, label, pts) in enumerate(lines, 1):
        out.append(f"line {k} pieces {pieces} points {len(pts)} length {len(label.rstrip())} label |{label.ljust(10)}|")
        out += [" ".join(f"{f32(v):.9g}" for v in p) for p in pts]
    out += ["end 0 -1 0 |          |", "status 0 ok"]
    return out


def main():
    args = parse_args()
    exe = tool(args.build, "contourtool")
    chk = Checker()
    bounds = (100.0, 250.5, -20.25, 80.0)
    lines = [
        (0, "    5.0000", [(100.0, 0.5, 0.25), (101.5, 1.0, 0.25), (103.0, 2.0, 0.5)]),
        (7, " 1.0000E+3", [(float(i), float(-i) / 4, 1.0 / (i + 1)) for i in range(40)]),
        (7, "-1.000E+10", [(0.0, 0.0, 0.0)]),
    ]
    with tempdir() as tmp:
        path = os.path.join(tmp, "c.cnt")
        for what, ls in (("no lines (84 bytes)", []), ("three lines", lines)):
            data = contour_file(bounds, ls)
            with open(path, "wb") as f:
                f.write(data)
            if not ls:
                chk.check(len(data) == 84, f"{what}: packed {len(data)} bytes")
            r = run([exe, "dump", path], check=False)
            chk.check(r.returncode == 0, f"{what}: exit {r.returncode}")
            want = expected_dump(bounds, ls)
            got = r.stdout.splitlines()
            chk.check(got == want, f"{what}: dump differs\n" + "\n".join(got[:8]))
        good = contour_file(bounds, lines)
        label_end = 30 + 24 + 30  # header, bounds, first label record
        damaged = {
            "cut inside the points": good[:label_end + 20],
            "label without points": good[:label_end],
            "frame changed": good[:30] + b"\x11" + good[31:],
            "end record missing": good[:-30],
            "bytes after the end": good + b"\x00",
        }
        for what, data in damaged.items():
            with open(path, "wb") as f:
                f.write(data)
            r = run([exe, "dump", path], check=False)
            last = r.stdout.splitlines()[-1] if r.stdout else ""
            chk.check(r.returncode == 1 and last.startswith("status -"), f"{what}: exit {r.returncode}, {last}")
    chk.finish()


if __name__ == "__main__":
    main()
