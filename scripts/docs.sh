#!/usr/bin/env bash
# Renders the API reference from the public headers with Doxygen into build/docs/docs/html
# (open index.html there). Fails when a public name is undocumented or Doxygen warns otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/docs -DBUILD_TESTING=OFF -DKELVARON_DEMO=OFF >/dev/null
cmake --build build/docs --target docs
echo "API reference: $PWD/build/docs/docs/html/index.html"
