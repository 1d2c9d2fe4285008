#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a bounded time, starting
# from its committed seed corpus in fuzz/corpus/<target>:
#   scripts/fuzz.sh [target...]        (default: every target; fuzz/fuzz_views.cpp is "views")
# KELVARON_FUZZ_SECONDS sets the time per target (default 20); as many targets run at once as
# there are processors. Fails when any target crashes, trips a sanitizer or a check, leaks, or
# takes more than 10 seconds over one input; the input is then saved in build/fuzz/artifacts.
# New inputs go to build/fuzz/work, never to fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${KELVARON_FUZZ_SECONDS:-20}
build=build/fuzz
bash scripts/build.sh "$build" -DKELVARON_FUZZ=ON -DKELVARON_BENCH=OFF -DKELVARON_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$build/artifacts"

# Runs one target for its time; the outcome goes to its log and its status file.
fuzz_one() {
  local target=$1 work="$build/work/$1" log="$build/$1.log" status=0
  rm -rf "$work"
  mkdir -p "$work"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$work" "fuzz/corpus/$target" >"$log" 2>&1 ||
    status=$?
  echo "$status" >"$build/$target.status"
}

# Each target runs on a processor of its own (a fuzzer uses one), as many at once as there are
# processors; each still runs for its full time.
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  echo "== fuzz $target for ${seconds}s"
  rm -f "$build/$target.status"
  fuzz_one "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  log="$build/$target.log"
  if [ "$(cat "$build/$target.status")" = 0 ]; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    echo "$target: $executions executions in ${seconds}s, $coverage"
  else
    tail -n 60 "$log"
    echo "$target FAILED: the log is $log, the input is in $build/artifacts"
    status=1
  fi
done
exit $status
