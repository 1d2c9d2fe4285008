#!/usr/bin/env bash
# Frame rate of the whole demo, headless: 600 frames on a 16 ms frame clock at the handheld's
# 320 x 240 and at 1920 x 1080. Every frame regenerates, relights and draws the landscape.
# Prints each size's average frame rate and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target kelvaron >/dev/null
demo=build/release/app/kelvaron

fps() {
  SDL_VIDEODRIVER=dummy "$demo" --frames=600 --dt=16 "$@" | sed -n 's/^Average fps: //p'
}

small=$(fps)
large=$(fps -w1920 -h1080)
echo "320 x 240:   $small fps"
echo "1920 x 1080: $large fps"
awk -v s="$small" -v l="$large" 'BEGIN { printf "ratio 320 x 240 / 1920 x 1080: %.2f (pixels: %.2f)\n", s / l, (1920 * 1080) / (320 * 240) }'
