#!/usr/bin/env bash
# engine_math_symbols.sh NM ENGINE_ARCHIVE [ARCHIVE...]
# The engine's objects call none of the C library's math functions that could round
# differently from one library (or CPU variant) to another: its output depends only on
# dsp/math. Other archives may, where the result never reaches the audio; each such use is
# listed here with its reason, so a new one is a decision, not an accident.
set -euo pipefail
nm=$1
engine=$2
shift 2

math='^(__imp_)?_*(tanh|hypot|pow|exp|exp2|expm1|exp10|pow10|sin|cos|sincos|tan|atan|atan2|log|log2|log10|log1p)[fl]?(_finite)?(@.*)?$'

# archive name -> the reason its math stays out of the audio
declare -A allowed=(
  [libtovik_analysis.a]="the spectrum display's FFT twiddles, magnitudes and dB (analysis/)"
  [libtovik_ui.a]="knob arcs, meter and spectrum scales in dB (ui/)"
  [libtovik_gui.a]="PNG gamma in the image loader (framework/gui/)"
  [libtovik_cli.a]="the tool's demo signal, measurements and reports (host/cli/)"
)

uses() {  # archive -> "object: symbol" lines of the math functions it calls
  "$nm" -A -u "$1" 2>/dev/null | awk '{print $1, $NF}' | while read -r where sym; do
    if [[ $sym =~ $math ]]; then echo "${where%:} $sym"; fi
  done
}

status=0
for file in "$engine" "$@"; do
  if [ ! -e "$file" ]; then
    echo "FAILED: $file is not built (build the whole tree first)" >&2
    exit 1
  fi
done
found=$(uses "$engine")
if [ -n "$found" ]; then
  echo "FAILED: the engine calls the C library's math:" >&2
  echo "$found" >&2
  status=1
fi
for archive in "$@"; do
  found=$(uses "$archive")
  [ -z "$found" ] && continue
  name=$(basename "$archive")
  if [ -z "${allowed[$name]:-}" ]; then
    echo "FAILED: $name calls the C library's math and is not among the allowed places:" >&2
    echo "$found" >&2
    status=1
  else
    echo "$name: ${allowed[$name]}"
  fi
done
exit $status
