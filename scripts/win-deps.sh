#!/usr/bin/env bash
# Builds the libraries the Windows x64 build links statically (zlib, libpng, FreeType, pixman,
# Cairo, libsndfile) with Debian's mingw-w64 from Debian's own source packages, and prints the
# folder they were installed into (include/, lib/, lib/pkgconfig/) as its last line.
#
# Cache: ${XDG_CACHE_HOME:-$HOME/.cache}/tovik/win-deps/<key>, where <key> hashes the source
# package versions, the build part of this script, scripts/deps-common.sh and the compiler
# version (versions.txt inside lists them).
# `scripts/win-deps.sh --print-prefix` prints that folder and fails when it is not complete.
# A folder counts only with its stamp file, written last; anything else is built anew.
#
# Needs root for the one-time deb-src line (same mirror as the deb lines) and apt-get update;
# the packages themselves come from scripts/install-deps.sh.
set -euo pipefail

host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
sources=(zlib libpng1.6 freetype pixman cairo libsndfile)
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/tovik/win-deps
stamp_name=.complete

log() { echo "win-deps: $*" >&2; }
die() { echo "win-deps: $*" >&2; exit 1; }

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
work=$(mktemp -d "${TMPDIR:-/tmp}/tovik-win-deps.XXXXXX")
trap 'rm -rf "$work" "$stage"' EXIT
stage=$prefix.partial
rm -rf "$stage"
mkdir -p "$stage"/{include,lib/pkgconfig}

fetch() { fetch_source "$1"; }

export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig
export PKG_CONFIG_PATH=
jobs=2

cat >"$work/cross.ini" <<EOF
[binaries]
c = '$cc'
cpp = '$cxx'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkgconfig = 'pkg-config'

[built-in options]
c_args = ['-I$stage/include']
c_link_args = ['-L$stage/lib']

[properties]
pkg_config_libdir = '$stage/lib/pkgconfig'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF

meson_build() {
  local src=$1; shift
  meson setup "$work/build-$(basename "$src")" "$src" --cross-file "$work/cross.ini" \
    --prefix "$stage" --libdir lib --buildtype release --default-library static "$@" &&
  ninja -C "$work/build-$(basename "$src")" -j$jobs install
}

# Static archives built by meson keep __declspec(dllexport) in their .drectve sections, which
# would make the plug-in DLL export every symbol of the library.
strip_drectve() {
  local a=$1
  "$host-objcopy" --remove-section .drectve "$a"
}

log "building into $stage"

build_zlib() (
  cd "$1" && CHOST=$host CC=$cc AR=$host-ar RANLIB=$host-ranlib CFLAGS=-O2 \
    ./configure --static --prefix="$stage" && make -j$jobs libz.a && make install
)
step zlib build_zlib "$(fetch zlib)"

build_libpng() (
  cd "$1" && ./configure --host=$host --prefix="$stage" --enable-static --disable-shared \
    CC=$cc CFLAGS=-O2 CPPFLAGS="-I$stage/include" LDFLAGS="-L$stage/lib" &&
  make -j$jobs && make install
)
step libpng build_libpng "$(fetch libpng1.6)"

step freetype meson_build "$(fetch freetype)" -Dzlib=system -Dpng=enabled -Dbzip2=disabled -Dbrotli=disabled \
  -Dharfbuzz=disabled -Dtests=disabled
strip_drectve "$stage/lib/libfreetype.a"

step pixman meson_build "$(fetch pixman)" -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled
strip_drectve "$stage/lib/libpixman-1.a"

# Cairo 1.16 cross-builds for Windows only with its autotools build. Debian's patches change
# configure.ac and Makefile.am: regenerate as Debian's build does.
# Debian's export list and Cairo's own .def both apply to the DLL, which libtool refuses at once;
# a static library has no export list.
static_only="export_symbols= cairo_def_dependency="
build_cairo() (
  cd "$1" && autoreconf -fi &&
  ./configure --host=$host --prefix="$stage" --enable-static --disable-shared \
    --enable-win32 --enable-ft --disable-fc --disable-xlib --disable-xlib-xrender --disable-xcb \
    --disable-gobject --disable-trace --disable-interpreter --disable-gtk-doc \
    --disable-ps --disable-pdf --disable-svg --disable-script --enable-png \
    CC=$cc CFLAGS=-O2 CPPFLAGS="-I$stage/include" LDFLAGS="-L$stage/lib" &&
  make -C src -j$jobs $static_only && make -C src install $static_only
)
step cairo build_cairo "$(fetch cairo)"

# libsndfile for the tool's audio files: WAV and the other built-in formats, no codecs.
build_sndfile() {
  cmake -S "$1" -B "$work/build-sndfile" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DCMAKE_INSTALL_PREFIX="$stage" \
    -DBUILD_SHARED_LIBS=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF &&
  ninja -C "$work/build-sndfile" -j$jobs install
}
step libsndfile build_sndfile "$(fetch libsndfile)"

# Every library the project links must be there before the stamp is written.
for f in lib/libz.a lib/libpng16.a lib/libfreetype.a lib/libpixman-1.a lib/libcairo.a \
         lib/libsndfile.a include/cairo/cairo-win32.h include/cairo/cairo-ft.h \
         include/sndfile.h lib/pkgconfig/cairo.pc lib/pkgconfig/sndfile.pc; do
  [ -e "$stage/$f" ] || die "missing after the build: $f"
done
record_versions "$cc" "${sources[@]}"
rm -f "$stage"/lib/*.la
rm -rf "$prefix"
mv "$stage" "$prefix"
# pkg-config files name the staging folder; point them at the final one.
sed -i "s|$stage|$prefix|g" "$prefix"/lib/pkgconfig/*.pc
date -u +%FT%TZ >"$prefix/$stamp_name"
log "built in $(( $(date +%s) - start )) s: $prefix"
echo "$prefix"
