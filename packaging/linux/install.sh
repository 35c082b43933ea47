#!/bin/sh
# Installs Tovik from this folder: the plug-in where CLAP, VST3 and LV2 hosts look for it, the
# tovik command and its manual page.
#
#   ./install.sh              for you alone: ~/.clap, ~/.vst3, ~/.lv2, ~/.local/bin,
#                             ~/.local/share/man
#   ./install.sh --system     for every user (as root): /usr/lib/clap, /usr/lib/vst3,
#                             /usr/lib/lv2, /usr/local/bin, /usr/local/share/man
#   ./install.sh --force      also replaces files that it did not put there, keeping each one
#                             as NAME.tovik-backup, which --uninstall puts back
#   ./install.sh --uninstall [--system]
#                             removes what an earlier run installed, where it is unchanged
#
# It never touches a file that belongs to a Debian package. What it installed (each file with
# its SHA-256, the folders it created, the files it backed up) is recorded beside the manual
# page; --uninstall removes only files that still match, and names the ones it leaves.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
scope=user
action=install
force=no
for arg in "$@"; do
  case $arg in
    --system) scope=system ;;
    --uninstall) action=uninstall ;;
    --force) force=yes ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "install.sh: unknown option '$arg' (--system, --force, --uninstall, --help)" >&2; exit 2 ;;
  esac
done

if [ "$scope" = system ]; then
  clap_dir=/usr/lib/clap
  vst3_dir=/usr/lib/vst3
  lv2_dir=/usr/lib/lv2
  bin_dir=/usr/local/bin
  man_dir=/usr/local/share/man/man1
  record_dir=/usr/local/share/tovik
else
  if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ]; then
    echo "install.sh: HOME is not set to a folder" >&2
    exit 1
  fi
  clap_dir=$HOME/.clap
  vst3_dir=$HOME/.vst3
  lv2_dir=$HOME/.lv2
  bin_dir=$HOME/.local/bin
  man_dir=$HOME/.local/share/man/man1
  record_dir=$HOME/.local/share/tovik
fi
record=$record_dir/installed-files

# What is installed: "<file or folder in this folder> -> <target>", one item a line. A folder
# (a plug-in bundle) is installed file by file; every file gets the same checks, checksum,
# backup and package guard. Executables here stay executable (755), the rest is 644.
items() {
  cat <<EOF
Tovik.clap -> $clap_dir/Tovik.clap
Tovik.vst3 -> $vst3_dir/Tovik.vst3
Tovik.lv2 -> $lv2_dir/Tovik.lv2
tovik -> $bin_dir/tovik
tovik.1 -> $man_dir/tovik.1
EOF
}

die() { echo "install.sh: $*" >&2; exit 1; }

# The items as files: "<source> -> <target>", a folder's files in a stable order.
item_files() {
  items | while IFS= read -r line; do
    src=${line%% -> *} dst=${line#* -> }
    if [ -d "$here/$src" ]; then
      (cd "$here" && find "$src" -type f | LC_ALL=C sort) | while IFS= read -r f; do
        printf '%s -> %s\n' "$f" "$dst${f#"$src"}"
      done
    else
      printf '%s -> %s\n' "$src" "$dst"
    fi
  done
}

checksum() {  # checksum <file>: its SHA-256, or a failure
  s=$(sha256sum <"$1") || return 1
  echo "${s%% *}"
}

# The Debian package that owns $1, printed; fails when none does (or there is no dpkg).
package_of() {
  command -v dpkg-query >/dev/null 2>&1 || return 1
  owner=$(dpkg-query -S "$1" 2>/dev/null | sed -n '1s/: .*//p') || return 1
  [ -n "$owner" ] && echo "$owner"
}

# The record's lines: "dir <path>", "file <sha256> <path>", "backup <path>". A record of an
# older installer has "file <path>" lines and its folders in installed-files.dirs.
record_lines() {
  [ -f "$record" ] && cat "$record"
  [ -f "$record.dirs" ] && cat "$record.dirs"
  return 0
}

# The checksum the record holds for $1: "-" for an older record's line without one, nothing
# when $1 is not recorded.
recorded_sum() {
  printf '%s\n' "$old_record" | while IFS= read -r l; do
    case $l in
      "file /"*) [ "${l#file }" = "$1" ] && { echo -; break; } ;;
      "file "*) r=${l#file *}; r=${r#* }; [ "$r" = "$1" ] && { s=${l#file }; echo "${s%% *}"; break; } ;;
    esac
  done
}

has_backup() { printf '%s\n' "$old_record" | grep -qxF "backup $1"; }

# Whether $1 is the file an earlier run installed there, unchanged since. An older record has
# no checksum: then the file must equal the one this folder installs there.
is_ours() {
  [ -f "$1" ] && [ ! -L "$1" ] || return 1
  want=$(recorded_sum "$1")
  [ -n "$want" ] || return 1
  if [ "$want" = - ]; then
    src=$(printf '%s\n' "$files" | while IFS= read -r l; do [ "${l#* -> }" = "$1" ] && echo "${l%% -> *}"; done)
    [ -n "$src" ] && [ -f "$here/$src" ] && want=$(checksum "$here/$src") || return 1
  fi
  [ "$(checksum "$1")" = "$want" ]
}

# Refuses, before anything changes, a folder on the way that is a file or a link to nothing.
check_folder() {
  d=$1
  while [ ! -d "$d" ]; do
    if [ -L "$d" ]; then
      die "$d is a link to $(readlink "$d"), which is not a folder: remove the link or make it lead to a folder"
    elif [ -e "$d" ]; then
      die "$d is a file, not a folder: move it away, then run install.sh again"
    fi
    d=$(dirname "$d")
  done
}

# The nearest folder that exists on the way to $1.
existing_parent() {
  d=$1
  while [ ! -d "$d" ]; do d=$(dirname "$d"); done
  echo "$d"
}

# Refuses, before anything changes, when a folder cannot be written.
check_writable() {
  for d in "$@"; do
    p=$(existing_parent "$d")
    if [ ! -w "$p" ]; then
      if [ "$scope" = system ]; then
        die "cannot write to $p (for $d): run it as root, or without --system to install for yourself"
      fi
      die "cannot write to $p (for $d)"
    fi
  done
}

uninstall() {
  [ -f "$record" ] || die "nothing to remove: no record of an installation at $record"
  old_record=$(record_lines)
  files=$(item_files)
  check_writable "$record_dir"
  paths=$(printf '%s\n' "$old_record" | sed -n 's/^file \(\/.*\)/\1/p; s/^file [0-9a-f]* \(\/.*\)/\1/p')
  while IFS= read -r p; do
    [ -n "$p" ] || continue
    if [ -e "$p" ] || [ -L "$p" ]; then check_writable "$(dirname "$p")"; fi
  done <<EOF
$paths
EOF
  left="" failed=""
  while IFS= read -r p; do
    [ -n "$p" ] || continue
    backup=""
    if has_backup "$p" && { [ -e "$p.tovik-backup" ] || [ -L "$p.tovik-backup" ]; }; then backup=$p.tovik-backup; fi
    if owner=$(package_of "$p"); then
      left="$left
  $p (it belongs to the Debian package $owner)"
      continue
    elif [ ! -e "$p" ] && [ ! -L "$p" ]; then
      echo "already gone: $p"
    elif is_ours "$p"; then
      if rm -f "$p"; then echo "removed $p"; else failed="$failed $p"; continue; fi
    else
      left="$left
  $p (changed since it was installed${backup:+; the file it replaced is $backup})"
      continue
    fi
    if [ -n "$backup" ]; then
      if mv "$backup" "$p"; then echo "put back $p (the file it had replaced)"; else failed="$failed $backup"; fi
    fi
  done <<EOF
$paths
EOF
  [ -z "$failed" ] || die "could not remove or put back:$failed; the record $record is kept"
  rm -f "$record" "$record.dirs"
  # The folders this script created, deepest first, when they are empty.
  printf '%s\n' "$old_record" | sed -n 's/^dir //p' | sort -r -u | while IFS= read -r d; do
    [ -n "$d" ] && rmdir "$d" 2>/dev/null && echo "removed $d/" || true
  done
  if [ -n "$left" ]; then
    echo "Tovik is uninstalled, but these files were left as they are:$left"
  else
    echo "Tovik is uninstalled."
  fi
}

# Everything of a failed installation goes: the temporary files and the folders made for it.
staged="" made=""
discard() {
  printf '%s\n' "$staged" | while IFS= read -r t; do [ -z "$t" ] || rm -f "$t"; done
  printf '%s\n' "$made" | while IFS= read -r d; do [ -z "$d" ] || rmdir "$d" 2>/dev/null || true; done
  staged="" made=""
}
fail() {
  discard
  die "$*; nothing was installed or changed"
}

install_files() {
  files=$(item_files)
  old_record=$(record_lines)
  targets=""
  while IFS= read -r line; do
    src=${line%% -> *} dst=${line#* -> }
    [ -f "$here/$src" ] || die "$here/$src is missing: unpack the whole archive"
    check_folder "$(dirname "$dst")"
    check_writable "$(dirname "$dst")"
    targets="$targets$dst
"
  done <<EOF
$files
EOF
  check_folder "$record_dir"
  check_writable "$record_dir"

  # What is at each target: a package's file stops everything; one this script did not put
  # there (or that changed since) is replaced only with --force, and kept as a backup.
  foreign="" packaged=""
  while IFS= read -r dst; do
    [ -n "$dst" ] || continue
    if owner=$(package_of "$dst"); then
      packaged="$packaged
  $dst (of the package $owner)"
    elif [ -d "$dst" ] && [ ! -L "$dst" ]; then
      die "$dst is a folder: move it away, then run install.sh again"
    elif { [ -e "$dst" ] || [ -L "$dst" ]; } && ! is_ours "$dst"; then
      if [ -e "$dst.tovik-backup" ] || [ -L "$dst.tovik-backup" ]; then
        die "$dst is not the file install.sh installed, and $dst.tovik-backup exists too: move one of them away"
      fi
      foreign="$foreign$dst
"
    fi
  done <<EOF
$targets
EOF
  if [ -n "$packaged" ]; then
    die "these files belong to a Debian package, which installs and removes them itself:$packaged
Nothing was changed. Remove the package (apt purge) first to install Tovik from this folder."
  fi
  if [ -n "$foreign" ] && [ "$force" = no ]; then
    die "these files were not installed by install.sh (or changed since):
$(printf '%s' "$foreign" | sed 's/^/  /')
Nothing was changed. To replace them, run it again with --force: each is kept as
NAME.tovik-backup, and --uninstall puts it back."
  fi
  if [ -f "$record" ]; then
    echo "install.sh: replacing the earlier installation recorded in $record"
  fi

  # From here on a failure leaves nothing behind, and the record as it was.
  trap 'discard' EXIT
  trap 'exit 130' INT TERM HUP
  new_record=""
  folders=$( { printf '%s' "$targets" | while IFS= read -r t; do dirname "$t"; done
               echo "$record_dir"; } | sort -u)
  while IFS= read -r d; do
    missing=""
    p=$d
    while [ ! -d "$p" ]; do missing="$p
$missing"; p=$(dirname "$p"); done
    # Made one level at a time, each readable by every user whatever the umask.
    while IFS= read -r m; do
      [ -n "$m" ] || continue
      mkdir -m 755 "$m" || fail "cannot make the folder $m"
      made="$m
$made"
      new_record="${new_record}dir $m
"
    done <<MISSING
$missing
MISSING
  done <<EOF
$folders
EOF
  while IFS= read -r line; do
    src=${line%% -> *} dst=${line#* -> }
    tmp=$(dirname "$dst")/.$(basename "$dst").tovik-new
    mode=644
    [ -x "$here/$src" ] && mode=755
    staged="$staged$tmp
"
    rm -f "$tmp" && cp "$here/$src" "$tmp" && chmod "$mode" "$tmp" || fail "cannot write $tmp"
    sum=$(checksum "$here/$src") && [ "$(checksum "$tmp")" = "$sum" ] || fail "$tmp is incomplete after copying"
    new_record="${new_record}file $sum $dst
"
    if printf '%s' "$foreign" | grep -qxF "$dst" || { has_backup "$dst" && [ -e "$dst.tovik-backup" ]; }; then
      new_record="${new_record}backup $dst
"
    fi
  done <<EOF
$files
EOF
  # What an earlier run recorded stays recorded: its folders, and files no longer installed.
  carried=$(printf '%s\n' "$old_record" | while IFS= read -r l; do
    case $l in
      "dir "*) echo "$l" ;;
      "file "*|"backup "*) p=${l#* }; case $l in "file "[0-9a-f]*) p=${p#* } ;; esac
                           printf '%s' "$targets" | grep -qxF "$p" || echo "$l" ;;
    esac
  done)
  rec_tmp=$record.tovik-new
  staged="$staged$rec_tmp
"
  text=$(printf '%s\n%s\n' "$carried" "$new_record" | sed '/^$/d' | awk '!seen[$0]++')
  { rm -f "$rec_tmp" && printf '%s\n' "$text" >"$rec_tmp" && chmod 644 "$rec_tmp"; } 2>/dev/null ||
    fail "cannot write the record $rec_tmp"
  [ "$(cat "$rec_tmp")" = "$text" ] || fail "cannot write the record $rec_tmp"

  # Only renames from here, in folders checked to be writable: the files first, then the
  # record. Should one fail all the same, the record keeps the earlier state, so --uninstall
  # leaves the new files (they do not match it) rather than removing anything else.
  while IFS= read -r line; do
    dst=${line#* -> }
    tmp=$(dirname "$dst")/.$(basename "$dst").tovik-new
    if printf '%s' "$foreign" | grep -qxF "$dst"; then
      mv "$dst" "$dst.tovik-backup" || die "cannot keep $dst as $dst.tovik-backup; the installation is incomplete"
      echo "kept the earlier $dst as $dst.tovik-backup"
    fi
    mv -f "$tmp" "$dst" || die "cannot move $tmp to $dst; the installation is incomplete"
    echo "installed $dst"
  done <<EOF
$files
EOF
  mv -f "$rec_tmp" "$record" || die "cannot write the record $record"
  rm -f "$record.dirs"
  trap - EXIT INT TERM HUP
  echo "Tovik is installed. Hosts find $clap_dir/Tovik.clap, $vst3_dir/Tovik.vst3 and $lv2_dir/Tovik.lv2 after a rescan of their plug-ins."
  case ":${PATH:-}:" in
    *":$bin_dir:"*) ;;
    *) echo "Note: $bin_dir is not in your PATH; run $bin_dir/tovik, or add it to PATH." ;;
  esac
}

if [ "$action" = uninstall ]; then uninstall; else install_files; fi
