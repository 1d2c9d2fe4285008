#!/usr/bin/env bash
# Builds the demo once more against Debian's other SDL 1.2 and runs its process tests: the
# compatibility layer over SDL 2 (libsdl1.2-compat-dev) where the classic library
# (libsdl1.2-dev) is installed, or the other way round. The two conflict, so the other one is not
# installed: apt works out which packages installing it would bring that the machine lacks, and
# those are unpacked from Debian's archive (through a private apt state,
# scripts/lib/private-apt.sh) into a prefix of their own, build/other-sdl/root. Only the demo's
# host links SDL, so only the host is built again, as kelvaron_other_sdl12 in the sanitizer build
# (build/sanitize, built first where it is missing), against the prefix's headers and library;
# its process tests load the prefix's libraries (app/CMakeLists.txt). The machine's packages are
# left as they are; the script checks that they are the same afterwards.
#   bash scripts/other-sdl.sh        (scripts/test.sh runs it with CI=true or KELVARON_BOTH_SDL=1)
#   bash scripts/other-sdl.sh deps   only fetch the other SDL 1.2 into the prefix
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
source scripts/lib/private-apt.sh
source scripts/lib/sanitize.sh
what=${1:-all}

fail() { echo "kelvaron build against the other SDL 1.2: $*" >&2; exit 1; }

# The packages installed now, with their versions, one a line, sorted.
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' |
    awk '$1 == "ii" { print $2, $3 }' | sort
}

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'
}

bash scripts/install-deps.sh
if is_installed libsdl1.2-compat-dev; then
  other=libsdl1.2-dev
elif is_installed libsdl1.2-dev; then
  other=libsdl1.2-compat-dev
else
  fail "neither libsdl1.2-dev nor libsdl1.2-compat-dev is installed: bash scripts/install-deps.sh"
fi
packages_before=$(installed_packages)

here=$top/build/other-sdl
root=$here/root
arch=$(dpkg --print-architecture)
multiarch=$(gcc -print-multiarch)
libs=$root/usr/lib/$multiarch:$root/lib/$multiarch

# The prefix is fetched once for the machine's packages as they are (the stamp names them).
stamp=$root/.complete
fetched_for="$other $(sha256sum <<<"$packages_before")"

fetch() {
  echo "== $other into $root"
  private_apt_prepare "$here/apt" "$arch" ||
    fail "apt-get update failed: the package sources in /etc/apt must be reachable"
  # What installing it here would bring: apt's own answer, on the machine's list of installed
  # packages, as a simulation (it changes nothing). The removals it would make do not matter,
  # the machine keeps its own packages; an upgrade would, since the prefix would then shadow a
  # library the machine's other programs use, so that is refused.
  status=$(apt-config shell status Dir::State::status/f | sed -n "s/^status='\(.*\)'$/\1/p")
  plan=$(private_apt "$here/apt" -o Dir::State::status="$status" -s install \
    --no-install-recommends "$other") || fail "apt-get cannot work out what $other needs"
  upgrades=$(awk '$1 == "Inst" && $3 ~ /^\[/ { print $2 }' <<<"$plan")
  [ -z "$upgrades" ] ||
    fail "$other needs newer versions of installed packages; upgrade them first: ${upgrades//$'\n'/ }"
  missing=$(awk '$1 == "Inst" { print $2 }' <<<"$plan")
  [ -n "$missing" ] || fail "apt-get lists nothing to install for $other"

  rm -rf "$root" "$here/debs"
  mkdir -p "$root" "$here/debs"
  # shellcheck disable=SC2086 # one package name a word
  (cd "$here/debs" && private_apt "$here/apt" download $missing >/dev/null) ||
    fail "could not download ${missing//$'\n'/ } from Debian's archive"
  for deb in "$here/debs"/*.deb; do dpkg-deb -x "$deb" "$root"; done
  echo "$fetched_for" >"$stamp"
}

[ "$(cat "$stamp" 2>/dev/null)" = "$fetched_for" ] || fetch

if [ "$what" != deps ]; then
  echo "== the demo against $other in build/sanitize"
  # Where the other SDL was found before is forgotten, so that it is looked for in the prefix.
  bash scripts/build.sh build/sanitize "${sanitize_options[@]}" -DKELVARON_OTHER_SDL12="$root" \
    -U 'KELVARON_OTHER_SDL12_*'
  for found in KELVARON_OTHER_SDL12_INCLUDE_DIR KELVARON_OTHER_SDL12_LIBRARY; do
    where=$(sed -n "s/^$found:[A-Z]*=//p" build/sanitize/CMakeCache.txt)
    [[ "$where" == "$root"/* ]] || fail "the build took SDL from $where, not from $root"
  done
  where=$(LD_LIBRARY_PATH=$libs ldd build/sanitize/app/kelvaron_other_sdl12 |
    awk '$1 ~ /^libSDL-1\.2/ { print $3 }')
  [[ "$where" == "$root"/* ]] || fail "the demo loads SDL from $where, not from $root"
  env "${sanitizer_environment[@]}" \
    ctest --test-dir build/sanitize --output-on-failure -R '^kelvaron_other_sdl12\.'
fi

[ "$(installed_packages)" = "$packages_before" ] ||
  fail "the machine's installed packages changed during the run:
$(diff <(echo "$packages_before") <(installed_packages))"
