#!/usr/bin/env bash
# Builds and runs the demo. With a usable X display it opens a window (Escape or closing the
# window quits). Without one it runs the intro headless on SDL's dummy driver for a fixed
# number of frames, saves a screenshot and prints its path with the average frame rate.
# Extra arguments go to the demo, e.g.: bash scripts/run.sh -w640 -h480
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target kelvaron
demo=build/release/app/kelvaron

if [ -n "${DISPLAY:-}" ]; then
  errors=$(mktemp)
  trap 'rm -f "$errors"' EXIT
  status=0
  # X only: without it SDL could fall back to drawing in the terminal.
  SDL_VIDEODRIVER=x11 "$demo" "$@" 2>"$errors" || status=$?
  cat "$errors" >&2
  if ! grep -q 'Failed to open screen!' "$errors"; then
    exit "$status"
  fi
  echo "The display $DISPLAY cannot be used; running headless instead." >&2
fi

# Headless: 300 frames of 16 ms each show the first 4.8 seconds of the intro.
screenshot="$PWD/build/kelvaron-headless.png"
SDL_VIDEODRIVER=dummy "$demo" --frames=300 --dt=16 --screenshot="$screenshot" "$@"
echo "Screenshot: $screenshot"
