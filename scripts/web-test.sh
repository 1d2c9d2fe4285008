#!/usr/bin/env bash
# The web page in a real browser against the native demo. Builds the page (scripts/web.sh) and
# the native demo (build/release), then checks in Debian's chromium, headless (web/check.mjs):
# - for each fixed run below, that the canvas after the last frame equals the native demo's
#   --screenshot of the same run pixel for pixel; both average frame rates are printed;
# - for each query value the command line refuses, that the page shows the same messages as the
#   native demo prints and does not start the demo;
# - that the running demo ends by the Escape key and by the on-screen quit button, and that the
#   page then shows its message in sight where the canvas was, the frame rate gone;
# - that a press-and-hold button (Tilt down) held by a touch steers the view as its key does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh chromium
bash scripts/web.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target kelvaron
demo=build/release/app/kelvaron
work=build/web-test
rm -rf "$work"
mkdir -p "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Two sizes: the handheld's, and an odd one with another tile size over the whole intro; a view
# the page starts in; and water.
pictures=("w=320&h=240&frames=300&dt=16" "w=333&h=201&t=32&frames=700&dt=16"
          "w=160&h=120&frames=30&dt=16&view=heights" "w=200&h=150&frames=400&dt=16&water=90")
refusals=("w=0&frames=10" "h=16385" "t=-3" "w=wide" "frames=0" "dt=60001" "dt=1.5" "view=side"
          "water=256")

# The query as the demo's command line, one argument a line, as the page makes it.
arguments() {
  node web/query.js "$1"
}

checks=()
n=0
for query in "${pictures[@]}"; do
  n=$((n + 1))
  mapfile -t args < <(arguments "$query")
  "$demo" "${args[@]}" --screenshot="$work/$n.png" >"$work/$n.out"
  echo "native $query: $(grep 'Average fps' "$work/$n.out")"
  checks+=(picture "$query" "$work/$n.png")
done
for query in "${refusals[@]}"; do
  n=$((n + 1))
  mapfile -t args < <(arguments "$query")
  status=0
  "$demo" "${args[@]}" >"$work/$n.txt" 2>"$work/$n.err" || status=$?
  if [ "$status" != 2 ]; then
    echo "the native demo did not refuse ${args[*]} (status $status)" >&2
    exit 1
  fi
  cat "$work/$n.err" >>"$work/$n.txt"
  checks+=(refusal "$query" "$work/$n.txt")
done
checks+=(quit "w=160&h=120" Escape quit "" button hold "w=160&h=120" ArrowDown)
node web/check.mjs build/web "${checks[@]}"
