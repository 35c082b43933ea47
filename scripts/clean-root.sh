#!/usr/bin/env bash
# Makes (once) a minimal Debian 12 root folder, as debootstrap --variant=minbase makes it from the
# mirror this machine's apt uses, and prints the path of its tarball as the last line. The
# tarball also holds apt's package lists and, downloaded but not installed, the packages the
# clean-root tests add (libx11-6 for the tarball's root, man-db to read the manual page,
# lilv-utils to find and run the LV2 bundle), so that a test run needs the mirror only for what
# the .deb's Depends name.
#
# Cache: ${XDG_CACHE_HOME:-$HOME/.cache}/tovik/roots/<key>/root.tar, the key hashing the mirror,
# the suite, the making part of this script and debootstrap's version; it counts only with its stamp, written last.
# Needs root (debootstrap, chroot).
set -euo pipefail

suite=bookworm
extra_packages=(libx11-6 man-db lilv-utils)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/tovik/roots

log() { echo "clean-root: $*" >&2; }
die() { echo "clean-root: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap and chroot)"
command -v debootstrap >/dev/null || die "debootstrap not found (scripts/install-deps.sh installs it)"

# The mirror of the first deb entry for the suite, from either form of apt's sources.
mirror=""
if [ -e /etc/apt/sources.list.d/debian.sources ]; then
  mirror=$(awk -v suite="$suite" '
    /^Types:/ { deb = ($0 ~ /(^| )deb( |$)/) } /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite && deb && uri != "") { print uri; exit } }' \
    /etc/apt/sources.list.d/debian.sources)
fi
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
           awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }')
fi
[ -n "$mirror" ] || die "no deb line for $suite in apt's sources"

# Only the part below the marker line counts: a change above it makes nothing anew.
key=$( { echo "$mirror $suite ${extra_packages[*]}"; debootstrap --version; sed -n '/^# ---- the root ----$/,$p' "$0"; } |
      sha256sum | cut -c1-16)
dir=$cache_root/$key
if [ -e "$dir/.complete" ]; then
  log "cached: $dir/root.tar"
  echo "$dir/root.tar"
  exit 0
fi

# ---- the root ----
start=$(date +%s)
mkdir -p "$dir"
work=$(mktemp -d "${TMPDIR:-/tmp}/tovik-root.XXXXXX")
target=$work/root
cleanup() {
  for m in proc dev/pts dev sys; do
    mountpoint -q "$target/$m" 2>/dev/null && umount -l "$target/$m"
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 143" TERM INT

log "debootstrap --variant=minbase $suite from $mirror"
if ! debootstrap --variant=minbase "$suite" "$target" "$mirror" >"$work/debootstrap.log" 2>&1; then
  tail -n 30 "$work/debootstrap.log" >&2
  die "debootstrap failed"
fi
# The same sources as this machine's apt (deb lines only), for apt inside the root.
rm -f "$target/etc/apt/sources.list"
if [ -e /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$target/etc/apt/sources.list.d/debian.sources"
else
  grep -h '^deb ' /etc/apt/sources.list >"$target/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
mount -t proc proc "$target/proc"
chroot "$target" apt-get update -qq >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; die "apt-get update in the root failed"; }
chroot "$target" apt-get clean  # debootstrap's own downloads
chroot "$target" apt-get install -y -qq --download-only --no-install-recommends "${extra_packages[@]}" \
  >>"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; die "downloading ${extra_packages[*]} failed"; }
umount "$target/proc"
tar -C "$target" --numeric-owner -cf "$dir/root.tar.partial" .
mv "$dir/root.tar.partial" "$dir/root.tar"
date -u +%FT%TZ >"$dir/.complete"
log "made in $(( $(date +%s) - start )) s: $dir/root.tar ($(du -m "$dir/root.tar" | cut -f1) MiB)"
echo "$dir/root.tar"
