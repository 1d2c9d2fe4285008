#!/usr/bin/env bash
# Builds and runs the whole test suite optimised (benchmarks built too; and the demo on its SDL 2
# host, whose process tests run too), with the portable paths
# only (no fast path compiled in), unoptimised (CMake's Debug configuration, where every
# helper that is not forced inline is a real call) and under AddressSanitizer and
# UndefinedBehaviorSanitizer, every build with warnings as errors; then installs the engine as a
# user would and builds and runs the examples against it (scripts/package-test.sh), renders the
# API reference (scripts/docs.sh, which fails on an undocumented public name); then builds the web
# page and checks it against the native demo in headless Chromium (scripts/web-test.sh); then
# for the handheld class (32-bit ARM, soft-float, scripts/cross.sh armel) under qemu; then runs
# every fuzz target for a bounded time (scripts/fuzz.sh; KELVARON_FUZZ_SECONDS per target,
# default 20). In CI (CI=true) or with KELVARON_ALL_TARGETS=1 it also builds and tests for armhf
# and arm64; in CI or with KELVARON_BOTH_SDL=1 it then builds and tests once more against
# Debian's other SDL 1.2 development package, unpacked into a prefix of its own
# (scripts/other-sdl.sh). It installs only what is missing and never removes or replaces a
# package. Fails when any test or fuzz target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Starts a stage: its name, and the minutes and seconds the run has taken so far.
stage() { printf '== %s (at %dm%02ds)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }
jobs=$(nproc)
sanitizer_options=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
                   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

stage "optimised build"
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DKELVARON_BENCH=ON -DKELVARON_WERROR=ON
ctest --test-dir build/release --output-on-failure -j "$jobs"
# The SDL 2 host: only the demo and its tests are built, and only the tests that run the demo as
# a process differ from the build above (the others drive it on a test host of their own).
cmake -S . -B build/sdl2 -DCMAKE_BUILD_TYPE=Release -DKELVARON_HOST=sdl2 -DKELVARON_WERROR=ON \
  >/dev/null
cmake --build build/sdl2 -j "$jobs" --target kelvaron test_app
ctest --test-dir build/sdl2 --output-on-failure -j "$jobs" -R '^Demo(Process|Leaks)\.'

stage "portable paths only"
bash scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=Release -DKELVARON_PLAIN_ONLY=ON -DKELVARON_BENCH=OFF \
  -DKELVARON_WERROR=ON
ctest --test-dir build/plain --output-on-failure -j "$jobs"

stage "debug build"
bash scripts/build.sh build/debug -DCMAKE_BUILD_TYPE=Debug -DKELVARON_BENCH=OFF -DKELVARON_WERROR=ON
ctest --test-dir build/debug --output-on-failure -j "$jobs"

stage "sanitizer build"
bash scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARON_SANITIZE=ON -DKELVARON_BENCH=OFF \
  -DKELVARON_WERROR=ON
env "${sanitizer_options[@]}" ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

stage "installed package and examples"
bash scripts/package-test.sh

stage "API reference"
bash scripts/docs.sh

stage "web page in a browser"
bash scripts/web-test.sh

stage "package sources of the cross builds"
bash tests/scripts/package_sources_test.sh

targets=(armel)
if [ "${CI:-}" = true ] || [ "${KELVARON_ALL_TARGETS:-0}" = 1 ]; then targets+=(armhf arm64); fi
for target in "${targets[@]}"; do
  stage "$target under qemu"
  bash scripts/cross.sh "$target"
done

stage "fuzzing"
bash scripts/fuzz.sh

if [ "${CI:-}" = true ] || [ "${KELVARON_BOTH_SDL:-0}" = 1 ]; then
  stage "sanitizer build against the other SDL 1.2"
  bash scripts/other-sdl.sh
fi
stage "all passed"
