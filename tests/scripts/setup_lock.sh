#!/usr/bin/env bash
# Runs scripts/setup.sh (its path the one argument) with stand-ins for
# dpkg-query (every package missing), sudo (runs its command) and apt-get
# (numbered calls; those listed in BUSY fail as apt-get does while another
# program holds dpkg's lock, and FAIL=other makes every call fail for
# another reason), each run in a time limit, and checks its status, the
# apt-get calls made, its messages and that apt-get's output reaches its
# standard output. The folder it works in, made under
# TMPDIR, is removed at the end.
set -euo pipefail
setup=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ips-setup-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "unknown ok not-installed"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
n=$(( $(wc -l < "$STUB_CALLS") + 1 ))
echo "$1 [LC_ALL=${LC_ALL:-} DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}]" >> "$STUB_CALLS"
if [ "${FAIL:-}" = other ]; then
  echo "E: Unable to locate package g++" >&2
  exit 100
fi
for b in ${BUSY:-}; do
  if [ "$b" = "$n" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
    echo "N: Be aware that removing the lock file is not a solution and may break your system." >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
  fi
done
echo "apt-get $1 done"
STUB
chmod +x "$work/bin/"*

failures=0
fail() { echo "FAIL ($name): $*" >&2; failures=$((failures + 1)); }

held="Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)"
update="update [LC_ALL=C DEBIAN_FRONTEND=noninteractive]"
install="install [LC_ALL=C DEBIAN_FRONTEND=noninteractive]"

# name | BUSY | FAIL | IPS_APT_LOCK_WAIT | status | apt-get calls | a line of standard error | text standard error must not hold
cases=(
  "busy a moment at the update|1||30|0|$update,$update,$install|waiting for another program to finish installing or updating packages (apt-get: $held)...|busy"
  "busy a moment at the install|2||30|0|$update,$install,$install|waiting for another program to finish installing or updating packages (apt-get: $held)...|busy"
  "busy for longer than the wait|1 2 3 4 5 6||3|1|$update,$update|packages (apt-get: $held); waited 3 s.|apt-get install"
  "busy with no wait allowed|1||0|1|$update|Nothing was installed; when that program has finished, run this command again.|waiting"
  "another failure is not waited for|1|other|30|100|$update|E: Unable to locate package g++|waiting"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name busy failure wait want_status want_calls want_line unwanted <<< "$c"
  : > "$work/calls"
  status=0
  PATH="$work/bin:$PATH" STUB_CALLS="$work/calls" BUSY="$busy" FAIL="$failure" IPS_APT_LOCK_WAIT="$wait" \
    timeout 60 bash "$setup" > "$work/out" 2> "$work/err" || status=$?
  calls=$(paste -sd, "$work/calls")
  [ "$status" = "$want_status" ] || fail "status $status, not $want_status"
  [ "$calls" = "$want_calls" ] || fail "apt-get calls [$calls], not [$want_calls]"
  grep -qxF -- "$want_line" "$work/err" || fail "no line \"$want_line\" on standard error"
  # apt-get's own output stays on the standard output.
  if [ "$want_status" = 0 ]; then
    grep -qxF "apt-get install done" "$work/out" || fail "apt-get's output not on standard output"
  fi
  if grep -qF -- "$unwanted" "$work/err" "$work/out"; then fail "\"$unwanted\" shown"; fi
  if [ "$failures" -gt 0 ]; then
    echo "--- standard output:" >&2; cat "$work/out" >&2
    echo "--- standard error:" >&2; cat "$work/err" >&2
    exit 1
  fi
done
