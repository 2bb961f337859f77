#!/usr/bin/env bash
# Feeds scripts/build_progress.sh (its path the one argument) a build's lines
# through a pipe that stays open, and reads what it shows through another
# (not a terminal): each new percentage, and each line that is not one, must
# come out before the next line goes in, a percentage lower than or equal to
# one shown never, make's directory lines and CMake's dependency notes never;
# the last line shown before the input ends; status 0 at its end. Every read
# has a time limit.
set -uo pipefail
filter=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A filter that never ends is ended after a minute (status 124).
coproc FILTER { timeout 60 bash "$filter"; }
to=${FILTER[1]}
# bash closes a coprocess's descriptors once it has ended, perhaps before
# its last line is read: its output is read through a copy of our own.
exec {from}<&"${FILTER[0]}"
pid=$FILTER_PID

# Writes a line; what the filter shows for it within 10 s ("" for nothing),
# in $shown. A line the filter drops is found out by the marker line after
# it, which it shows as it stands.
shown=""
feed() {
  printf '%s\n' "$1" >&"$to"
  shown=""
  IFS= read -r -t 10 shown <&"$from" || shown="(nothing within 10 s)"
}

# input line | what comes out for it; "-" for nothing (the next marker then)
cases=(
  "[  0%] Building CXX object src/platform/CMakeFiles/platformlib.dir/file.cpp.o|  built 0%"
  "[  0%] Building CXX object src/platform/CMakeFiles/platformlib.dir/entry.cpp.o|-"
  "[  4%] Building CXX object src/grid/CMakeFiles/gridlib.dir/grdhdr.cpp.o|  built 4%"
  "gmake[2]: Entering directory '/x/build'|-"
  "Consolidate compiler generated dependencies of target gridlib|-"
  "/x/src/grid/grdhdr.cpp:12:5: warning: unused variable 'n' [-Wunused-variable]|/x/src/grid/grdhdr.cpp:12:5: warning: unused variable 'n' [-Wunused-variable]"
  "[  3%] Building CXX object src/grid/CMakeFiles/gridlib.dir/grdrow.cpp.o|-"
  "[  9%] Built target gridlib|  built 9%"
  "[ 45%] Linking CXX executable obsmerge|  built 45%"
  "[100%] Built target obsmerge|  built 100%"
  "[  2%] Built target platformlib|-"
  "[ 50%] Built target meshslice|-"
  "make: Leaving directory '/x/build'|-"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r line want <<< "$c"
  n=$((n + 1))
  if [ "$want" = "-" ]; then
    marker="marker line $n"
    printf '%s\n' "$line" >&"$to"
    feed "$marker"
    [ "$shown" = "$marker" ] || fail "\"$line\" was shown as \"$shown\" (want nothing)"
  else
    feed "$line"
    [ "$shown" = "$want" ] || fail "\"$line\" was shown as \"$shown\" before the input ended (want \"$want\")"
  fi
  # A filter that holds its lines back would fail every case after.
  [ "$shown" != "(nothing within 10 s)" ] || break
done

# The last line, without a line end, when the input ends; then nothing more.
printf 'gmake: *** [Makefile:146: all] Error 2' >&"$to"
exec {to}>&-
rest=$(timeout 10 cat <&"$from")
[ "$rest" = "gmake: *** [Makefile:146: all] Error 2" ] || fail "at the end it showed \"$rest\""
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "it ended with status $status"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "all cases passed"
