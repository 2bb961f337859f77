#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs="${IPS_JOBS:-$(nproc)}"   # parallel build and test jobs
# The tests on, also where ./demo.sh configured the folder without them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIPS_TESTS=ON -DIPS_WERROR="${IPS_WERROR:-OFF}" >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --no-tests=error
