#!/usr/bin/env bash
# Builds and runs every test: plain, under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
run() {  # run <build-dir> <sanitizer> <target>
  local dir=$1 san=$2 target=$3
  echo "=== build: $dir (sanitizer: ${san:-none}) ===" >&2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_SANITIZE="$san" \
        -DTOVIK_BUILD_BENCH=$([ -z "$san" ] && echo ON || echo OFF) >/dev/null
  cmake --build "$dir" --target "$target" -j "$jobs"
  echo "=== tests: $dir ===" >&2
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run build "" all
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run build-asan address all
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run build-tsan thread tsan_tests
echo "All tests passed." >&2
