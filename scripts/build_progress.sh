#!/usr/bin/env bash
# The demo's view of a build: reads what `cmake --build` (Makefile generator)
# prints and shows the percentage built and every other line (the compiler's
# warnings and errors) in full, each as soon as it comes. A percentage is
# shown only when it is higher than every one before (a parallel build can
# print one lower after a higher); make's directory lines and CMake's
# dependency notes are dropped. On a terminal the percentage is one line
# that moves; otherwise each new one is a line of its own, "  built N%".
set -uo pipefail
percent='^\[ *([0-9]+)%\] '
noise='^(Consolidate compiler generated dependencies|g?make(\[[0-9]+\])?: (Entering|Leaving) directory)'
terminal=false
[ -t 1 ] && terminal=true
shown=-1
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ $noise ]]; then
    continue
  elif [[ $line =~ $percent ]]; then
    p=$((10#${BASH_REMATCH[1]}))
    ((p > shown)) || continue
    shown=$p
    if $terminal; then
      printf '\r  built %3s%%' "$p"
    else
      printf '  built %s%%\n' "$p"
    fi
  elif $terminal; then
    printf '\r%-12s\r%s\n' '' "$line"
  else
    printf '%s\n' "$line"
  fi
done
if $terminal; then printf '\n'; fi
