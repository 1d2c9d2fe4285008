#!/usr/bin/env bash
# Builds the project for an ARM target and runs its tests under qemu-user:
#   scripts/cross.sh TARGET          build everything in build/TARGET and run every test
#   scripts/cross.sh TARGET demo     build only the demo: build/TARGET/app/kelvaron
#   scripts/cross.sh TARGET deps     only install what the target needs
# TARGET is armel (the handheld class: ARMv4T, soft-float), armhf (ARMv7 with VFP) or arm64; their
# triplets, emulators and flags are in cmake/toolchains/targets.txt. Installs what is missing:
# Debian's cross compiler and qemu-user, and a sysroot in build/cross/TARGET/sysroot with the
# target's libpng, zlib and GoogleTest (Debian's packages, unpacked) and SDL 1.2 (built from
# Debian's source package with the dummy and framebuffer video drivers only, as a handheld has
# them, and with the target's flags, as our own code is). Fails with one line naming what is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

source scripts/lib/targets.sh
source scripts/lib/private-apt.sh

target=${1:-}
what=${2:-all}
if ! target_facts "$target"; then
  echo "usage: scripts/cross.sh $(target_names | paste -sd '|') [all|demo|deps]" >&2
  exit 2
fi

fail() { echo "kelvaron cross build ($target): $*" >&2; exit 1; }

# The cross compiler, the emulator and the tools that unpack Debian's packages.
bash scripts/install-deps.sh "g++-$triplet" qemu-user dpkg-dev xz-utils autotools-dev ||
  fail "could not install g++-$triplet and qemu-user with apt-get; install them by hand (apt-get install g++-$triplet qemu-user) and run again"
command -v "$triplet-g++" >/dev/null || fail "$triplet-g++ is missing: apt-get install g++-$triplet"
command -v "$emulator" >/dev/null || fail "$emulator is missing: apt-get install qemu-user"
[ -d "/usr/$triplet/lib" ] || fail "the $triplet C library is missing in /usr/$triplet: apt-get install g++-$triplet"

cross=$top/build/cross
sysroot=$cross/$target/sysroot
stamp=$sysroot/.complete

# apt-get on a private state in build/cross/apt/TARGET (scripts/lib/private-apt.sh): the machine's
# package sources, binary and source, for the target's architecture.
apt_dir=$cross/apt/$target

build_sysroot() {
  echo "== sysroot for $target in $sysroot"
  rm -rf "$sysroot" "$cross/$target/debs" "$cross/$target/sdl-build"
  mkdir -p "$sysroot" "$cross/$target/debs" "$cross/src"
  private_apt_prepare "$apt_dir" "$target" deb-src ||
    fail "apt-get update for $target failed: the package sources in /etc/apt must be reachable"

  local packages=(libpng-dev zlib1g-dev libgtest-dev)
  (cd "$cross/$target/debs" && private_apt "$apt_dir" download "${packages[@]}" >/dev/null) ||
    fail "could not download ${packages[*]} for $target from Debian's archive"
  local deb
  for deb in "$cross/$target/debs"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # Only the static libraries came: the shared ones' links point at packages not unpacked.
  find "$sysroot" -name '*.so' -delete

  # SDL 1.2 from Debian's source package, with its patches applied, once for every target.
  local sdl_source=$cross/src/sdl
  if [ ! -f "$sdl_source/configure" ]; then
    rm -rf "$cross/src"/*
    (cd "$cross/src" && private_apt "$apt_dir" source --download-only libsdl1.2 >/dev/null) ||
      fail "could not download Debian's source package libsdl1.2"
    (cd "$cross/src" && dpkg-source -x libsdl1.2_*.dsc sdl >/dev/null 2>&1) ||
      fail "could not unpack Debian's source package libsdl1.2 (dpkg-source)"
    # Its build scripts predate AArch64; Debian's build takes them from autotools-dev, as here.
    cp /usr/share/misc/config.sub /usr/share/misc/config.guess "$sdl_source/build-scripts/"
  fi
  mkdir -p "$cross/$target/sdl-build"
  (
    cd "$cross/$target/sdl-build"
    CFLAGS="-O2 $flags" "$sdl_source/configure" --host="$triplet" --prefix="$sysroot/usr" \
      --disable-shared --enable-static --disable-rpath --disable-audio --disable-cdrom \
      --enable-video-dummy --enable-video-fbcon --disable-video-x11 --disable-video-opengl \
      --disable-video-directfb --disable-video-caca --disable-video-svga --disable-video-ggi \
      --disable-video-aalib --disable-video-dga --disable-input-tslib --disable-alsa \
      --disable-pulseaudio --disable-esd --disable-arts --disable-nas >configure.log 2>&1 &&
      make -j "$(nproc)" >make.log 2>&1 && make install >install.log 2>&1
  ) || fail "SDL 1.2 did not build for $target; see $cross/$target/sdl-build/*.log"
  touch "$stamp"
}

[ -f "$stamp" ] || build_sysroot
[ "$what" = deps ] && exit 0

# Under qemu a process takes a while to start, so each test binary runs as four shards, not once a
# test (a failure names its test in the shard's output).
build=build/$target
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/$target.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKELVARON_BENCH=OFF -DKELVARON_WERROR=ON -DKELVARON_TEST_SHARDS=4 \
  >/dev/null
if [ "$what" = demo ]; then
  cmake --build "$build" -j "$(nproc)" --target kelvaron
  echo "The demo for $target: $build/app/kelvaron"
  exit 0
fi
cmake --build "$build" -j "$(nproc)"

# The handheld's processor is an ARMv4T. qemu runs any ARM instruction, so a test run cannot show
# that our own objects (the engine's and the demo's) hold none that later cores added: CLZ, BLX,
# the DSP multiplies and saturating adds, doubleword loads and stores, preload, and ARMv6's and
# ARMv7's additions. The disassembly can. The C and C++ libraries are Debian's armel ones.
if [ "$target" = armel ]; then
  newer='clz|blx|smul[bt][bt]|smulw[bt]|smla[bt][bt]|smlaw[bt]|smlal[bt][bt]|smm[a-z]*|smu[as]d[a-z]*'
  newer+='|sml[as]l?d[a-z]*|qd?(add|sub)[a-z0-9]*|ldrd|strd|pld|mcrr|mrrc'
  newer+='|rev[a-z0-9]*|[su]xt[a-z]*|ldrex[a-z]*|strex[a-z]*|[su]sat[a-z0-9]*|pkh[a-z]*|sel|umaal'
  newer+='|movw|movt|[su]bfx|bf[ci]|mls|[su]div'
  found=$(find "$build/engine" "$build/app" -name '*.o' -print0 |
    xargs -0 "$triplet-objdump" -d --no-show-raw-insn |
    grep -E $'^[[:space:]]+[0-9a-f]+:\t('"$newer"')([a-z]{2})?([[:space:]]|$)' | head -n 5 || true)
  [ -z "$found" ] || fail "instructions the ARMv4T lacks in our objects: $found"
fi

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
