#!/usr/bin/env bash
# The test command. Builds the project in every configuration it is meant for and runs every
# test in each, with warnings as errors, in stages (the list: --help). Each configuration is
# built once, in a build folder of its own that later runs reuse, and stages that need the same
# build share it:
#
#   bash scripts/test.sh               every stage: before landing a change, and what CI runs
#   bash scripts/test.sh --quick       stage release alone (the optimised build and every test
#                                      in it): while working
#   bash scripts/test.sh --stage NAME  one stage; --stage may be given more than once
#   bash scripts/test.sh --help        the stages
#
# In CI (CI=true) or with KELVARON_ALL_TARGETS=1 a full run also builds and tests for armhf and
# arm64; in CI or with KELVARON_BOTH_SDL=1 it also builds the demo against Debian's other SDL
# 1.2. Without arm64 it builds the portable paths alone on x86-64 instead (stage plain: the same
# paths as arm64). A full run fetches and builds what the ARM targets and the other SDL 1.2 need
# in the background, at low priority, while the first stages build. Every stage installs only
# what is missing and never removes or replaces a package. Fails when any test or fuzz target
# fails; prints the time each stage took at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ccache.sh
source scripts/lib/sanitize.sh
source scripts/lib/targets.sh

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
jobs=$(nproc)
all_targets=false
if [ "${CI:-}" = true ] || [ "${KELVARON_ALL_TARGETS:-0}" = 1 ]; then all_targets=true; fi
both_sdl=false
if [ "${CI:-}" = true ] || [ "${KELVARON_BOTH_SDL:-0}" = 1 ]; then both_sdl=true; fi

# The stages in the order of a full run, and what each does.
stages=(release sanitize plain package docs web sources armel armhf arm64 fuzz other-sdl)
describe() {
  case $1 in
    release) echo "optimised (benchmarks too, the demo on SDL 1.2 and SDL 2), every test" ;;
    sanitize) echo "unoptimised (Debug) under AddressSanitizer and UBSan, every test" ;;
    plain) echo "the portable paths alone on x86-64, every test (a full run without arm64)" ;;
    package) echo "the installed engine, static and shared, and the examples against it" ;;
    docs) echo "the API reference; fails on an undocumented public name" ;;
    web) echo "the web page in headless Chromium against the native demo" ;;
    sources) echo "the private apt state the ARM targets' packages come through" ;;
    armel) echo "the handheld class (ARMv4T, soft-float) under qemu, every test" ;;
    armhf) echo "32-bit ARM with VFP under qemu, every test (CI)" ;;
    arm64) echo "64-bit ARM under qemu, every test (CI)" ;;
    fuzz) echo "every fuzz target for KELVARON_FUZZ_SECONDS (default 20) each" ;;
    other-sdl) echo "the demo against Debian's other SDL 1.2, its process tests (CI)" ;;
    *) return 1 ;;
  esac
}

usage() {
  echo "usage: bash scripts/test.sh [--quick | --stage NAME... | --help]"
  echo "  (no option)   every stage, as CI runs it: before landing a change"
  echo "  --quick       stage release alone: while working"
  echo "  --stage NAME  one stage (may be repeated)"
  echo "stages, in the order of a full run:"
  local stage
  for stage in "${stages[@]}"; do printf '  %-10s %s\n' "$stage" "$(describe "$stage")"; done
  echo "(CI): a full run takes it in CI, or with KELVARON_ALL_TARGETS=1 (armhf, arm64) or"
  echo "KELVARON_BOTH_SDL=1 (other-sdl); --stage runs any stage"
}

chosen=()
while [ $# -gt 0 ]; do
  case $1 in
    --quick) chosen+=(release) ;;
    --stage)
      if [ $# -lt 2 ] || ! describe "$2" >/dev/null; then
        echo "scripts/test.sh: no stage ${2:-given}" >&2
        usage >&2
        exit 2
      fi
      chosen+=("$2")
      shift
      ;;
    --help | -h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
full=false
if [ ${#chosen[@]} -eq 0 ]; then
  full=true
  for stage in "${stages[@]}"; do
    case $stage in
      plain) $all_targets || chosen+=(plain) ;;
      armhf | arm64) ! $all_targets || chosen+=("$stage") ;;
      other-sdl) ! $both_sdl || chosen+=(other-sdl) ;;
      *) chosen+=("$stage") ;;
    esac
  done
fi
in_run() { [[ " ${chosen[*]} " == *" $1 "* ]]; }

# What a full run needs, installed before anything starts, so that nothing below waits for the
# package manager while another step uses it.
extra=()
if $full; then
  extra+=(chromium emscripten qemu-user dpkg-dev xz-utils autotools-dev)
  for stage in "${chosen[@]}"; do
    if target_facts "$stage"; then extra+=("g++-$triplet"); fi
  done
fi
bash scripts/install-deps.sh "${extra[@]}"

# The ARM targets' sysroots and the other SDL 1.2 come from Debian's archive and are built from
# source, mostly on one processor or waiting for the network: fetched and built in the
# background at low priority, their output in build/prepare.log, while the first stages build.
prepare_pid=""
prepared() {
  [ -n "$prepare_pid" ] || return 0
  local status=0
  wait "$prepare_pid" || status=$?
  prepare_pid=""
  if [ "$status" != 0 ]; then
    tail -n 40 build/prepare.log >&2
    echo "preparing the ARM targets or the other SDL 1.2 failed; the log is build/prepare.log" >&2
    exit 1
  fi
}
if $full; then
  prepare=()
  for stage in "${chosen[@]}"; do
    if target_facts "$stage"; then prepare+=("bash scripts/cross.sh $stage deps"); fi
  done
  in_run other-sdl && prepare+=("bash scripts/other-sdl.sh deps")
  if [ ${#prepare[@]} -gt 0 ]; then
    mkdir -p build
    commands=$(printf '%s\n' "${prepare[@]}")
    # A process group of its own, ended with the run should the run end first.
    nice -n 10 setsid bash -euo pipefail -c "$commands" >build/prepare.log 2>&1 &
    prepare_pid=$!
    trap '[ -z "$prepare_pid" ] || kill -- -"$prepare_pid" 2>/dev/null || true' EXIT
  fi
fi

stage_release() {
  bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DKELVARON_BENCH=ON \
    -DKELVARON_WERROR=ON -DKELVARON_ALL_HOSTS=ON "${compiler_cache[@]}"
  ctest --test-dir build/release --output-on-failure -j "$jobs"
}

stage_sanitize() {
  # The host against the other SDL 1.2 is stage other-sdl's.
  bash scripts/build.sh build/sanitize "${sanitize_options[@]}" -DKELVARON_OTHER_SDL12=
  env "${sanitizer_environment[@]}" ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
}

stage_plain() {
  bash scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=Release -DKELVARON_PLAIN_ONLY=ON \
    -DKELVARON_BENCH=OFF -DKELVARON_WERROR=ON
  ctest --test-dir build/plain --output-on-failure -j "$jobs"
}

stage_package() { bash scripts/package-test.sh; }
stage_docs() { bash scripts/docs.sh; }
stage_web() { bash scripts/web-test.sh; }
stage_sources() { bash tests/scripts/package_sources_test.sh; }
stage_cross() { prepared; bash scripts/cross.sh "$1"; }
stage_armel() { stage_cross armel; }
stage_armhf() { stage_cross armhf; }
stage_arm64() { stage_cross arm64; }
stage_fuzz() { bash scripts/fuzz.sh; }
stage_other-sdl() { prepared; bash scripts/other-sdl.sh; }

# Starts a stage: its name, and the minutes and seconds the run has taken so far.
clock() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
took=()
for stage in "${chosen[@]}"; do
  echo "== $stage (at $(clock $SECONDS))"
  start=$SECONDS
  "stage_$stage"
  took+=("$(printf '%-10s %s' "$stage" "$(clock $((SECONDS - start)))")")
done
echo "== all passed (at $(clock $SECONDS))"
printf '   %s\n' "${took[@]}"
