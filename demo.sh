#!/usr/bin/env bash
# Builds the programs, runs each on its bundled sample into out/demo/, and
# draws a PNG picture (with a GDAL VRT) of every grid made. obsmerge runs on
# the sample survey in samples/survey/: four observation files (observed and
# modelled potentials and chargeabilities) become an IP data file, ten
# pseudosection grids and eight colour tables in out/demo/.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
build="${IPS_BUILD_DIR:-build}"      # build folder (relative to the repository)
jobs="${IPS_JOBS:-$(nproc)}"
programs=(obsmerge meshslice meshexport ipmslice ipdgrids isoline obsadjust meshtrans ipmtrans polymask dizazo)
# The build's and the pictures' packages only (./test.sh installs the rest).
scripts/setup.sh demo
# The programs' build without the tests (GoogleTest is not needed), unless
# the build folder has them already (./test.sh configured it): then it keeps
# them, and ./test.sh, run later in the same folder, turns them on and finds
# the programs built.
tests=OFF
grep -qx 'IPS_TESTS:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null && tests=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIPS_TESTS="$tests" >/dev/null
# Only the programs the demo runs (./test.sh builds the tests), as one
# target, so that the build's percentage is the whole build's. It shows on
# one line that moves (a line of its own for each new one where the output
# is not a terminal); its warnings and errors are shown in full.
echo "building the programs (${jobs} jobs)..."
cmake --build "$build" -j"$jobs" --target programs 2>&1 | scripts/build_progress.sh

echo "programs built:"
found=0
for d in apps/*/; do
  [ -d "$d" ] || continue
  p=$(basename "$d")
  if [ -x "$build/apps/$p/$p" ]; then echo "  $build/apps/$p/$p"; found=1; fi
done
[ $found -eq 1 ] || echo "  (none yet)"

obsmerge="$root/$build/apps/obsmerge/obsmerge"

# obsmerge writes its point file and the gridding log into the current
# directory, so it runs inside the output folder; the samples stay untouched.
out="$root/out/demo"
rm -rf "$out"
mkdir -p "$out"
if [ -x "$obsmerge" ]; then
echo
echo "obsmerge on the sample survey, into out/demo/:"
# The merge with its grids, then the largest departures of the model from
# the data for a body position: scripts/demo/obsmerge.sh.
(cd "$out" && bash "$root/scripts/demo/obsmerge.sh" "$obsmerge" "$root")
grep -v 'mod res:' "$out/obsmerge.txt" | sed -n '1,8p'
echo
echo "files made (console output in obsmerge.txt):"
(cd "$out" && ls -l | tail -n +2 | awk '{printf "  %-20s %8d bytes\n", $9, $5}')
echo
echo "first rows of the IP data file:"
head -3 "$out/merged.dat" | cut -c1-120
echo
echo "maximum differences:"
cat "$out/maxdiff.txt"
fi

# The other programs: each has a script scripts/demo/<program>.sh, run inside
# its own folder out/demo/<program>/ with the program's path and the
# repository root as arguments.
for p in "${programs[@]:1}"; do
  script="$root/scripts/demo/$p.sh"
  exe="$root/$build/apps/$p/$p"
  [ -f "$script" ] && [ -x "$exe" ] || continue
  echo
  echo "$p, into out/demo/$p/:"
  mkdir -p "$out/$p"
  (cd "$out/$p" && bash "$script" "$exe" "$root")
done

# A picture beside every grid the demo made, and a GDAL VRT beside every
# Geosoft binary grid (gdalinfo, gdal_translate and QGIS open the .vrt); the
# isoline sample once more with its contour lines drawn over it.
echo
echo "pictures (PNG) and GDAL views (VRT) of the grids:"
(
  cd "$out"
  mapfile -t grids < <(find . -name '*.grd' -printf '%P\n' | sort)
  /usr/bin/python3 "$root/scripts/grid_preview.py" "${grids[@]}"
  if [ -f isoline/anomaly.cnt ]; then
    /usr/bin/python3 "$root/scripts/grid_preview.py" isoline/anomaly.grd --contours isoline/anomaly.cnt
  fi
)

# Where each file made is explained.
echo
echo "what the files are: each program's page lists the files its runs made and"
echo "what each holds (docs/common.md: what every program shares):"
for p in "${programs[@]}"; do
  printf '  %-11s docs/%s.md\n' "$p" "$p"
done
echo "for example mergedologrs.grd in docs/obsmerge.md, ipmslice/line1Pip_err.grd"
echo "in docs/ipmslice.md, ipdgrids/edwardszip.grd in docs/ipdgrids.md; the"
echo "pictures and the VRTs: README.md, \"Looking at the results\"."
