#!/usr/bin/env bash
# Measures what building the tests costs: in a fresh build folder of the
# given commit (default: the work tree), the programs and their libraries
# are built first, untimed; then the rest of the build (test programs, test
# tools, fuzz replays and what only they need) is timed, and the size of the
# tests' build folder is reported.
#   bench/test_build_cost.sh [commit] [jobs] [cmake options...]
# e.g. bench/test_build_cost.sh "" 3 -DIPS_TEST_OPT=-O1 measures the work tree
# with another optimisation of the test code.
set -euo pipefail
cd "$(dirname "$0")/.."
commit="${1:-}"
jobs="${2:-3}"
shift $(( $# < 2 ? $# : 2 ))
work=$(mktemp -d)
cleanup() {
  if [ -n "$commit" ]; then git worktree remove --force "$work/src" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ -n "$commit" ]; then
  git worktree add -q --detach "$work/src" "$commit"
  src="$work/src"
else
  src=$(pwd)
fi
log="$work/build.log"
fail() { echo "test_build_cost: $1 failed; last lines of the log:" >&2; tail -n 30 "$log" >&2; exit 1; }
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$log" 2>&1 || fail configure
# The programs are the folders under apps/ (their targets bear the folder's name).
programs=()
for d in "$src"/apps/*/; do
  [ -f "$d/CMakeLists.txt" ] && programs+=("$(basename "$d")")
done
cmake --build "$work/build" -j"$jobs" --target "${programs[@]}" >>"$log" 2>&1 || fail "programs' build"
# Only the timing goes to the captured stream; the build's own output (warnings
# included) goes to the log.
TIMEFORMAT='%R %U %S'
t=$( { time cmake --build "$work/build" -j"$jobs" >>"$log" 2>&1; } 2>&1 ) || fail "tests' build"
read -r wall user sys <<<"$t"
size=$(du -sm "$work/build/tests" | cut -f1)
awk -v w="$wall" -v u="$user" -v s="$sys" -v j="$jobs" -v m="$size" -v c="${commit:-work tree}${*:+ $*}" \
  'BEGIN { printf "%s: tests build %.0f s wall, %.0f s CPU (%s jobs), %s MB\n", c, w, u + s, j, m }'
