#!/usr/bin/env bash
# polymask on the sample stations of samples/polymask/: the stations inside a
# polygon given in longitude and latitude (converted to AMG zone 56 and listed
# in pol.cnv), then every second station outside it.
# Usage: polymask.sh <polymask binary> <repository root>; run in an empty folder.
set -euo pipefail
prog="$1"
root="$2"
cp "$root"/samples/polymask/{points.dat,area.pol,inside.inp,outside.inp} .

"$prog" inside.inp inside.dat > inside.txt
"$prog" outside.inp outside.dat > outside.txt

echo "polygon corners converted to AMG zone 56 (pol.cnv):"
sed 's/^/  /' pol.cnv
echo
echo "inside the polygon (station, easting, northing, value):"
tail -3 inside.txt | sed 's/^ */  /'
head -4 inside.dat | sed 's/^/  /'
echo "  ... $(($(wc -l < inside.dat) - 1)) stations"
echo
echo "outside, every second station tested:"
tail -3 outside.txt | sed 's/^ */  /'
