#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and any named as
# arguments; only what is missing. Another installation (unattended upgrades, a second terminal)
# may hold the package manager's lock, which stops apt-get with "Could not get lock": each
# apt-get then waits for the lock, saying so once, for up to KELVARON_LOCK_WAIT seconds (default
# 300), and gives up with apt-get's own message and status after that.
set -euo pipefail

lock_wait=${KELVARON_LOCK_WAIT:-300}
lock_poll=2

packages=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev libsdl1.2-dev libsdl2-dev libpng-dev
          xvfb xauth clang libclang-rt-14-dev doxygen ccache "$@")

missing=()
for p in "${packages[@]}"; do
  # A package that another one provides (libsdl1.2-compat-dev for libsdl1.2-dev) counts as present.
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    if [ "$p" = libsdl1.2-dev ] && dpkg-query -W -f='${Status}' libsdl1.2-compat-dev 2>/dev/null | grep -q 'ok installed'; then
      continue
    fi
    missing+=("$p")
  fi
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# apt-get with the arguments, tried again every few seconds while another installation holds the
# lock. Its messages reach standard error once it has finished.
apt_get() {
  local errors status waited=0
  errors=$(mktemp)
  while :; do
    status=0
    $sudo apt-get "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 0 ] || [ "$waited" -ge "$lock_wait" ] ||
      ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ "$waited" -eq 0 ]; then
      echo "Another package installation holds the package manager's lock; waiting for it" \
        "(up to $lock_wait seconds)..." >&2
    fi
    sleep "$lock_poll"
    waited=$((waited + lock_poll))
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
