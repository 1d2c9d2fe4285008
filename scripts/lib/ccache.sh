# shellcheck shell=bash
# Sourced by the scripts whose build folders compile the same files with the same flags as
# another folder (the optimised build of scripts/test.sh and the static library of
# scripts/package-test.sh): compiler_cache holds the CMake options that compile through ccache,
# where it is installed, into one cache, build/ccache unless CCACHE_DIR names another. Paths
# inside the tree are hashed relative to the folder compiled in, so that a folder takes from the
# cache what another folder compiled.

compiler_cache=()
if command -v ccache >/dev/null; then
  kelvaron_top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  export CCACHE_DIR=${CCACHE_DIR:-$kelvaron_top/build/ccache} CCACHE_BASEDIR=$kelvaron_top
  compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
