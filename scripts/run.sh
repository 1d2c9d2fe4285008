#!/usr/bin/env bash
# Builds everything and runs the benchmark suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
./build/release/bench/kelvaron_bench "$@"
