#!/usr/bin/env bash
# Installs, of the Debian packages a task needs, those that are missing:
#   scripts/setup.sh demo   the build (GoogleTest too: the build's
#                           configuration looks for it) and the demo's
#                           pictures: what ./demo.sh needs
#   scripts/setup.sh        everything: also the oracle tests' tools, strace,
#                           acl (setfacl, for the default-ACL tests) and the
#                           fuzzing compiler: what ./test.sh, .ci/run and
#                           fuzz/run.sh need
set -euo pipefail
build=(g++ cmake make libgtest-dev)
pictures=(python3-numpy python3-matplotlib python3-gdal)
rest=(python3-scipy python3-contourpy python3-pyproj proj-bin gdal-bin gmt netcdf-bin strace acl clang libclang-rt-14-dev)
case "${1:-all}" in
  demo) pkgs=("${build[@]}" "${pictures[@]}") ;;
  all) pkgs=("${build[@]}" "${pictures[@]}" "${rest[@]}") ;;
  *) echo "usage: scripts/setup.sh [demo]" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
