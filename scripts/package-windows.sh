#!/usr/bin/env bash
# package-windows.sh <dist-dir>
# Writes Tovik's Windows x64 packages into <dist-dir>:
#   Tovik-<version>-windows-x64-setup.exe   the installer (NSIS, packaging/windows/tovik.nsi)
#   Tovik-<version>-windows-x64.zip         the same files for placing by hand, with README.txt
#   Tovik-<version>-windows-x64-relink-kit.zip   tovik.exe's object code and link, for relinking
#                                           it with another libsndfile
# The version is the CMake project's. The Windows release binaries are built in
# ${TOVIK_WIN_RELEASE_BUILD:-build-win-release} (the libraries from scripts/win-deps.sh).
#
# Reproducible: every time stored in the packages is SOURCE_DATE_EPOCH (default: the time of the
# last commit), files go in in a fixed order, and the binaries carry no build path or link time;
# two checkouts of one commit in different folders give byte-identical packages.
set -euo pipefail

die() { echo "package-windows: $*" >&2; exit 2; }
[ $# -eq 1 ] || die "usage: scripts/package-windows.sh <dist-dir>"
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
dist=$(cd "$1" && pwd)
build=${TOVIK_WIN_RELEASE_BUILD:-$root/build-win-release}
command -v makensis >/dev/null || die "makensis not found (scripts/install-deps.sh installs nsis)"
command -v zip >/dev/null || die "zip not found (scripts/install-deps.sh installs it)"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    die "not a git checkout: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C

# The release binaries, with the project's own flags only (a caller's CFLAGS, LDFLAGS … are the
# host compiler's).
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
win_deps=$("$root/scripts/win-deps.sh")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DTOVIK_WIN_DEPS="$win_deps" \
      -DTOVIK_BUILD_TESTS=OFF -DTOVIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tovik_clap tovik_vst3 tovik -j "$(nproc)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
name=Tovik-$version-windows-x64

work=$(mktemp -d "${TMPDIR:-/tmp}/tovik-package-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The files, as they are installed under %PROGRAMFILES%\Tovik (the plug-ins aside: Tovik.clap and
# the bundle Tovik.vst3 go to the hosts' folders).
stage=$work/stage/$name
vst3_lib=Tovik.vst3/Contents/x86_64-win/Tovik.vst3
mkdir -p "$stage/licenses" "$stage/$(dirname "$vst3_lib")"
# Without symbols and the run-time libraries' debug records: a third smaller, same code.
for f in Tovik.clap tovik.exe "$vst3_lib"; do x86_64-w64-mingw32-strip --strip-all -o "$stage/$f" "$build/$f"; done
guide=no
if [ -f "$root/docs/guide.md" ]; then
  # The guide with the figures it shows (guide/*.png beside it).
  cp "$root/docs/guide.md" "$stage/guide.md"
  if [ -d "$root/docs/guide" ]; then
    mkdir -p "$stage/guide"
    find "$root/docs/guide" -maxdepth 1 -name '*.png' -exec cp {} "$stage/guide/" \;
  fi
  guide=yes
fi
# Windows text: CR LF line ends.
readme() {
  sed "s/@VERSION@/$version/g" "$root/packaging/windows/README.txt" |
    if [ $guide = yes ]; then cat; else grep -v '^  guide'; fi | sed 's/$/\r/'
}
readme >"$stage/README.txt"
# Our font's notice and licence, and the copyright files of what is linked into the binaries:
# the libraries scripts/win-deps.sh builds from these Debian sources and mingw-w64's and GCC's
# run-time libraries.
cp "$root/resources/LICENSES.md" "$stage/licenses/Tovik-resources.md"
sed "s/@VERSION@/$version/g" "$root/packaging/windows/third-party.txt" | sed 's/$/\r/' >"$stage/licenses/third-party.txt"
cp "$root/resources/licenses/"* "$stage/licenses/"
for p in zlib1g:zlib libpng16-16:libpng libfreetype6:freetype libpixman-1-0:pixman libcairo2:cairo \
         libsndfile1:libsndfile mingw-w64-common:mingw-w64 gcc-mingw-w64-base:gcc-runtime; do
  src=/usr/share/doc/${p%%:*}/copyright
  [ -f "$src" ] || die "missing $src (the licence of ${p#*:})"
  cp "$src" "$stage/licenses/${p#*:}.txt"
done
find "$work/stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
chmod -R u=rwX,go=rX "$work/stage"

# The zip: one folder, entries sorted, no extra attributes, times from SOURCE_DATE_EPOCH.
(cd "$work/stage" && find "$name" -type f | sort | zip -X -D -q -9 "$work/$name.zip" -@)

# The installer. makensis reads the File lines from files.nsh and the Delete lines from
# unfiles.nsh, both generated here from the staged tree but for the plug-ins, which tovik.nsi
# places itself.
nsis=$work/nsis
mkdir -p "$nsis"
cp "$root/packaging/windows/tovik.nsi" "$nsis/"
{
  dir=.
  (cd "$stage" && find . -type f ! -name Tovik.clap ! -path './Tovik.vst3/*' | sed 's|^\./||' | sort) | while read -r f; do
    d=$(dirname "$f")
    if [ "$d" != "$dir" ]; then
      dir=$d
      if [ "$d" = . ]; then echo 'SetOutPath "$INSTDIR"'; else echo "SetOutPath \"\$INSTDIR\\${d//\//\\}\""; fi
    fi
    echo "File \"\${STAGE}/$f\""
  done
} >"$nsis/files.nsh"
{
  (cd "$stage" && find . -type f ! -name Tovik.clap ! -path './Tovik.vst3/*' | sed 's|^\./||' | sort) | while read -r f; do
    echo "Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d ! -path './Tovik.vst3*' | sed 's|^\./||' | sort -r) | while read -r d; do
    echo "RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
} >"$nsis/unfiles.nsh"
size_kb=$(du -sk --apparent-size "$stage" | cut -f1)
(cd "$nsis" && makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DSIZE_KB="$size_kb" \
                        -DOUTFILE="$work/$name-setup.exe" tovik.nsi)

# The relink kit of tovik.exe (libsndfile is LGPL and linked statically).
/usr/bin/python3 "$root/packaging/third_party/make_relink_kit.py" --platform windows --build "$build" \
  --deps "$win_deps" --version "$version" --sources "Tovik-$version-third-party-sources.tar.gz" \
  --toolchain "$root/cmake/toolchain-mingw64.cmake" --out "$work/$name-relink-kit.zip" >/dev/null

# Into dist/ whole or not at all.
for f in "$name.zip" "$name-setup.exe" "$name-relink-kit.zip"; do
  cp "$work/$f" "$dist/.$f.tmp"
  mv -f "$dist/.$f.tmp" "$dist/$f"
  echo "$dist/$f"
done
