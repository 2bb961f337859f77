#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60),
# starting from the committed seeds in fuzz/corpus/<target>/ (new inputs go
# to a working corpus under the build folder, never into the seeds). Fails
# on the first target that finds a crash, a leak-free sanitizer report, a
# timeout or an out-of-memory; the input that did it is kept in
# build-fuzz/findings/.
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
cmake --build "$build" -j"$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
mkdir -p "$build/findings"
failed=0
passed=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  echo "== $t: ${seconds} s"
  if ! ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/$t" "$work" "${seeds[@]}" "${dict[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$build/findings/$t-" -print_final_stats=1 >"$build/$t.log" 2>&1; then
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
