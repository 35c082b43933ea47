#!/usr/bin/env bash
# render_against_tool.sh render|state
# Tovik.vst3 in our VST3 test host (vst3_render) against the tovik tool rendering through
# Tovik.clap on the same system: the same engine and the same C library, so the samples and the
# state must be the same bits. Under Wine for the Windows build (TOVIK_WINE set, with
# WINEPREFIX). Set by CTest: TOVIK_TOOL, TOVIK_VST3_HOST, TOVIK_VST3_BUNDLE, TOVIK_WORK,
# TOVIK_PYTHON and TOVIK_COMPARE (tests/win/wav_compare.py).
set -euo pipefail
run=()
bundle=$TOVIK_VST3_BUNDLE
if [ -n "${TOVIK_WINE:-}" ]; then
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
  run=("$TOVIK_WINE")
  bundle=Z:$TOVIK_VST3_BUNDLE
fi
mode=$1
work=$TOVIK_WORK/$mode
rm -rf "$work"
mkdir -p "$work"
cd "$work"

tool() { "${run[@]}" "$TOVIK_TOOL" "$@"; }
vst3() { "${run[@]}" "$TOVIK_VST3_HOST" "$bundle" "$@"; }

"${run[@]}" "$TOVIK_VST3_HOST" --demo clip.wav 72000  # the demo signal's first 1.5 s: stereo 48 kHz

case $mode in
  render)
    # The settings of the Linux tests: each shaping path, the extremes, changes at and inside blocks.
    settings=(
      ""
      "--set drive=12 --set warmth=60 --set bite=40 --set color=30 --set bass-protect=50 --set quality=High"
      "--set drive=24 --set warmth=100 --set bite=100 --set color=100 --set auto=on"
      "--set quality=High --at 24000:drive=18 --at 48000:warmth=0 --block 300"
      "--set warmth=50 --at 24100:drive=18 --at 24100:mix=40 --at 48007:active=off --at 60001:active=on"
    )
    i=0
    for s in "${settings[@]}"; do
      # shellcheck disable=SC2086 # the settings are words
      tool render clip.wav "tool-$i.wav" --format f64 $s
      # shellcheck disable=SC2086
      vst3 clip.wav "vst3-$i.wav" $s
      "$TOVIK_PYTHON" "$TOVIK_COMPARE" "tool-$i.wav" "vst3-$i.wav" 0 "setting $i [${s:-defaults}]"
      i=$((i + 1))
    done
    vst3 clip.wav in-place.wav --set drive=9 --at 30011:quality=High --block 256 --in-place
    tool render clip.wav tool-in-place.wav --format f64 --set drive=9 --at 30011:quality=High --block 256
    "$TOVIK_PYTHON" "$TOVIK_COMPARE" tool-in-place.wav in-place.wav 0 "in place"
    ;;
  state)
    s="--set drive=9 --set warmth=70 --set color=-40 --set quality=High --set auto=on"
    # shellcheck disable=SC2086
    tool render clip.wav tool.wav --format f64 $s --save-state tool.state
    # shellcheck disable=SC2086
    vst3 clip.wav vst3.wav $s --save-state vst3.state
    cmp tool.state vst3.state
    test "$(stat -c %s vst3.state)" -eq 80
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
