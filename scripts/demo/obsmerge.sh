#!/usr/bin/env bash
# obsmerge on the sample survey of samples/survey/: the four observation files
# (observed and modelled potentials and chargeabilities) become an IP data
# file, ten pseudosection grids and eight colour tables; then the largest
# departures of the model from the data, recorded for a body position (x 500,
# depth 50): one line in maxdiff.txt, and one row per receiver in
# receivers.txt. The console output goes to obsmerge.txt.
# Usage: obsmerge.sh <obsmerge binary> <repository root>; run in an empty folder.
set -euo pipefail
prog="$1"
sample="$2/samples/survey"
inputs=("$sample/dcobs.obs" "$sample/dcmod.pre" "$sample/ipobs.obs" "$sample/ipmod.pre")

"$prog" merged.dat "${inputs[@]}" > obsmerge.txt
"$prog" maxdiff.txt "${inputs[@]}" -M 500 -50 >> obsmerge.txt
"$prog" receivers.txt "${inputs[@]}" -M 500 -50 -R >> obsmerge.txt
