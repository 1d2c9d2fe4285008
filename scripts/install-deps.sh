#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and any named as
# arguments; only what is missing.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev libsdl1.2-dev libsdl2-dev libpng-dev
          xvfb xauth clang libclang-rt-14-dev doxygen "$@")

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

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
