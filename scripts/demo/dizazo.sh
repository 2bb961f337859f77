#!/usr/bin/env bash
# dizazo on the sample IPR-12 dump of samples/dizazo/: the dialogue answered
# from standard input (no offsets, chargeability from 100 to 500 ms of a 2 s
# receive time), giving one row per reading in survey.dat.
# Usage: dizazo.sh <dizazo binary> <repository root>; run in an empty folder.
set -euo pipefail
prog="$1"
root="$2"
cp "$root/samples/dizazo/survey.dmp" .

printf 'survey.dmp\nsurvey.dat\n0\n0\n100\n500\n2\n' | "$prog" > dizazo.txt

echo "console (after the dialogue):"
grep -E 'window|array type|spacing|direction|number of' dizazo.txt | sed 's/^.*: *\( start window\)/ \1/; s/^ */  /'
echo
echo "survey.dat, header and first rows (first 11 columns):"
head -6 survey.dat | cut -c1-112 | sed 's/^/  /'
echo "  ... $(($(wc -l < survey.dat) - 3)) rows"
