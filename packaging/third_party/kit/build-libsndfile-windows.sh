#!/bin/sh
# build-libsndfile.sh SOURCE-FOLDER [BUILD-FOLDER]
# Builds libsndfile from its source folder as a static archive for Windows x64 with mingw-w64
# (Debian's x86_64-w64-mingw32 compilers, posix threads), the way Tovik's release build does
# (its built-in formats, no codec libraries), and prints the path of the archive, for link.sh.
set -eu
kit=$(cd "$(dirname "$0")" && pwd)
src=$(cd "${1:?usage: build-libsndfile.sh SOURCE-FOLDER [BUILD-FOLDER]}" && pwd)
build=${2:-libsndfile-build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake -S "$src" -B "$build/work" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$kit/toolchain-mingw64.cmake" -DCMAKE_INSTALL_PREFIX="$build/prefix" \
  -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF \
  >"$build/configure.log" 2>&1 || { tail -n 30 "$build/configure.log" >&2; exit 1; }
cmake --build "$build/work" --parallel "$(nproc 2>/dev/null || echo 2)" >"$build/build.log" 2>&1 ||
  { tail -n 30 "$build/build.log" >&2; exit 1; }
cmake --install "$build/work" >/dev/null
echo "$build/prefix/lib/libsndfile.a"
