#!/usr/bin/env bash
# The demo's frame on the handheld, measured under qemu-user: deterministic figures that do not
# depend on the machine running the emulator. Runs the demo's own frames (320 x 240, --dt=16,
# from start-up: the intro, with the haze fading, so that every frame regenerates and relights the
# landscape) and prints, pass by pass and for the whole frame, averaged over the frames:
#   armel (the handheld class): the instructions and the cycles of the handheld's timing model
#         (bench/handheld/cycles.c: a 200 MHz ARM920T with its caches, write buffer and SDRAM, at
#         its default parameters), the data cache's misses, the cycles the core waited for the
#         write buffer, and the frame rate at 200 MHz; then the whole frame again with a faster
#         and a slower memory (fill=20 and fill=80: cycles a cache line takes to arrive).
#   armhf, arm64: the instructions (bench/handheld/insn_plugin.c); the timing model is the
#         ARM920T's alone.
#   bash bench/handheld.sh [armel|armhf|arm64] [--frames=N] [--profile] [demo options]
# --profile adds the functions that took the most (cycles on armel, instructions elsewhere). The
# figures hold for one compiler and its flags; the compiler's version is printed with them.
set -euo pipefail
cd "$(dirname "$0")/.."

target=armel
frames=8
profile=off
extra=()
for arg in "$@"; do
  case "$arg" in
    armel|armhf|arm64) target=$arg ;;
    --frames=*) frames=${arg#--frames=} ;;
    --profile) profile=on ;;
    *) extra+=("$arg") ;;
  esac
done
source scripts/lib/targets.sh
target_facts "$target"

bash scripts/cross.sh "$target" deps
build=build/$target
out=build/handheld
mkdir -p "$out"
plugin_flags=(-O2 -shared -fPIC -Wall -Wextra -Werror)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$target.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKELVARON_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelvaron_frame_counts >/dev/null
program=$build/bench/kelvaron_frame_counts
mark=$("$triplet-nm" "$program" | awk '$3 == "kelvaron_count_mark" { print $1 }')
[ -n "$mark" ] || { echo "kelvaron_count_mark is missing from $program" >&2; exit 1; }

# Runs the program under the plugin with the given arguments; its report goes to $log.
run() {
  local plugin=$1 arguments=$2
  log=$out/$target.log
  if ! SDL_VIDEODRIVER=dummy "$emulator" -L "/usr/$triplet" -plugin "$plugin,$arguments" -d plugin \
    "$program" --frames="$frames" --dt=16 "${extra[@]}" >"$log.out" 2>"$log"; then
    tail -n 5 "$log" >&2
    exit 1
  fi
}

# The pass names the program printed, then, from the marks (one before every pass of every frame
# and one after the last), each pass's figures averaged over the frames:
# "name instructions cycles misses write-cycles", the whole frame last.
passes() {
  awk -v out="$log.out" '
    BEGIN {
      while ((getline line < out) > 0) {
        if (line ~ /^passes:/) { sub(/^passes:\|/, "", line); passes = split(line, name, "|") }
      }
    }
    /^mark:/ { marks++; for (f = 2; f <= 5; f++) mark[marks, f] = $f }
    /^marks:/ { for (k = 2; k <= NF; k++) { marks++; mark[marks, 2] = $k } }
    END {
      frames = (marks - 1) / passes
      for (f = 0; f < frames; f++) {
        for (p = 1; p <= passes; p++) {
          k = f * passes + p
          for (c = 2; c <= 5; c++) sum[p, c] += mark[k + 1, c] - mark[k, c]
        }
      }
      for (p = 1; p <= passes; p++) {
        # Passes with no work in these frames (the water) are left out.
        if (sum[p, 2] / frames < 1000) continue
        printf "%s|%.0f|%.0f|%.0f|%.0f\n", name[p], sum[p, 2] / frames, sum[p, 3] / frames,
               sum[p, 4] / frames, sum[p, 5] / frames
        for (c = 2; c <= 5; c++) whole[c] += sum[p, c] / frames
      }
      printf "whole frame|%.0f|%.0f|%.0f|%.0f\n", whole[2], whole[3], whole[4], whole[5]
    }' "$log"
}

# Each function's share, from the plugin's per-block lines: a block's figures go to the function
# whose symbol lies at or below its address. Column: the figure to rank by.
functions() {
  local column=$1 label=$2
  "$triplet-nm" -C --defined-only -n "$program" | awk '$2 ~ /^[tTwW]$/' >"$out/symbols"
  echo
  echo "functions, $label per frame:"
  awk -v frames="$frames" -v column="$column" '
    function hex(text,   v, k) {
      v = 0
      for (k = 1; k <= length(text); k++) v = v * 16 + index("0123456789abcdef", substr(text, k, 1)) - 1
      return v
    }
    FNR == NR { addr[n] = hex($1); $1 = ""; $2 = ""; sym[n++] = substr($0, 3); next }
    $1 == "block" {
      a = hex($2); lo = 0; hi = n - 1
      while (lo < hi) { mid = int((lo + hi + 1) / 2); if (addr[mid] <= a) lo = mid; else hi = mid - 1 }
      total[sym[lo]] += column == "cycles" ? $4 : $3 * $4
    }
    END { for (s in total) printf "%10.3f  %s\n", total[s] / frames / 1e6, s }
  ' "$out/symbols" "$log" | sort -rn | head -n 30
}

echo "$("$triplet-g++" --version | head -n 1), $target, $frames frames of 320 x 240 (--dt=16)"
if [ "$target" = armel ]; then
  cc "${plugin_flags[@]}" -o "$out/cycles.so" bench/handheld/cycles.c
  run "$out/cycles.so" "mark=0x$mark,profile=$profile"
  passes | awk -F'|' '
    BEGIN { printf "%-16s %9s %9s %9s %9s\n", "pass", "M instr", "M cycles", "D-misses", "M wb wait" }
    { printf "%-16s %9.2f %9.2f %9d %9.2f\n", $1, $2 / 1e6, $3 / 1e6, $4, $5 / 1e6; cycles = $3 }
    END { printf "frame rate at 200 MHz: %.2f per second\n", 200e6 / cycles }'
  [ "$profile" = on ] && functions cycles "M cycles"
  for fill in 20 80; do
    run "$out/cycles.so" "mark=0x$mark,fill=$fill"
    passes | awk -F'|' -v fill="$fill" '$1 == "whole frame" {
      printf "with fill=%d: %.2f M cycles a frame, %.2f frames per second at 200 MHz\n", fill, $3 / 1e6, 200e6 / $3 }'
  done
else
  cc "${plugin_flags[@]}" -o "$out/insn_plugin.so" bench/handheld/insn_plugin.c
  run "$out/insn_plugin.so" "mark=0x$mark,profile=$profile"
  passes | awk -F'|' '
    BEGIN { printf "%-16s %9s\n", "pass", "M instr" }
    { printf "%-16s %9.2f\n", $1, $2 / 1e6 }'
  [ "$profile" = on ] && functions instructions "M instr"
fi
exit 0
