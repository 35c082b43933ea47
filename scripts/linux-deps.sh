#!/usr/bin/env bash
# Builds the libraries that the release build of Tovik.clap and tovik links statically (zlib,
# libpng, FreeType, pixman, Cairo, and libsndfile with FLAC, Ogg, Vorbis and Opus) from Debian's
# own source packages, as position-independent static archives, and prints the folder they were
# installed into (include/, lib/, lib/pkgconfig/, licenses/) as its last line.
#
# Cache: ${XDG_CACHE_HOME:-$HOME/.cache}/tovik/linux-deps/<key>, where <key> hashes the source
# package versions, the build part of this script, scripts/deps-common.sh and the compiler
# version (versions.txt inside lists them).
# `scripts/linux-deps.sh --print-prefix` prints that folder and fails when it is not complete.
# A folder counts only with its stamp file, written last; anything else is built anew.
#
# The .pc files are rewritten so that a plain `pkg-config --libs` names every archive a library
# needs (what --static would add): the project's CMake then links them without --static, which
# would also drag the system's X11 libraries in statically.
set -euo pipefail

cc=gcc
cxx=g++
sources=(zlib libpng1.6 freetype pixman cairo libogg flac libvorbis opus libsndfile)
here=$(cd "$(dirname "$0")" && pwd)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/tovik/linux-deps
stamp_name=.complete

log() { echo "linux-deps: $*" >&2; }
die() { echo "linux-deps: $*" >&2; failed=1; exit 1; }

command -v "$cc" >/dev/null || die "$cc not found (scripts/install-deps.sh installs it)"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# shellcheck source=scripts/deps-common.sh
. "$here/deps-common.sh"
ensure_deb_src

declare -A version
resolve_versions "$cc" "${sources[@]}"
# One build of a cache folder at a time: a second run waits, then finds it complete (the
# build below clears its own partial folder, which a run in parallel would be filling).
mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock -w 3600 9 || die "another run has held $cache_root/.lock for an hour"
use_cache "$0" "${1:-}"

# ---- the build ----
start=$(date +%s)
work=$(mktemp -d "${TMPDIR:-/tmp}/tovik-linux-deps.XXXXXX")
stage=$prefix.partial
# On failure the build logs stay in $cache_root/last-failure for a look.
finish() {
  if [ -n "${failed:-}" ]; then
    rm -rf "$cache_root/last-failure" && mkdir -p "$cache_root/last-failure"
    cp "$work"/*.log "$cache_root/last-failure/" 2>/dev/null || true
  fi
  rm -rf "$work" "$stage"
}
trap finish EXIT
rm -rf "$stage"
mkdir -p "$stage"/{include,lib/pkgconfig,licenses}

# A source package's tree (see fetch_source), with its terms kept.
fetch() {
  local tree
  tree=$(fetch_source "$1") || exit 1
  keep_terms "$1" "$tree"
  echo "$tree"
}

# Each library's terms travel with the binaries that contain it: Debian's copyright file, else
# the upstream COPYING.
keep_terms() {
  local s=$1 tree=$2 f
  for f in "$tree/debian/copyright" "$tree/COPYING"; do
    if [ -f "$f" ]; then cp "$f" "$stage/licenses/$s.copyright"; return 0; fi
  done
  die "$s: no copyright file in its source"
}

export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig
export PKG_CONFIG_PATH=
jobs=$(nproc)
# Position-independent for the plug-in module; no build folder in the objects (asserts name
# their files), so that a package build is the same wherever this ran.
flags="-O2 -fPIC -ffile-prefix-map=$work=/build"
export CFLAGS="$flags" CXXFLAGS="$flags" CPPFLAGS="-I$stage/include" LDFLAGS="-L$stage/lib"

meson_build() {
  local src=$1; shift
  meson setup "$work/build-$(basename "$src")" "$src" --prefix "$stage" --libdir lib \
    --buildtype release --default-library static -Db_staticpic=true "$@" &&
  ninja -C "$work/build-$(basename "$src")" -j"$jobs" install
}

autotools_build() {  # autotools_build <src> <configure options...>
  local src=$1; shift
  (cd "$src" && ./configure --prefix="$stage" --libdir="$stage/lib" --enable-static --disable-shared \
     --with-pic "$@" && make -j"$jobs" && make install)
}

log "building into $stage"

build_zlib() (cd "$1" && ./configure --static --prefix="$stage" && make -j"$jobs" libz.a && make install)
step zlib build_zlib "$(fetch zlib)"
step libpng autotools_build "$(fetch libpng1.6)"
step freetype meson_build "$(fetch freetype)" -Dzlib=system -Dpng=enabled -Dbzip2=disabled -Dbrotli=disabled \
  -Dharfbuzz=disabled -Dtests=disabled
step pixman meson_build "$(fetch pixman)" -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled

# Cairo 1.16 with its autotools build; Debian's patches change configure.ac and Makefile.am.
# Images and FreeType fonts only: the window is ours (Xlib), no fontconfig (the font is embedded).
build_cairo() (
  cd "$1" && autoreconf -fi &&
  ./configure --prefix="$stage" --libdir="$stage/lib" --enable-static --disable-shared --with-pic \
    --enable-ft --disable-fc --disable-xlib --disable-xlib-xrender --disable-xcb --disable-gobject \
    --disable-trace --disable-interpreter --disable-gtk-doc --disable-ps --disable-pdf --disable-svg \
    --disable-script --disable-full-testing --enable-png &&
  make -C src -j"$jobs" && make -C src install
)
step cairo build_cairo "$(fetch cairo)"

# libsndfile reads and writes FLAC only together with Ogg, Vorbis and Opus; MP3 is left out.
step libogg autotools_build "$(fetch libogg)"
step flac autotools_build "$(fetch flac)" --disable-cpplibs --disable-programs --disable-examples \
  --disable-doxygen-docs --disable-xmms-plugin --disable-ogg --disable-oggtest
step libvorbis autotools_build "$(fetch libvorbis)" --disable-docs --disable-examples --disable-oggtest
step opus autotools_build "$(fetch opus)" --disable-doc --disable-extra-programs
build_sndfile() {
  cmake -S "$1" -B "$work/build-sndfile" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_PREFIX_PATH="$stage" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF \
    -DENABLE_EXPERIMENTAL=OFF &&
  ninja -C "$work/build-sndfile" -j"$jobs" install
}
step libsndfile build_sndfile "$(fetch libsndfile)"

for f in lib/libz.a lib/libpng16.a lib/libfreetype.a lib/libpixman-1.a lib/libcairo.a lib/libFLAC.a \
         lib/libogg.a lib/libvorbis.a lib/libvorbisenc.a lib/libopus.a lib/libsndfile.a \
         include/cairo/cairo-ft.h include/sndfile.h lib/pkgconfig/cairo.pc lib/pkgconfig/cairo-ft.pc \
         lib/pkgconfig/sndfile.pc lib/pkgconfig/freetype2.pc; do
  [ -e "$stage/$f" ] || die "missing after the build: $f"
done
# libsndfile must really carry FLAC (it builds without it silently).
nm "$stage/lib/libsndfile.a" >"$work/sndfile.nm" 2>/dev/null
grep -q ' U FLAC__stream_encoder_new' "$work/sndfile.nm" || die "libsndfile was built without FLAC"
record_versions "$cc" "${sources[@]}"
rm -f "$stage"/lib/*.la "$stage"/lib/*.so*
rm -rf "$prefix"
mv "$stage" "$prefix"
# pkg-config files name the staging folder; point them at the final one, and make the private
# requirements public (see the top).
for pc in "$prefix"/lib/pkgconfig/*.pc; do
  sed -i "s|$stage|$prefix|g" "$pc"
  python3 - "$pc" <<'PY'
import re, sys
path = sys.argv[1]
lines = open(path).read().split("\n")
fields = {}
for i, l in enumerate(lines):
    m = re.match(r"^(Libs|Libs\.private|Requires|Requires\.private):\s*(.*)$", l)
    if m: fields[m.group(1)] = (i, m.group(2))
for public in ("Libs", "Requires"):
    private = public + ".private"
    if private not in fields: continue
    pi, pv = fields[private]
    if public in fields:
        i, v = fields[public]
        lines[i] = f"{public}: {v} {pv}".rstrip()
    else:
        lines[pi] = f"{public}: {pv}"
        continue
    lines[pi] = ""
open(path, "w").write("\n".join(lines))
PY
done
date -u +%FT%TZ >"$prefix/$stamp_name"
log "built in $(( $(date +%s) - start )) s: $prefix"
echo "$prefix"
