#!/usr/bin/env bash
# obsadjust on the samples of samples/obsadjust/: the regional trend
# subtracted from local gravity observations (one station without a regional
# value is dropped), errors 5 % plus 0.01; then a constant of 100 added to a
# magnetic file, scaled by 0.5 at the prompt.
# Usage: obsadjust.sh <obsadjust binary> <repository root>; run in an empty folder.
set -euo pipefail
prog="$1"
root="$2"
cp "$root"/samples/obsadjust/{local.obs,regional_grav.obs,mag.obs} .

"$prog" local.obs - regional_grav.obs residual.obs 5 0.01 > residual.txt
printf '2\n0\n0.5\n' | "$prog" mag.obs + 100 shifted.obs > shifted.txt

echo "gravity: local minus regional (residual.obs):"
tail -1 residual.txt | sed 's/^ */  /'
echo "  local:    $(sed -n 2p local.obs)"
echo "  regional: $(sed -n 2p regional_grav.obs)"
head -3 residual.obs | sed 's/^/  /'
echo "  ... $(($(wc -l < residual.obs) - 1)) observations written of $(head -1 local.obs | cut -d'!' -f1 | tr -d ' ')"
echo
echo "magnetic: (value + 100) x 0.5, errors 2 % (shifted.obs):"
head -5 shifted.obs | sed 's/^/  /'
