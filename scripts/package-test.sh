#!/usr/bin/env bash
# Tests of the Linux release (part of scripts/test.sh; needs root and the plain build in build/):
#   - two package builds of this commit in different folders, without ccache, give byte-identical
#     binaries, .deb and tarball;
#   - the release binaries' NEEDED lists, newest glibc symbol version and exports;
#   - the manual page names every command and option of `tovik --help`;
#   - lintian finds no error in the .deb;
#   - the clean Debian 12 roots install and run both packages (tests/packaging/clean_root_test.py),
#     our VST3 test host (built against the release libraries, so that it runs there) loading the
#     installed Tovik.vst3;
#   - from the relink kits and the third-party sources alone, libsndfile rebuilt and the tools
#     relinked render as the shipped ones (tests/packaging/relink_test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-package-test
mkdir -p "$out"
start=$(date +%s)
phase() { echo "=== packages: $* ($(( $(date +%s) - start )) s) ===" >&2; }

# The clean root (network and disk, cached) is made while the packages build (processor).
root_log=$out/clean-root.log
./scripts/clean-root.sh >"$out/clean-root.path" 2>"$root_log" &
root_pid=$!
trap 'kill "$root_pid" 2>/dev/null || true' EXIT

# ccache would hand both builds the same objects and hide a build path inside them.
phase "package build 1"
CCACHE_DISABLE=1 ./scripts/package.sh --build build-package --dist dist
phase "package build 2 (another folder)"
CCACHE_DISABLE=1 ./scripts/package.sh --build "$out/build-package-again" --dist "$out/dist-again"

phase "reproducibility"
version=$(sed -n 's/^project(Tovik VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
deb=tovik_${version}_amd64.deb
tarball=Tovik-${version}-linux-x86_64.tar.gz
sources=Tovik-${version}-third-party-sources.tar.gz
kits="Tovik-${version}-linux-x86_64-relink-kit.tar.gz Tovik-${version}-windows-x64-relink-kit.zip"
for f in "$deb" "$tarball" "$sources" $kits SHA256SUMS; do
  cmp "dist/$f" "$out/dist-again/$f" || { echo "FAILED: dist/$f differs between two builds" >&2; exit 1; }
done
vst3_so=Tovik.vst3/Contents/x86_64-linux/Tovik.so
for f in tovik Tovik.clap "$vst3_so" Tovik.lv2/Tovik.so Tovik.lv2/manifest.ttl Tovik.lv2/tovik.ttl; do
  cmp "build-package/release-bin/$f" "$out/build-package-again/release-bin/$f" ||
    { echo "FAILED: $f differs between two builds" >&2; exit 1; }
done
# No build folder inside the packages' binaries.
for f in build-package/release-bin/tovik build-package/release-bin/Tovik.clap "build-package/release-bin/$vst3_so" \
         build-package/release-bin/Tovik.lv2/*; do
  if grep -a -q -e "$root" -e "$out" "$f"; then echo "FAILED: $f holds a build path" >&2; exit 1; fi
done
echo "the two builds are byte-identical: $deb, $tarball, $sources, $kits, SHA256SUMS, tovik, Tovik.clap, $vst3_so, Tovik.lv2"
(cd dist && sha256sum -c --quiet SHA256SUMS)

phase "binaries, manual page, lintian"
/usr/bin/python3 tests/packaging/binary_check.py --plugin build-package/release-bin/Tovik.clap \
  --vst3 "build-package/release-bin/$vst3_so" --lv2 build-package/release-bin/Tovik.lv2/Tovik.so \
  --tool build-package/release-bin/tovik
/usr/bin/python3 tests/packaging/man_page_check.py --tool build-package/release-bin/tovik --page packaging/linux/tovik.1
lintian_rc=0
lintian_out=$(lintian --fail-on error --display-level ">=warning" "dist/$deb" 2>&1) || lintian_rc=$?
lintian_out=$(grep -v 'root privileges' <<<"$lintian_out" || true)
if [ "$lintian_rc" -ne 0 ]; then
  echo "$lintian_out" >&2; echo "FAILED: lintian reports errors for $deb" >&2; exit 1
fi
echo "lintian: ${lintian_out:-no errors or warnings}"

phase "VST3 test host for the clean roots"
# Linked as the release binaries are (static libsndfile, libstdc++ and libgcc), so that a minimal
# root with libX11 runs it.
host_build=$out/build-vst3-host
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$host_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_LINUX_DEPS="$(./scripts/linux-deps.sh)" \
      -DTOVIK_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$host_build" --target vst3_render -j "$(nproc)"
vst3_host=$host_build/tests/vst3/vst3_render
needed=$(readelf -d "$vst3_host" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | LC_ALL=C sort | tr '\n' ' ')
for lib in $needed; do
  case $lib in
    libc.so.6 | libm.so.6 | libX11.so.6 | ld-linux-x86-64.so.2) ;;
    *) echo "FAILED: the VST3 test host needs $lib (a clean root has libc, libm and libX11)" >&2; exit 1 ;;
  esac
done
echo "the VST3 test host needs only: $needed"

phase "clean roots"
if ! wait "$root_pid"; then cat "$root_log" >&2; echo "FAILED: scripts/clean-root.sh" >&2; exit 1; fi
cat "$root_log" >&2
root_tar=$(tail -n 1 "$out/clean-root.path")
/usr/bin/python3 tests/packaging/clean_root_test.py --root-tar "$root_tar" --deb "dist/$deb" --tarball "dist/$tarball" \
  --tool build/tovik --plugin build/Tovik.clap --vst3-host "$vst3_host" --golden docs/editor/waiting-for-audio.png --work "$out/roots"

phase "relink kits"
# From the kits and the sources tarball alone: libsndfile rebuilt, the tools relinked, the same
# renders (Windows under Wine, in a copy of the Windows build's prefix when there is one).
tests/packaging/relink_test.sh linux dist
tests/packaging/relink_test.sh windows dist "$([ -d build-win/wine-prefix ] && echo "$root/build-win/wine-prefix")"
phase "done"
