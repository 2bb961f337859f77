#!/usr/bin/env bash
# Builds the suite and lists the programs that exist so far.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
echo "programs built:"
found=0
for d in apps/*/; do
  [ -d "$d" ] || continue
  p=$(basename "$d")
  if [ -x "build/apps/$p/$p" ]; then echo "  build/apps/$p/$p"; found=1; fi
done
[ $found -eq 1 ] || echo "  (none yet)"
