#!/usr/bin/env bash
# Instructions per demo frame on an ARM target, counted under qemu-user: the handheld's figure of
# merit, since there every instruction is felt and counts do not depend on the machine that runs
# the emulator. Runs the demo's own frames (320 x 240, --dt=16, from start-up: the intro, with
# the haze fading, so that every frame regenerates and relights the landscape) and prints the
# millions of instructions per frame, whole and pass by pass, averaged over the frames.
#   bash bench/handheld.sh [armel|armhf|arm64] [--frames=N] [--profile] [demo options]
# --profile adds the functions that ran the most instructions. The counts hold for one compiler
# and its flags; the compiler's version is printed with them.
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
mkdir -p build/handheld
cc -O2 -shared -fPIC -Wall -Wextra -Werror -o build/handheld/insn_plugin.so bench/handheld/insn_plugin.c
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$target.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKELVARON_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelvaron_frame_counts >/dev/null
program=$build/bench/kelvaron_frame_counts
mark=$("$triplet-nm" "$program" | awk '$3 == "kelvaron_count_mark" { print $1 }')
[ -n "$mark" ] || { echo "kelvaron_count_mark is missing from $program" >&2; exit 1; }

log=build/handheld/$target.log
if ! SDL_VIDEODRIVER=dummy "$emulator" -L "/usr/$triplet" \
  -plugin "build/handheld/insn_plugin.so,mark=0x$mark,profile=$profile" -d plugin \
  "$program" --frames="$frames" --dt=16 "${extra[@]}" >"$log.out" 2>"$log"; then
  tail -n 5 "$log" >&2
  exit 1
fi

echo "$("$triplet-g++" --version | head -n 1), $target, $frames frames of 320 x 240 (--dt=16)"
awk -v out="$log.out" '
  BEGIN {
    while ((getline line < out) > 0) {
      if (line ~ /^passes:/) { sub(/^passes:\|/, "", line); passes = split(line, name, "|") }
    }
  }
  /^marks:/ { marks = NF - 1; for (k = 2; k <= NF; k++) mark[k - 2] = $k }
  END {
    frames = (marks - 1) / passes
    for (f = 0; f < frames; f++) {
      for (p = 1; p <= passes; p++) {
        k = f * passes + p - 1
        count[p] += mark[k + 1] - mark[k]
      }
    }
    printf "%-16s %10s\n", "pass", "M instr"
    for (p = 1; p <= passes; p++) {
      printf "%-16s %10.2f\n", name[p], count[p] / frames / 1e6
      whole += count[p]
    }
    printf "%-16s %10.2f\n", "whole frame", whole / frames / 1e6
  }' "$log"

if [ "$profile" = on ]; then
  # Each block's instructions go to the function whose symbol lies at or below its address.
  echo
  echo "functions, M instr per frame:"
  "$triplet-nm" -C --defined-only -n "$program" | awk '$2 ~ /^[tTwW]$/' >build/handheld/symbols
  awk -v frames="$frames" '
    function hex(text,   v, k) {
      v = 0
      for (k = 1; k <= length(text); k++) v = v * 16 + index("0123456789abcdef", substr(text, k, 1)) - 1
      return v
    }
    FNR == NR { addr[n] = hex($1); $1 = ""; $2 = ""; sym[n++] = substr($0, 3); next }
    $1 == "block" {
      a = hex($2); lo = 0; hi = n - 1
      while (lo < hi) { mid = int((lo + hi + 1) / 2); if (addr[mid] <= a) lo = mid; else hi = mid - 1 }
      total[sym[lo]] += $3 * $4
    }
    END { for (s in total) printf "%10.3f  %s\n", total[s] / frames / 1e6, s }
  ' build/handheld/symbols "$log" | sort -rn | head -n 30
fi
