# shellcheck shell=bash
# Sourced by the scripts that build or test in build/sanitize (scripts/test.sh, its stage
# sanitize; scripts/other-sdl.sh, which adds a host to that build): the build's options, and the
# sanitizers' options its tests run with.

# Unoptimised (CMake's Debug: every helper that is not forced inline is a real call, and nothing
# is left out for NDEBUG) under AddressSanitizer and UndefinedBehaviorSanitizer. A sanitized
# process takes a while to start, so each test binary runs as four shards, not once a test.
# shellcheck disable=SC2034 # used by the scripts that source this file
sanitize_options=(-DCMAKE_BUILD_TYPE=Debug -DKELVARON_SANITIZE=ON -DKELVARON_BENCH=OFF
                  -DKELVARON_WERROR=ON -DKELVARON_TEST_SHARDS=4)
# shellcheck disable=SC2034
sanitizer_environment=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
                       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
