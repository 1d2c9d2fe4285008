#!/usr/bin/env bash
# The README's pictures, as the demo draws them at 320 x 240 and saves them itself (--screenshot)
# into docs/pictures/NAME.png: each view (--view), 300 frames of 16 ms into a run (the intro's
# camera at 60 degrees, the haze gone), and the water (--water) in the flat view. The intro's sun
# is still low then, so the perspective picture is taken a little later, at 77 degrees, of a
# landscape with a coarser tile size (larger hills catch more light).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target kelvaron
mkdir -p docs/pictures
# Each picture's name and the demo's options for it.
pictures=(
  "perspective --view=perspective -t128 --frames=370"
  "flat --view=flat"
  "profiles --view=profiles"
  "heights --view=heights"
  "intensities --view=intensities"
  "water --view=flat --water=70"
)
for picture in "${pictures[@]}"; do
  read -r name options <<<"$picture"
  # shellcheck disable=SC2086 # the options are words
  SDL_VIDEODRIVER=dummy build/release/app/kelvaron --frames=300 --dt=16 $options \
    --screenshot="docs/pictures/$name.png" >/dev/null
  echo "docs/pictures/$name.png"
done
