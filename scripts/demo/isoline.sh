#!/usr/bin/env bash
# isoline on the bundled synthetic grid (samples/isoline/): two chargeability
# highs on a regional slope with a blank block, contoured at twelve levels
# into a binary contour file, then summarised level by level.
# Usage: isoline.sh <isoline binary> <repository root>; run in an empty folder.
set -euo pipefail
exe="$1"
sample="$2/samples/isoline"
cp "$sample/anomaly.grd" "$sample/levels.txt" .

"$exe" anomaly.grd levels.txt anomaly.cnt > isoline.txt
echo "files after the run (console output in isoline.txt):"
ls -l | tail -n +2 | awk '{printf "  %-14s %8d bytes\n", $9, $5}'
echo
/usr/bin/python3 - anomaly.cnt <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
recs, pos = [], 0
while pos < len(data):
    (n,) = struct.unpack_from("<i", data, pos)
    recs.append(data[pos + 4:pos + 4 + n])
    pos += 8 + n
print("bounds: x %.1f .. %.1f, y %.1f .. %.1f" % struct.unpack("<4f", recs[1]))
levels = {}
first = None
for k in range(2, len(recs) - 1, 2):
    pieces, npts, _ = struct.unpack_from("<3i", recs[k])
    label = recs[k][12:22].decode()
    pts = struct.unpack(f"<{3 * npts}f", recs[k + 1])
    closed = pts[0:2] == pts[3 * npts - 3:3 * npts - 1]
    lv = levels.setdefault(label, [0, 0, 0])
    lv[0] += 1
    lv[1] += npts
    lv[2] += closed
    if first is None:
        first = (label, pts[:9])
print("level        lines  closed  points")
for label, (n, p, c) in levels.items():
    print(f"{label}   {n:5d}  {c:6d}  {p:6d}")
print("first points of the first line (x, y, slope):")
for i in range(3):
    print("  %.2f %.2f %.4f" % first[1][3 * i:3 * i + 3])
PY
