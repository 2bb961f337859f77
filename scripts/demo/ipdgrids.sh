#!/usr/bin/env bash
# ipdgrids on the sample IPD file of samples/ipd/ (a synthetic dipole-dipole
# line over a conductive, chargeable block): the IP data file, eight
# pseudosection grids, four flat colour tables and the run log; then the same
# line again with Edwards depths and plot points from the electrodes.
# Usage: ipdgrids.sh <ipdgrids binary> <repository root>; run in an empty folder.
set -euo pipefail
prog="$1"
root="$2"
cp "$root"/samples/ipd/line1.ipd .
cp line1.ipd edwards.ipd

"$prog" line1 > line1.txt
"$prog" edwards.ipd -E -G > edwards.txt

echo "frame of the grids (line1):"
grep -E 'range to output|number of . cells' line1.txt | sed 's/^ */  /'
echo
echo "first rows of the IP data file line1.out (first 122 of 206 columns):"
head -4 line1.out | cut -c1-122 | sed 's/^/  /'
echo "  ... $(($(wc -l < line1.out) - 1)) readings"
echo
echo "run log line1.log:"
sed 's/^/  /' line1.log
echo
echo "with -E -G (Edwards depths, electrode plot points):"
grep -E 'range to output|number of . cells' edwards.txt | sed 's/^ */  /'
echo
echo "files made:"
ls -l | tail -n +2 | grep -v '\.txt$' | awk '{printf "  %-18s %8d bytes\n", $9, $5}'
