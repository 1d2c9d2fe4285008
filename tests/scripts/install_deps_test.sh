#!/usr/bin/env bash
# scripts/install-deps.sh while another installation holds the package manager's lock, against a
# stand-in apt-get (and dpkg-query, which reports every package missing, and sudo) first on PATH:
# a lock held for a few tries is waited for, once said, and the install goes on; a lock held
# longer than KELVARON_LOCK_WAIT ends with apt-get's message and status 100; another failure ends
# at once, without waiting. No package is installed and the machine's apt is not called.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/bin"
# Fails with the lock message while $work/locked holds a number above 0 (counting it down), with
# another error when $work/broken exists; records each call.
cat >"$work/bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "apt-get $*" >>"$WORK/calls"
if [ -e "$WORK/broken" ]; then
  echo "E: Unable to locate package nothing" >&2
  exit 100
fi
left=$(cat "$WORK/locked")
if [ "$left" -gt 0 ]; then
  echo $((left - 1)) >"$WORK/locked"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
STANDIN
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

# Runs the script with the lock held for $1 tries, the wait limited to $2 seconds; sets status,
# out (standard output and error) and calls.
run() {
  echo "$1" >"$work/locked"
  : >"$work/calls"
  status=0
  out=$(WORK=$work PATH="$work/bin:$PATH" KELVARON_LOCK_WAIT=$2 bash scripts/install-deps.sh 2>&1) ||
    status=$?
  calls=$(cat "$work/calls")
}

check() {
  if ! eval "$2"; then
    echo "FAILED $1: $2"
    echo "  status $status; output:"
    sed 's/^/    /' <<<"$out"
    failures=$((failures + 1))
  fi
}

waiting="waiting for it (up to"

run 2 60
check "a lock held for two tries" '[ "$status" = 0 ]'
check "a lock held for two tries" '[ "$(grep -c "$waiting" <<<"$out")" = 1 ]'
check "a lock held for two tries" '[ "$(grep -c "^apt-get update" <<<"$calls")" = 3 ]'
check "a lock held for two tries" '[ "$(grep -c "^apt-get install" <<<"$calls")" = 1 ]'
check "a lock held for two tries" '! grep -q "Could not get lock" <<<"$out"'

run 1000 3
check "a lock held too long" '[ "$status" = 100 ]'
check "a lock held too long" 'grep -q "$waiting 3 seconds" <<<"$out"'
check "a lock held too long" 'grep -q "E: Could not get lock" <<<"$out"'
check "a lock held too long" '! grep -q "^apt-get install" <<<"$calls"'

touch "$work/broken"
run 0 60
check "another failure" '[ "$status" = 100 ]'
check "another failure" '! grep -q "$waiting" <<<"$out"'
check "another failure" 'grep -q "Unable to locate package" <<<"$out"'
check "another failure" '[ "$(wc -l <<<"$calls")" = 1 ]'

if [ "$failures" -gt 0 ]; then
  echo "install-deps lock test: $failures checks failed"
  exit 1
fi
echo "install-deps lock test: the lock is waited for, up to its limit; other failures end at once"
