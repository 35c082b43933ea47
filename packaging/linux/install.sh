#!/bin/sh
# Installs Tovik from this folder: the plug-in where CLAP hosts look for it, the tovik command
# and its manual page.
#
#   ./install.sh              for you alone: ~/.clap, ~/.local/bin, ~/.local/share/man
#   ./install.sh --system     for every user (as root): /usr/lib/clap, /usr/local/bin,
#                             /usr/local/share/man
#   ./install.sh --uninstall [--system]
#                             removes exactly what an earlier run installed
#
# The files installed (and the folders created) are listed in a record beside the manual page;
# --uninstall removes those and nothing else.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
scope=user
action=install
for arg in "$@"; do
  case $arg in
    --system) scope=system ;;
    --uninstall) action=uninstall ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install.sh: unknown option '$arg' (--system, --uninstall, --help)" >&2; exit 2 ;;
  esac
done

if [ "$scope" = system ]; then
  clap_dir=/usr/lib/clap
  bin_dir=/usr/local/bin
  man_dir=/usr/local/share/man/man1
  record_dir=/usr/local/share/tovik
else
  if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ]; then
    echo "install.sh: HOME is not set to a folder" >&2
    exit 1
  fi
  clap_dir=$HOME/.clap
  bin_dir=$HOME/.local/bin
  man_dir=$HOME/.local/share/man/man1
  record_dir=$HOME/.local/share/tovik
fi
record=$record_dir/installed-files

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
        echo "install.sh: cannot write to $p (for $d): run it as root, or without --system to install for yourself" >&2
      else
        echo "install.sh: cannot write to $p (for $d)" >&2
      fi
      exit 1
    fi
  done
}

uninstall() {
  if [ ! -f "$record" ]; then
    echo "install.sh: nothing to remove: no record of an installation at $record" >&2
    exit 1
  fi
  check_writable "$record_dir"
  while IFS= read -r line; do
    p=${line#* }
    case $line in
      "file "*) [ -e "$p" ] || [ -L "$p" ] || continue; check_writable "$(dirname "$p")" ;;
    esac
  done <"$record"
  # Files first, then the folders this script created, deepest first, when they are empty.
  dirs=$(sed -n 's/^dir //p' "$record.dirs" 2>/dev/null | sort -r)
  while IFS= read -r line; do
    case $line in "file "*) rm -f "${line#file }" && echo "removed ${line#file }" ;; esac
  done <"$record"
  rm -f "$record" "$record.dirs"
  printf '%s\n' "$dirs" | while IFS= read -r d; do
    [ -n "$d" ] && rmdir "$d" 2>/dev/null && echo "removed $d/" || true
  done
  echo "Tovik is uninstalled."
}

install_files() {
  for f in Tovik.clap tovik tovik.1; do
    [ -f "$here/$f" ] || { echo "install.sh: $here/$f is missing: unpack the whole archive" >&2; exit 1; }
  done
  check_writable "$clap_dir" "$bin_dir" "$man_dir" "$record_dir"
  if [ -f "$record" ]; then
    echo "install.sh: replacing the earlier installation recorded in $record"
  fi
  created=""
  for d in "$clap_dir" "$bin_dir" "$man_dir" "$record_dir"; do
    # Every folder that is missing on the way is ours to remove later.
    missing=""
    p=$d
    while [ ! -d "$p" ]; do missing="$p
$missing"; p=$(dirname "$p"); done
    mkdir -p "$d"
    created="$created$missing"
  done
  {
    [ -f "$record.dirs" ] && cat "$record.dirs"
    printf '%s' "$created" | sed '/^$/d; s/^/dir /'
  } | sort -u >"$record.dirs.new"
  mv "$record.dirs.new" "$record.dirs"
  put() {  # put <file> <folder> <mode>
    tmp=$2/.$1.tovik-new
    cp "$here/$1" "$tmp" && chmod "$3" "$tmp" && mv -f "$tmp" "$2/$1"
    echo "installed $2/$1"
  }
  put Tovik.clap "$clap_dir" 644
  put tovik "$bin_dir" 755
  put tovik.1 "$man_dir" 644
  printf 'file %s\n' "$clap_dir/Tovik.clap" "$bin_dir/tovik" "$man_dir/tovik.1" >"$record"
  echo "Tovik is installed. Hosts find $clap_dir/Tovik.clap after a rescan of their plug-ins."
  case ":${PATH:-}:" in
    *":$bin_dir:"*) ;;
    *) echo "Note: $bin_dir is not in your PATH; run $bin_dir/tovik, or add it to PATH." ;;
  esac
}

if [ "$action" = uninstall ]; then uninstall; else install_files; fi
