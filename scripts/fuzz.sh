#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer under ASan and
# UBSan (in build-fuzz) and runs them one after the other.
# Usage: scripts/fuzz.sh [seconds]    seconds per target, 600 by default
#
# Each target starts from its committed seeds (tests/fuzz/corpus/<target>)
# and the inputs earlier runs kept (build-fuzz/corpus/<target>, not
# committed); new inputs that reach new code are kept there. A target stops
# at its first finding and leaves the input in build-fuzz/findings/ with its
# report beside it. Ends with "N targets, F findings"; exit status 0 only
# when F is 0.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [seconds]" >&2; exit 2; }

scripts/install-deps.sh clang libclang-rt-dev

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKEST_FUZZ=ON -DKEST_BUILD_TESTS=OFF -DKEST_BUILD_DEMO=OFF -DKEST_BUILD_BENCH=OFF >/dev/null

targets=()
for seeds in tests/fuzz/corpus/*/; do
  targets+=("$(basename "$seeds")")
done
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
findings=0
for target in "${targets[@]}"; do
  kept="$build/corpus/$target"
  found="$build/findings/$target"
  mkdir -p "$kept" "$found"
  log="$found.log"
  echo "== $target: $seconds s"
  if "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$found/" "$kept" "tests/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$log" | sed 's/^stat::/   /' || true
  else
    findings=$((findings + 1))
    echo "   FINDING: $(ls -t "$found" | head -n 1 | sed "s|^|$found/|")"
    grep -E '^(broken:|SUMMARY:|==[0-9]+==ERROR)' "$log" | head -n 3 | sed 's/^/   /'
    echo "   report: $log"
  fi
done

echo "${#targets[@]} targets, $findings findings"
[ "$findings" -eq 0 ]
