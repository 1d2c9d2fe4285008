#!/usr/bin/env bash
# The README's pictures: each of the demo's five views as the demo draws it at 320 x 240, saved
# by the demo itself (--view and --screenshot) into docs/pictures/VIEW.png, 300 frames of 16 ms
# into a run (the intro's camera at 60 degrees, the haze gone).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target kelvaron
mkdir -p docs/pictures
for view in perspective flat profiles heights intensities; do
  SDL_VIDEODRIVER=dummy build/release/app/kelvaron --frames=300 --dt=16 --view="$view" \
    --screenshot="docs/pictures/$view.png" >/dev/null
  echo "docs/pictures/$view.png"
done
