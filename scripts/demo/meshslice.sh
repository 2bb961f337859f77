#!/usr/bin/env bash
# meshslice on the bundled synthetic mesh (samples/mesh/): a conductivity
# model of 112 x 38 cells under a hill, with its topography, becomes an XYZ
# file, block grids and gridded sections of conductivity and (with -I) of
# resistivity, blanked above the ground. Run inside an empty output folder:
#   bash scripts/demo/meshslice.sh <meshslice binary> <repository root>
set -euo pipefail
exe="$1"
sample="$2/samples/mesh"

"$exe" "$sample/hill.msh" "$sample/hill.con" hill_con.grd "$sample/hill.topo" -Ihill_res.grd > meshslice.txt
grep -E 'number of data read|range to output|number of [xz] cells|data value' meshslice.txt | head -8
echo "files made (console output in meshslice.txt):"
ls -l | tail -n +2 | awk '{printf "  %-20s %8d bytes\n", $9, $5}'
echo "first rows of hill_con.xyz (x, elevation, conductivity, resistivity):"
head -3 hill_con.xyz
