#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing.
set -euo pipefail
pkgs=(g++ cmake make libgtest-dev python3-numpy python3-scipy python3-matplotlib python3-contourpy python3-pyproj proj-bin gdal-bin python3-gdal gmt netcdf-bin strace clang libclang-rt-14-dev)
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
