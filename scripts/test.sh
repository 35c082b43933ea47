#!/usr/bin/env bash
# Builds and runs every test: plain, under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# JACK's registry keeps at most eight servers; one that was killed keeps its entry. With no
# JACK server running, whatever the registry holds is stale.
if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
  rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* /dev/shm/jack-[0-9]*
fi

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

# The Windows x64 build (its libraries cached by their source versions) and its tests under
# Wine, against the Linux build above.
echo "=== build: build-win (Windows x64) ===" >&2
win_deps=$(./scripts/win-deps.sh)
# The Windows packages (a release build of their own) for the install test under Wine.
./scripts/package-windows.sh build-win-release/dist
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DTOVIK_WIN_DEPS="$win_deps" \
      -DTOVIK_BUILD_BENCH=OFF -DTOVIK_LINUX_BUILD="$PWD/build" \
      -DTOVIK_WIN_PACKAGES="$PWD/build-win-release/dist" >/dev/null
cmake --build build-win -j "$jobs"
echo "=== tests: build-win (under Wine) ===" >&2
ctest --test-dir build-win --output-on-failure
# The Linux release: two package builds (byte-identical), the binaries' NEEDED lists, glibc floor
# and exports, lintian, and both packages installed on clean Debian 12 roots.
./scripts/package-test.sh
echo "All tests passed." >&2
