# shellcheck shell=bash
# What scripts/linux-deps.sh and scripts/win-deps.sh share: Debian's source packages (deb-src
# lines, the versions the archive lists, fetching one whole) and the quiet build step.
# Sourced, not run. The sourcing script defines log and die, $sudo, and, before it fetches or
# builds, $work (scratch folder, logs) and $stage (the prefix being filled); use_cache needs
# $cache_root and $stamp_name.

# deb-src lines for the mirror the deb lines use, added once, in one file both scripts use.
ensure_deb_src() {
  local src=/etc/apt/sources.list.d/tovik-deb-src.sources
  # grep -c reads to the end: with grep -q, apt-cache's SIGPIPE fails the pipe under pipefail
  # and the update below would run on every call.
  local known
  known=$(apt-cache showsrc zlib 2>/dev/null | grep -c '^Package: zlib' || true)
  if [ "$known" -eq 0 ]; then
    if [ ! -e "$src" ] && [ ! -e "${src%.sources}.list" ]; then
      log "adding deb-src lines ($src)"
      if [ -e /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src" >/dev/null
      else
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee "${src%.sources}.list" >/dev/null
      fi
    fi
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq  # the machine is shared: wait for its lock
  fi
}

# Versions of a source package the archive lists, newest first (insertion sort in Debian's
# version order).
sorted_versions() {
  local vs=() v
  mapfile -t vs < <(apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}' | sort -u)
  local out=()
  for v in "${vs[@]}"; do
    local i=0
    while [ $i -lt ${#out[@]} ] && dpkg --compare-versions "${out[$i]}" gt "$v"; do i=$((i + 1)); done
    out=("${out[@]:0:$i}" "$v" "${out[@]:$i}")
  done
  printf '%s\n' "${out[@]}"
}

# resolve_versions CC SOURCE...: the newest version of each source package into the associative
# array `version`, and into versions_txt one line per package and the compiler's version.
resolve_versions() {
  local compiler=$1 s v; shift
  for s in "$@"; do
    v=$(sorted_versions "$s" | sed -n 1p)
    [ -n "$v" ] || die "no source package '$s' in the archive"
    version[$s]=$v
  done
  versions_txt=$(for s in "$@"; do echo "$s ${version[$s]}"; done
                 "$compiler" --version | sed -n 1p)
}

# use_cache SCRIPT [--print-prefix]: sets $prefix, the cache folder for versions_txt, the part
# of SCRIPT from its line "# ---- the build ----" on and this file (so a change elsewhere
# builds nothing anew). A complete folder there is printed, and the script ends; with
# --print-prefix it must be complete.
use_cache() {
  local script=$1 key
  key=$( { echo "$versions_txt"; sed -n '/^# ---- the build ----$/,$p' "$script"; cat "${BASH_SOURCE[0]}"; } |
         sha256sum | cut -c1-16)
  prefix=$cache_root/$key
  if [ "${2:-}" = "--print-prefix" ]; then
    [ -e "$prefix/$stamp_name" ] || die "not built yet: run $script"
    echo "$prefix"
    exit 0
  fi
  if [ -e "$prefix/$stamp_name" ]; then
    log "cached: $prefix"
    echo "$prefix"
    exit 0
  fi
}

# fetch_source NAME: unpacks the source package with Debian's patches into $work/src-NAME and
# prints the tree's path. The mirror may lack some versions' files (security updates): the newest
# version it serves whole is taken, and $work/version-NAME records the version actually built.
fetch_source() {
  local s=$1 v dir=$work/src-$1
  mkdir -p "$dir"
  for v in $(sorted_versions "$s"); do
    if (cd "$dir" && apt-get source -qq "$s=$v" >"$dir.log" 2>&1); then
      echo "$v" >"$work/version-$s"
      find "$dir" -mindepth 1 -maxdepth 1 -type d
      return 0
    fi
    log "$s $v: not available whole from the mirror"
    find "$dir" -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
  done
  # Last resort: Debian's upstream tarball of the newest version without Debian's changes.
  v=$(sorted_versions "$s" | sed -n 1p)
  local orig
  orig=$(ls "$dir"/*.orig.tar.* 2>/dev/null | sed -n 1p || true)
  [ -n "$orig" ] || die "cannot fetch the source package '$s' (see $dir.log)"
  log "$s $v: building Debian's upstream tarball (Debian's diff is missing from the mirror)"
  tar -C "$dir" -xf "$orig"
  echo "$v (upstream tarball only)" >"$work/version-$s"
  find "$dir" -mindepth 1 -maxdepth 1 -type d
}

# step NAME BUILD SOURCE-TREE [ARGS...]: runs one build quietly; on failure shows the end of its
# output. A fetch that failed leaves the tree empty: that stops here, not in a build elsewhere.
step() {
  local name=$1; shift
  [ -n "${2:-}" ] && [ -d "$2" ] || die "$name: its source was not fetched"
  log "$name"
  if ! "$@" >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log" >&2
    die "$name failed"
  fi
}

# The versions built, then the compiler, into the stage's versions.txt.
record_versions() {
  local compiler=$1 s; shift
  for s in "$@"; do echo "$s $(cat "$work/version-$s")"; done >"$stage/versions.txt"
  "$compiler" --version | sed -n 1p >>"$stage/versions.txt"
}
