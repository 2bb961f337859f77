#!/usr/bin/env bash
# ipmtrans on the sample line of samples/ipm/: log mode turns the resistivity
# of line1.ipm into its base-10 logarithm; merge mode puts the chargeability
# columns of line1ip.ipm into line1.ipm's lines and merges the two data files
# line1.ipd and line1ip.ipd the same way.
# Usage: ipmtrans.sh <ipmtrans binary> <repository root>; run in an empty folder.
set -euo pipefail
prog="$1"
root="$2"
cp "$root"/samples/ipm/{line1.ipm,line1ip.ipm,line1.ipd,line1ip.ipd} .

"$prog" line1.ipm line1log.ipm > log.txt
"$prog" line1.ipm line1ip.ipm merged.ipm > merge.txt

echo "log mode, line1.ipm -> line1log.ipm (column 11 is log10 of the resistivity):"
sed -n 3,4p line1.ipm | cut -c1-110 | sed 's/^/  in : /'
sed -n 3,4p line1log.ipm | sed 's/^/  out: /'
echo
echo "merge mode, line1.ipm + line1ip.ipm -> merged.ipm and merged.ipd:"
sed -n 3p merged.ipm | sed 's/^/  model: /'
echo "  data lines (observed and modelled resistivity from line1.ipd, the rest from line1ip.ipd):"
sed -n 3,5p merged.ipd | sed 's/^/    /'
echo "  $(grep -c . merged.ipd) lines in merged.ipd"
