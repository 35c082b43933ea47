#!/usr/bin/env bash
# Makes Tovik's release packages into dist/, from a clean clone, in one command:
#
#   dist/tovik_<version>_amd64.deb              Debian 12 and its relatives (apt install ./...)
#   dist/Tovik-<version>-linux-x86_64.tar.gz    any x86-64 Linux (install.sh inside)
#   dist/Tovik-<version>-linux-x86_64-relink-kit.tar.gz   tovik's object code and link, for
#                                               relinking it with another libsndfile
#   dist/Tovik-<version>-third-party-sources.tar.gz       the source packages of every library
#                                               linked into a binary here (Linux and Windows)
#   dist/Tovik-<version>-windows-x64*           the Windows packages (scripts/package-windows.sh)
#   dist/SHA256SUMS                             over every file in dist/
#
# The binaries are a Release build in their own folder (build-package) against the static
# libraries of scripts/linux-deps.sh. The result is reproducible: the time stamps are the last
# commit's (SOURCE_DATE_EPOCH), no build folder or date is inside, archives are sorted with fixed
# owners, so two runs of one commit in different folders give the same bytes.
#
#   scripts/package.sh [--build DIR] [--dist DIR]
set -euo pipefail
umask 022
export LC_ALL=C TZ=UTC

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-package
dist=$root/dist
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --dist) dist=$(realpath -m "$2"); shift 2 ;;
    *) echo "package.sh: unknown option '$1' (--build DIR, --dist DIR)" >&2; exit 2 ;;
  esac
done
cd "$root"

log() { echo "package: $*" >&2; }
die() { echo "package: $*" >&2; exit 1; }

"$root/scripts/install-deps.sh"
version=$(sed -n 's/^project(Tovik VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no project version in CMakeLists.txt"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || die "not a git checkout: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH
mkdir -p "$dist"

# The binaries, stripped as Debian strips them, and the LV2 bundle around its one.
build_linux() {
  local deps
  deps=$("$root/scripts/linux-deps.sh")
  # Sources appear as ./..., the build folder as build/...; the later map wins for paths in both.
  local map="-ffile-prefix-map=$root=. -ffile-prefix-map=$build=build"
  # Debian's hardening (dpkg-buildflags' defaults), without its -O2 -g.
  local harden="-fstack-protector-strong -D_FORTIFY_SOURCE=2" link_harden="-Wl,-z,relro -Wl,-z,now"
  log "Release build in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_LINUX_DEPS="$deps" \
    -DTOVIK_BUILD_TESTS=OFF -DTOVIK_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$map $harden" -DCMAKE_CXX_FLAGS="$map $harden" \
    -DCMAKE_EXE_LINKER_FLAGS="$link_harden" -DCMAKE_MODULE_LINKER_FLAGS="$link_harden" \
    $(command -v ccache >/dev/null && echo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) \
    >/dev/null
  cmake --build "$build" --target tovik tovik_clap tovik_vst3 tovik_lv2 -j "$(nproc)"
  bin=$build/release-bin
  rm -rf "$bin"
  mkdir -p "$bin"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded -o "$bin/Tovik.clap" "$build/Tovik.clap"
  strip --remove-section=.comment --remove-section=.note -o "$bin/tovik" "$build/tovik"
  mkdir -p "$bin/Tovik.vst3/Contents/x86_64-linux"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    -o "$bin/Tovik.vst3/Contents/x86_64-linux/Tovik.so" "$build/Tovik.vst3/Contents/x86_64-linux/Tovik.so"
  mkdir "$bin/Tovik.lv2"
  cp "$build/lv2/Tovik.lv2/manifest.ttl" "$build/lv2/Tovik.lv2/tovik.ttl" "$bin/Tovik.lv2/"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded -o "$bin/Tovik.lv2/Tovik.so" \
    "$build/lv2/Tovik.lv2/Tovik.so"
  chmod 644 "$bin/Tovik.clap" "$bin/Tovik.vst3/Contents/x86_64-linux/Tovik.so" "$bin/Tovik.lv2"/*
  chmod 755 "$bin/tovik"
  licenses=$deps/licenses
  glibc_floor=$(objdump -T "$bin/Tovik.clap" "$bin/Tovik.vst3/Contents/x86_64-linux/Tovik.so" "$bin/Tovik.lv2/Tovik.so" \
                  "$bin/tovik" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' |
                sort -t. -k1,1n -k2,2n -k3,3n | tail -1)
}

# Files that go into both packages, from the repository's texts.
write_common() {  # write_common <folder>
  local out=$1 s
  mkdir -p "$out"
  sed "s/@VERSION@/$version/g" packaging/linux/tovik.1 >"$out/tovik.1"
  sed -e "s/@VERSION@/$version/g" -e "s/@GLIBC_FLOOR@/$glibc_floor/g" packaging/linux/README >"$out/README"
  {
    sed "s/@VERSION@/$version/g" packaging/linux/copyright.in
    for s in zlib libpng1.6 freetype pixman cairo libsndfile flac libogg libvorbis opus; do
      printf '\n\n%s\n%s\n\n' "== $s ==" "$(sed 's/./-/g' <<<"== $s ==")"
      cat "$licenses/$s.copyright"
    done
  } >"$out/copyright"
}

# Debian's changelog form of the CHANGELOG.md entry of this version (a native package's
# changelog.gz is read as one).
debian_changelog() {
  python3 - "$version" "$SOURCE_DATE_EPOCH" CHANGELOG.md <<'PY'
import re, sys, textwrap, time
version, epoch, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
text = open(path).read()
m = re.search(r"^## \[" + re.escape(version) + r"\][^\n]*\n(.*?)(?=^## |\Z)", text, re.S | re.M)
if not m:
    sys.exit(f"CHANGELOG.md has no entry for {version}")
items, current = [], None
for line in m.group(1).splitlines():
    if line.startswith("- "):
        current = [line[2:].strip()]
        items.append(current)
    elif line.startswith("  ") and current is not None and line.strip():
        current.append(line.strip())
    elif not line.strip() or line.startswith("#"):
        current = None
    elif current is None:
        items.append([line.strip()])
print(f"tovik ({version}) stable; urgency=medium\n")
for item in items:
    body = " ".join(item).replace("`", "")
    print(textwrap.fill(body, 78, initial_indent="  * ", subsequent_indent="    "))
print(f"\n -- Velmora <tovik@velmora.example>  {time.strftime('%a, %d %b %Y %H:%M:%S +0000', time.gmtime(epoch))}")
PY
}

fix_times() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

# The musicians' guide with the figures it shows (guide/*.png beside it).
put_guide() {  # put_guide <folder>
  mkdir -p "$1/guide"
  cp docs/guide.md "$1/guide.md"
  cp docs/guide/*.png "$1/guide/"
}

package_deb() {
  local stage=$build/deb-root deb=$dist/tovik_${version}_amd64.deb
  rm -rf "$stage"
  mkdir -p "$stage"/{DEBIAN,usr/bin,usr/lib/clap,usr/lib/vst3,usr/share/man/man1,usr/share/doc/tovik,usr/share/lintian/overrides}
  cp packaging/linux/lintian-overrides "$stage/usr/share/lintian/overrides/tovik"
  cp "$bin/tovik" "$stage/usr/bin/tovik"
  cp "$bin/Tovik.clap" "$stage/usr/lib/clap/Tovik.clap"
  cp -r "$bin/Tovik.vst3" "$stage/usr/lib/vst3/Tovik.vst3"
  mkdir -p "$stage/usr/lib/lv2"
  cp -R "$bin/Tovik.lv2" "$stage/usr/lib/lv2/Tovik.lv2"
  local common=$build/common
  write_common "$common"
  gzip -9n <"$common/tovik.1" >"$stage/usr/share/man/man1/tovik.1.gz"
  cp "$common/copyright" "$stage/usr/share/doc/tovik/copyright"
  debian_changelog | gzip -9n >"$stage/usr/share/doc/tovik/changelog.gz"
  put_guide "$stage/usr/share/doc/tovik"

  # Depends from the libraries the binaries ask for, as dpkg-shlibdeps reads them.
  local work=$build/shlibdeps
  rm -rf "$work" && mkdir -p "$work/debian"
  printf 'Source: tovik\n\nPackage: tovik\nArchitecture: amd64\n' >"$work/debian/control"
  local depends
  depends=$(cd "$work" && dpkg-shlibdeps -O "-e$stage/usr/bin/tovik" "-e$stage/usr/lib/clap/Tovik.clap" \
              "-e$stage/usr/lib/vst3/Tovik.vst3/Contents/x86_64-linux/Tovik.so" \
              "-e$stage/usr/lib/lv2/Tovik.lv2/Tovik.so" |
            sed -n 's/^shlibs:Depends=//p')
  [ -n "$depends" ] || die "dpkg-shlibdeps found no dependencies"
  local size
  size=$(find "$stage" -path "$stage/DEBIAN" -prune -o -type f -printf '%s\n' |
         awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
  cat >"$stage/DEBIAN/control" <<CONTROL
Package: tovik
Version: $version
Architecture: amd64
Maintainer: Velmora <tovik@velmora.example>
Installed-Size: $size
Depends: $depends
Section: sound
Priority: optional
Description: CLAP bus saturator plug-in with oversampled shaping
 Tovik is a CLAP audio-effect plug-in for mono and stereo tracks: a bus
 saturator whose shaping runs 2x or 8x oversampled, with a time-aligned dry
 path for MIX and bypass, DELTA to hear only what it adds, a live spectrum
 and a scalable editor. CLAP hosts find it in /usr/lib/clap, VST3 hosts
 in /usr/lib/vst3, LV2 hosts (as Tovik.lv2) in /usr/lib/lv2.
 .
 The tovik command renders audio files through the plug-in, plays a file
 through its editor with live sound, and shows what a host sees of it.
CONTROL
  (cd "$stage" && find usr -type f | sort | xargs md5sum) >"$stage/DEBIAN/md5sums"
  chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
  find "$stage" -type d -exec chmod 755 {} +
  fix_times "$stage"
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
  log "$(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $depends"
}

package_tarball() {
  local name=Tovik-$version-linux-x86_64
  local stage=$build/tar-root top=$build/tar-root/$name
  rm -rf "$stage"
  mkdir -p "$top/LICENSES"
  local common=$build/common
  write_common "$common"
  cp "$bin/Tovik.clap" "$bin/tovik" "$common/tovik.1" "$common/README" "$top/"
  cp -r "$bin/Tovik.vst3" "$top/Tovik.vst3"
  cp -R "$bin/Tovik.lv2" "$top/Tovik.lv2"
  cp CHANGELOG.md "$top/CHANGELOG.md"
  put_guide "$top"
  cp packaging/linux/install.sh "$top/install.sh"
  cp "$common/copyright" "$top/LICENSES/COPYRIGHT"
  cp resources/licenses/Apache-2.0.txt "$top/LICENSES/Apache-2.0.txt"
  chmod 755 "$top/install.sh" "$top/tovik"
  find "$top" -type f ! -name install.sh ! -name tovik -exec chmod 644 {} +
  find "$stage" -type d -exec chmod 755 {} +
  fix_times "$stage"
  tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
      --format=gnu -cf - "$name" | gzip -9n >"$dist/$name.tar.gz"
  log "$name.tar.gz: $(stat -c %s "$dist/$name.tar.gz") bytes"
}

write_sums() {
  (cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | sort | xargs sha256sum) \
    >"$dist/SHA256SUMS"
  log "SHA256SUMS over $(wc -l <"$dist/SHA256SUMS") files in $dist"
}

# The relink kit of the tool (libsndfile is LGPL and linked statically).
package_relink_kit() {
  local name=Tovik-$version-linux-x86_64-relink-kit.tar.gz
  /usr/bin/python3 packaging/third_party/make_relink_kit.py --platform linux --build "$build" \
    --deps "$("$root/scripts/linux-deps.sh" --print-prefix)" --version "$version" \
    --sources "Tovik-$version-third-party-sources.tar.gz" --out "$dist/$name" >/dev/null
  log "$name: $(stat -c %s "$dist/$name") bytes"
}

# The source packages of every library linked into any binary in dist/, Linux's and Windows'.
package_sources() {
  local name=Tovik-$version-third-party-sources.tar.gz
  local win_build=${TOVIK_WIN_RELEASE_BUILD:-$root/build-win-release} linux_deps win_deps
  linux_deps=$("$root/scripts/linux-deps.sh" --print-prefix)
  win_deps=$("$root/scripts/win-deps.sh" --print-prefix)
  /usr/bin/python3 packaging/third_party/make_sources.py --version "$version" --out "$dist/$name" \
    --cache "${XDG_CACHE_HOME:-$HOME/.cache}/tovik/sources" \
    --scripts scripts/linux-deps.sh scripts/win-deps.sh scripts/deps-common.sh cmake/toolchain-mingw64.cmake \
    --platform "linux:$linux_deps/versions.txt:$build/link-maps" \
    --platform "windows:$win_deps/versions.txt:$win_build/link-maps" \
    --ours "$root" --ours "$build" --ours "$win_build" >/dev/null
  /usr/bin/python3 packaging/third_party/check_linked.py --sources "$dist/$name" --relinkable libsndfile \
    --ours "$root" --ours "$build" --ours "$win_build" "$build"/link-maps/*.map "$win_build"/link-maps/*.map >&2
  log "$name: $(stat -c %s "$dist/$name") bytes"
}

rm -f "$dist/SHA256SUMS"
build_linux
package_deb
package_tarball
package_relink_kit
# Other platforms' packages: one line each here, writing into "$dist".
"$root/scripts/package-windows.sh" "$dist"
package_sources
write_sums
