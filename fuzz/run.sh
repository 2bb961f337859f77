#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60),
# IPS_JOBS of them at a time, starting from the committed seeds in
# fuzz/corpus/<target>/ (new inputs go to a working corpus under the build
# folder, never into the seeds). Fails when a target finds a crash, a
# leak-free sanitizer report, a timeout or an out-of-memory; the input that
# did it is kept in build-fuzz/findings/. SECONDS 0 only builds the targets.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds="${1:-60}"
shift || true
build="$root/${IPS_FUZZ_BUILD:-build-fuzz}"
jobs="${IPS_JOBS:-$(nproc)}"
scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -DIPS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz -j"$jobs"
[ "$seconds" = 0 ] && exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
mkdir -p "$build/findings"

# One target's run; its status goes to $build/<target>.status.
fuzz_one() {
  local t=$1 work="$build/corpus/$1" seeds=() dict=() status=0
  mkdir -p "$work"
  [ -d "fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  [ -f "fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/$t" "$work" "${seeds[@]}" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/findings/$t-" -print_final_stats=1 >"$build/$t.log" 2>&1 || status=$?
  echo "$status" >"$build/$t.status"
}

echo "fuzzing ${#targets[@]} targets for ${seconds} s each, ${jobs} at a time"
running=0
for t in "${targets[@]}"; do
  rm -f "$build/$t.status"
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait

failed=0
passed=0
for t in "${targets[@]}"; do
  echo "== $t: ${seconds} s"
  if [ "$(cat "$build/$t.status" 2>/dev/null)" != 0 ]; then
    echo "   FINDING: see $build/$t.log and $build/findings/"
    tail -n 30 "$build/$t.log"
    failed=$((failed + 1))
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/$t.log" | sed 's/^/   /'
    passed=$((passed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
