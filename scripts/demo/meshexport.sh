#!/usr/bin/env bash
# meshexport on the bundled synthetic mesh (samples/mesh/): the conductivity
# and chargeability models of 112 x 38 cells under a hill, with its
# topography, become an XYZ file of the core cells (labelled line 5) and
# resistivity, chargeability and conductivity grids. Run inside an empty
# output folder:
#   bash scripts/demo/meshexport.sh <meshexport binary> <repository root>
set -euo pipefail
exe="$1"
sample="$2/samples/mesh"

"$exe" "$sample/hill.msh" "$sample/hill.con" "$sample/hill.chg" hill.xyz "$sample/hill.topo" -L5 > meshexport.txt
grep -E 'number of data read|range to output|number of [xz] cells|writing output|data value' meshexport.txt | tail -13
echo "files made (console output in meshexport.txt):"
ls -l | tail -n +2 | awk '{printf "  %-20s %8d bytes\n", $9, $5}'
echo "first rows of hill.xyz:"
head -3 hill.xyz
