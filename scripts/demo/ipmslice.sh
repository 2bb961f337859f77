#!/usr/bin/env bash
# ipmslice on the sample oblique line of samples/ipm/: the model becomes an XYZ
# file, five section grids against the station, a clip band 120 below the
# station tops, and (the line is oblique) five grids along the line with its
# coordinate and baseline files.
# Usage: ipmslice.sh <ipmslice binary> <repository root>; run in an empty folder.
set -euo pipefail
prog="$1"
root="$2"
cp "$root"/samples/ipm/line1.ipm .

"$prog" line1.ipm -C120 > ipmslice.txt

echo "window and grid frame:"
grep -E 'mesh range|dizazo  |range to output|number of' ipmslice.txt | head -7 | sed 's/^ */  /'
echo
echo "first rows of the XYZ file line1.xyz:"
head -3 line1.xyz | sed 's/^/  /'
echo
echo "line coordinates (line1.crd: azimuth, then scale and end points):"
sed 's/^/  /' line1.crd
echo
echo "grids made:"
ls line1*.grd | sed 's/^/  /' | paste - - - - -
echo "run log: $(cat line1.log)"
