#!/usr/bin/env bash
# relink_test.sh linux|windows DIST-DIR [WINE-PREFIX]
# From the relink kit and the third-party sources in DIST-DIR alone, in an empty folder and a
# clean environment: unpack libsndfile's source package, build it with the kit's script, link
# the tool with the kit's link.sh, and check that the relinked tool renders a clip byte for
# byte as the shipped one does (Windows: both under Wine; WINE-PREFIX, if given, is copied
# rather than made anew).
set -euo pipefail
fail() { echo "FAILED: $*" >&2; exit 1; }
[ $# -ge 2 ] || fail "usage: relink_test.sh linux|windows DIST-DIR [WINE-PREFIX]"
platform=$1
dist=$(cd "$2" && pwd)
base_prefix=${3:-}
version=$(ls "$dist" | sed -n 's/^Tovik-\([0-9.]*\)-third-party-sources\.tar\.gz$/\1/p')
[ -n "$version" ] || fail "no third-party sources tarball in $dist"
sources=Tovik-$version-third-party-sources
case $platform in
  linux) system=linux-x86_64 kit=Tovik-$version-linux-x86_64-relink-kit exe=tovik ;;
  windows) system=windows-x64 kit=Tovik-$version-windows-x64-relink-kit exe=tovik.exe ;;
  *) fail "unknown platform $platform" ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/tovik-relink-$platform.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
tar -xzf "$dist/$sources.tar.gz"
if [ "$platform" = linux ]; then
  tar -xzf "$dist/$kit.tar.gz"
  tar -xzf "$dist/Tovik-$version-$system.tar.gz"
else
  unzip -q "$dist/$kit.zip"
  unzip -q "$dist/Tovik-$version-$system.zip"
fi
shipped=$work/Tovik-$version-$system

# The kit's own steps, as its README gives them, with nothing of ours on the paths.
clean_env=(env -i PATH=/usr/bin:/bin HOME="$work" LC_ALL=C)
dsc=$(ls "$sources"/sources/libsndfile/libsndfile_*.dsc 2>/dev/null | head -n 1)
[ -n "$dsc" ] || fail "no libsndfile .dsc in $sources.tar.gz"
"${clean_env[@]}" dpkg-source -x "$dsc" libsndfile-src >dpkg-source.log 2>&1 ||
  { cat dpkg-source.log >&2; fail "dpkg-source could not unpack $(basename "$dsc")"; }
archive=$("${clean_env[@]}" "$kit/build-libsndfile.sh" libsndfile-src | tail -n 1)
[ -f "$archive" ] || fail "build-libsndfile.sh made no archive ($archive)"
mkdir relinked
"${clean_env[@]}" "$kit/link.sh" "$archive" "relinked/$exe"
cp "$shipped/Tovik.clap" relinked/  # the tool finds the plug-in beside itself
echo "ok: libsndfile built from its source package, $exe linked from the kit"

if [ "$platform" = linux ]; then
  run() { "$@"; }
else
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= WINEPREFIX=$work/wine-prefix
  if [ -n "$base_prefix" ]; then cp -a "$base_prefix" "$WINEPREFIX"; fi
  run() { /usr/lib/wine/wine64 "$@"; }
fi
run "$shipped/$exe" demo demo >/dev/null
# Integer samples: libsndfile's own conversion is part of what is compared.
settings=(--set drive=12 --set warmth=60 --set bite=40 --set quality=High --set output=-6 --format s24)
run "$shipped/$exe" render demo/input.wav shipped.wav "${settings[@]}" >/dev/null
run "relinked/$exe" render demo/input.wav relinked.wav "${settings[@]}" >/dev/null
[ -s shipped.wav ] || fail "the shipped $exe rendered nothing"
cmp shipped.wav relinked.wav || fail "the relinked $exe renders differently from the shipped one"
if [ "$platform" = windows ]; then /usr/lib/wine/wineserver -w; fi
echo "ok: the relinked $exe renders the demo clip byte for byte as the shipped one ($(stat -c %s shipped.wav) bytes)"
