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
# 1.2. A full run keeps both processors busy: what the ARM targets and the other SDL
# 1.2 need is fetched and built in the background at low priority from the start, and the
# stages that mostly wait or use one processor (package, docs, web, scripts) run beside the
# others once the optimised build is done, their output shown when they have ended. Every stage
# installs only what is missing and never removes or replaces a package. Fails when any test or
# fuzz target fails; prints at the end the time each stage took, and the processor time it used.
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
stages=(release sanitize plain package docs web scripts armel armhf arm64 fuzz other-sdl)
describe() {
  case $1 in
    release) echo "optimised (benchmarks too, the demo on SDL 1.2 and SDL 2), every test" ;;
    sanitize) echo "unoptimised (Debug) under AddressSanitizer and UBSan, every test" ;;
    plain) echo "the portable paths alone on x86-64 (no fast path compiled in), every test" ;;
    package) echo "the installed engine, static and shared, and the examples against it" ;;
    docs) echo "the API reference; fails on an undocumented public name" ;;
    web) echo "the web page in headless Chromium against the native demo" ;;
    scripts) echo "the package scripts: apt's lock waited for, the ARM targets' private apt state" ;;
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

# The jobs in the background, each in a process group of its own, ended with the run should the
# run end first.
prepare_pid="" beside_pid=""
stop_background() {
  for pid in $prepare_pid $beside_pid; do kill -- -"$pid" 2>/dev/null || true; done
}
trap stop_background EXIT

# The ARM targets' sysroots and the other SDL 1.2 come from Debian's archive and are built from
# source, mostly on one processor or waiting for the network: fetched and built in the
# background at low priority, their output in build/prepare.log, while the first stages build.
# Waits until the background preparation has made the file $1 (what a stage needs from it) or,
# without $1, until it has ended; fails if it failed.
prepared() {
  while [ -n "$prepare_pid" ] && { [ $# = 0 ] || [ ! -e "$1" ]; } &&
    kill -0 "$prepare_pid" 2>/dev/null; do
    sleep 1
  done
  if [ -z "$prepare_pid" ] || { [ $# -gt 0 ] && [ -e "$1" ]; }; then return 0; fi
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
    nice -n 10 setsid bash -euo pipefail -c "$commands" >build/prepare.log 2>&1 &
    prepare_pid=$!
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
stage_scripts() {
  bash tests/scripts/install_deps_test.sh
  bash tests/scripts/package_sources_test.sh
}
stage_cross() { prepared "build/cross/$1/sysroot/.complete"; bash scripts/cross.sh "$1"; }
stage_armel() { stage_cross armel; }
stage_armhf() { stage_cross armhf; }
stage_arm64() { stage_cross arm64; }
stage_fuzz() { bash scripts/fuzz.sh; }
# The last stage: waits for the whole background preparation, since other-sdl.sh may fetch again
# into the root whose stamp an earlier run left.
stage_other-sdl() { prepared; bash scripts/other-sdl.sh; }

# Sets cpu to the processor time, in seconds, that the processes this shell has waited for have
# used (the background preparation's counts once a stage has waited for it).
read_cpu() {
  local file=build/logs/times.$BASHPID
  times >"$file"
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } }
             END { printf "%d", s }' "$file")
}
clock() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# The summary's line for a stage: its name, the time it took and the processor time it used.
took=()
summary() { took+=("$(printf '%-10s %6s, processor time %s' "$1" "$(clock "$2")" "$(clock "$3")")"); }

run_stage() {
  local start=$SECONDS start_cpu
  echo "== $1 (at $(clock $SECONDS))"
  read_cpu
  start_cpu=$cpu
  "stage_$1"
  read_cpu
  summary "$1" $((SECONDS - start)) $((cpu - start_cpu))
}

# In a full run the stages that mostly use one processor or wait run beside the others, one
# after another, from when the optimised build they use is done; each one's output goes to
# build/logs/STAGE.log and is shown when they have been waited for: before fuzzing, which is to
# have the processors to itself, or as soon as one of them fails.
beside=()
if $full; then beside=(package docs web scripts); fi
start_beside() {
  : >build/logs/beside.txt
  set -m  # a process group of its own
  (
    for stage in "${beside[@]}"; do
      start=$SECONDS
      read_cpu
      start_cpu=$cpu
      status=0
      "stage_$stage" >"build/logs/$stage.log" 2>&1 || status=$?
      read_cpu
      echo "$stage $status $start $SECONDS $((cpu - start_cpu))" >>build/logs/beside.txt
      [ "$status" = 0 ] || exit 1
    done
  ) &
  beside_pid=$!
  set +m
}
join_beside() {
  [ -n "$beside_pid" ] || return 0
  local stage status from to used
  wait "$beside_pid" || true
  beside_pid=""
  while read -r stage status from to used; do
    echo "== $stage (beside the stages above, from $(clock "$from") to $(clock "$to"))"
    cat "build/logs/$stage.log"
    if [ "$status" != 0 ]; then
      echo "stage $stage failed; its output is above and in build/logs/$stage.log" >&2
      exit 1
    fi
    summary "$stage" $((to - from)) "$used"
  done <build/logs/beside.txt
  if [ "$(wc -l <build/logs/beside.txt)" != ${#beside[@]} ]; then
    echo "the stages ${beside[*]} did not all end" >&2
    exit 1
  fi
}

mkdir -p build/logs
for stage in "${chosen[@]}"; do
  if [[ " ${beside[*]} " == *" $stage "* ]]; then continue; fi
  # A stage beside the others that failed ends the run.
  if [ -n "$beside_pid" ] && awk '$2 != 0 { bad = 1 } END { exit !bad }' build/logs/beside.txt; then
    join_beside
  fi
  if [ "$stage" = fuzz ]; then join_beside; fi
  run_stage "$stage"
  if [ "$stage" = release ] && [ ${#beside[@]} -gt 0 ]; then start_beside; fi
done
join_beside
prepared
read_cpu
echo "== all passed (at $(clock $SECONDS), processor time $(clock "$cpu"))"
printf '   %s\n' "${took[@]}"
