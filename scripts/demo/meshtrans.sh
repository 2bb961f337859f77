#!/usr/bin/env bash
# meshtrans on the bundled synthetic mesh (samples/mesh/): the conductivity
# model of 112 x 38 cells under a hill becomes a model of the reciprocal
# base-10 logarithm of its (shifted) resistivity; the air cells above the
# topography keep their value. Run inside an empty output folder:
#   bash scripts/demo/meshtrans.sh <meshtrans binary> <repository root>
set -euo pipefail
exe="$1"
sample="$2/samples/mesh"

"$exe" "$sample/hill.msh" "$sample/hill.con" hill_log.con "$sample/hill.topo" > meshtrans.txt
echo "files made (console output in meshtrans.txt):"
ls -l | tail -n +2 | awk '{printf "  %-20s %8d bytes\n", $9, $5}'
echo "hill_log.con: the counts, the start of the top row (air cells) and of row 10 (ground):"
sed -n '1,2p;209,210p' hill_log.con
