#!/usr/bin/env bash
# wine_tool_test.sh prefix|info|render|state|damaged
# The Windows tovik.exe and Tovik.clap under Wine, checked against the Linux build of the same
# tree. Set by CTest: TOVIK_WINE (the wine64 loader), WINEPREFIX (a prefix in the build folder),
# TOVIK_WIN_TOOL, TOVIK_LINUX_TOOL (each beside its Tovik.clap), TOVIK_WORK (a scratch folder),
# TOVIK_PYTHON and TOVIK_COMPARE (wav_compare.py). Both builds must give the same files, byte
# for byte: wav_compare.py says where the samples differ if they do not.
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
mode=$1
work=$TOVIK_WORK/$mode
rm -rf "$work"
mkdir -p "$work"
cd "$work"

win() { "$TOVIK_WINE" "$TOVIK_WIN_TOOL" "$@"; }
# The prefix's server ends with this test: one left running holds its desktop without a display,
# and the editor tests after this one, which share the prefix, could not open a window on it.
trap '"$(dirname "$TOVIK_WINE")/wineserver" -w' EXIT
lin() { "$TOVIK_LINUX_TOOL" "$@"; }

# Settings rendered by both builds: the defaults, each shaping path and the extremes.
settings=(
  ""
  "--set drive=12 --set warmth=60 --set bite=40 --set color=30 --set bass-protect=50 --set quality=High"
  "--set drive=12 --set warmth=60 --set bite=40 --set quality=Standard"
  "--set drive=24 --set warmth=100 --set bite=100 --set color=100 --set auto=on"
  "--set quality=High --at 24000:drive=18 --at 48000:warmth=0 --block 300"
)

case $mode in
  prefix)
    # A fresh prefix for this run: nothing of an earlier run's registry or files carries over.
    rm -rf "$WINEPREFIX"
    "$TOVIK_WINE" wineboot.exe -i
    "$(dirname "$TOVIK_WINE")/wineserver" -w
    test -d "$WINEPREFIX/drive_c/windows"
    ;;
  info)
    win info >win.txt
    lin info >linux.txt
    # Same plug-in, same parameters; only the editor's window API and the file path may differ
    # (and Windows ends its lines with CR LF).
    filter() { tr -d '\r' <"$1" | grep -Ev 'x11|win32|\.clap'; }
    diff <(filter linux.txt) <(filter win.txt)
    grep -q "Tovik" win.txt
    ;;
  render)
    lin demo demo >/dev/null  # the demo signal as input: stereo 48 kHz float
    # Both builds synthesise the same demo signal, bit for bit.
    win demo win-demo >/dev/null
    cmp demo/input.wav win-demo/input.wav
    i=0
    for s in "${settings[@]}"; do
      # shellcheck disable=SC2086 # the settings are words
      lin render demo/input.wav "linux-$i.wav" --format f64 $s
      # shellcheck disable=SC2086
      win render demo/input.wav "win-$i.wav" --format f64 $s
      "$TOVIK_PYTHON" "$TOVIK_COMPARE" "linux-$i.wav" "win-$i.wav" 0 "setting $i [${s:-defaults}]"
      cmp "linux-$i.wav" "win-$i.wav"
      i=$((i + 1))
    done
    ;;
  state)
    lin demo demo >/dev/null
    s="--set drive=9 --set warmth=70 --set color=-40 --set quality=High --set auto=on"
    # shellcheck disable=SC2086
    win render demo/input.wav win-set.wav --format f64 $s --save-state win.state
    # shellcheck disable=SC2086
    lin render demo/input.wav linux-set.wav --format f64 $s --save-state linux.state
    cmp win.state linux.state  # one state format on both systems
    # A state saved under Windows restores the same sound, there and on Linux. The Windows
    # render replaces its earlier output file (Windows' rename does not replace by itself).
    cp win-set.wav win-first.wav
    win render demo/input.wav win-set.wav --format f64 --state linux.state
    lin render demo/input.wav linux-restored.wav --format f64 --state win.state
    "$TOVIK_PYTHON" "$TOVIK_COMPARE" win-first.wav win-set.wav 0 "Windows: saved, then restored over the file"
    "$TOVIK_PYTHON" "$TOVIK_COMPARE" linux-set.wav linux-restored.wav 0 "Linux: restored from the Windows state"
    "$TOVIK_PYTHON" "$TOVIK_COMPARE" linux-set.wav win-set.wav 0 "Windows against Linux"
    cmp linux-set.wav win-set.wav
    ;;
  damaged)
    # A Tovik.clap cut short (a half-finished copy) is refused before Windows' loader maps it.
    clap=$(dirname "$TOVIK_WIN_TOOL")/Tovik.clap
    size=$(stat -c %s "$clap")
    for cut in 1000 4096 $((size / 2)) $((size - 1)); do
      head -c "$cut" "$clap" >cut.clap
      status=0
      win --version --plugin cut.clap >out.txt 2>err.txt || status=$?
      if [ "$status" -ne 2 ] || ! grep -q "the file is damaged or incomplete" err.txt; then
        echo "FAILED: Tovik.clap cut at $cut bytes: exit $status, $(cat err.txt)" >&2
        exit 1
      fi
    done
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
