#!/usr/bin/env bash
# Installs, of the Debian packages a task needs, those that are missing:
#   scripts/setup.sh demo   the build of the programs (without the tests) and
#                           the demo's pictures: what ./demo.sh needs
#   scripts/setup.sh        everything: also GoogleTest, the oracle tests'
#                           tools, strace, acl (setfacl, for the default-ACL
#                           tests) and the fuzzing compiler: what ./test.sh,
#                           .ci/run and fuzz/run.sh need
# While another program installs or updates packages (the package manager's
# lock is held), it tries again every few seconds, for IPS_APT_LOCK_WAIT
# seconds in all at the most (default 300); then it says what holds the lock
# and stops with status 1.
set -euo pipefail
build=(g++ cmake make)
tests=(libgtest-dev)
pictures=(python3-numpy python3-matplotlib python3-gdal)
rest=(python3-scipy python3-contourpy python3-pyproj proj-bin gdal-bin gmt netcdf-bin strace acl clang libclang-rt-14-dev)
case "${1:-all}" in
  demo) pkgs=("${build[@]}" "${pictures[@]}") ;;
  all) pkgs=("${build[@]}" "${tests[@]}" "${pictures[@]}" "${rest[@]}") ;;
  *) echo "usage: scripts/setup.sh [demo]" >&2; exit 2 ;;
esac
lock_wait="${IPS_APT_LOCK_WAIT:-300}"
retry_every=3

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# Runs apt-get with the arguments given, its standard output passed on and
# its standard error shown once it ends. While it fails because another
# program holds one of the package manager's locks (dpkg's, the package
# lists' or the downloads'), it runs again every few seconds, as long as the
# waits of the whole installation add up to no more than lock_wait seconds.
waited=0
apt_get() {
  local err rc held announced=0
  while :; do
    rc=0
    { err=$("${sudo_cmd[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1 1>&3 3>&-); } 3>&1 || rc=$?
    held=$(printf '%s\n' "$err" | grep -m1 'Could not get lock' || true)
    if [ $rc -eq 0 ] || [ -z "$held" ]; then
      [ -z "$err" ] || printf '%s\n' "$err" >&2
      return $rc
    fi
    held=${held#E: }
    if [ $waited -ge "$lock_wait" ]; then
      echo "scripts/setup.sh: the package manager is busy: another program is installing or updating" >&2
      echo "packages (apt-get: $held); waited $waited s." >&2
      echo "Nothing was installed; when that program has finished, run this command again." >&2
      exit 1
    fi
    if [ $announced -eq 0 ]; then
      echo "waiting for another program to finish installing or updating packages (apt-get: $held)..." >&2
      announced=1
    fi
    sleep "$retry_every"
    waited=$((waited + retry_every))
  done
}

echo "installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
