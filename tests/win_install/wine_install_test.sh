#!/usr/bin/env bash
# The Windows installer in a fresh Wine prefix: a silent install puts Tovik.clap into
# %COMMONPROGRAMFILES%\CLAP, the bundle Tovik.vst3 into %COMMONPROGRAMFILES%\VST3 and the rest of
# the zip's files with the uninstaller into %PROGRAMFILES%\Tovik (byte for byte the zip's),
# registers the uninstaller with the version; the installed tovik.exe, started from another
# folder, finds the installed plug-in and renders exactly what the build tree's tool renders, and
# our VST3 test host renders the same bits through the installed bundle; the silent uninstaller
# leaves the prefix's files and the registry as they were before, and never touches another
# plug-in in the CLAP or VST3 folder.
# Set by CTest: TOVIK_WINE, TOVIK_BASE_PREFIX (the build's fresh prefix), WINEPREFIX (this test's
# copy of it), TOVIK_WIN_TOOL (the build tree's tovik.exe beside its Tovik.clap), TOVIK_VST3_HOST
# (vst3_render.exe), TOVIK_PACKAGES (the folder scripts/package-windows.sh wrote), TOVIK_VERSION,
# TOVIK_WORK, TOVIK_PYTHON, TOVIK_COMPARE (wav_compare.py).
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
fail() { echo "FAILED: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

name=Tovik-$TOVIK_VERSION-windows-x64
setup=$TOVIK_PACKAGES/$name-setup.exe
zip=$TOVIK_PACKAGES/$name.zip
[ -f "$setup" ] && [ -f "$zip" ] || fail "no $setup or $zip: run scripts/package-windows.sh $TOVIK_PACKAGES"
wineserver=$(dirname "$TOVIK_WINE")/wineserver
wine() { "$TOVIK_WINE" "$@"; }

rm -rf "$TOVIK_WORK"
mkdir -p "$TOVIK_WORK"
cd "$TOVIK_WORK"
unzip -q "$zip" -d zip
files=zip/$name

# A copy of the build's fresh prefix (a new one would cost half a minute).
WINEPREFIX=$TOVIK_BASE_PREFIX "$wineserver" -w
rm -rf "$WINEPREFIX"
cp -a "$TOVIK_BASE_PREFIX" "$WINEPREFIX"
drive=$WINEPREFIX/drive_c
clap_dir="$drive/Program Files/Common Files/CLAP"
vst3_dir="$drive/Program Files/Common Files/VST3"
vst3_lib=Tovik.vst3/Contents/x86_64-win/Tovik.vst3
tool_dir="$drive/Program Files/Tovik"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovik'

# What the prefix holds, for the comparison after the uninstall: files (but the system's
# scratch folders) and the registry's uninstall entries.
prefix_files() { (cd "$drive" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o -print | sort); }
uninstall_entries() { wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' | tr -d '\r' | sort; }
uninstall_entries >entries-before.txt
"$wineserver" -w
prefix_files >before.txt

wine "$setup" /S || fail "the silent install exited $?"
"$wineserver" -w

# Tovik.clap in the CLAP folder, the bundle (its one file) in the VST3 folder, every other file of
# the zip in the tool's folder, nothing more but the uninstaller.
cmp "$files/Tovik.clap" "$clap_dir/Tovik.clap" || fail "Tovik.clap is not the zip's in Common Files\\CLAP"
[ "$(cd "$files" && find Tovik.vst3 -type f)" = $vst3_lib ] || fail "the zip's Tovik.vst3 does not hold $vst3_lib alone"
[ "$(cd "$vst3_dir" && find . -type f)" = ./$vst3_lib ] || fail "Common Files\\VST3 does not hold $vst3_lib alone"
cmp "$files/$vst3_lib" "$vst3_dir/$vst3_lib" || fail "Tovik.vst3 is not the zip's in Common Files\\VST3"
(cd "$files" && find . -type f ! -name Tovik.clap ! -path './Tovik.vst3/*' | sort) >expected.txt
echo ./Uninstall.exe >>expected.txt
sort -o expected.txt expected.txt
(cd "$tool_dir" && find . -type f | sort) >installed.txt
diff expected.txt installed.txt || fail "the tool's folder does not hold the zip's files and the uninstaller"
while read -r f; do
  [ "$f" = ./Uninstall.exe ] || cmp "$files/$f" "$tool_dir/$f" || fail "$f differs from the zip's"
done <installed.txt
ok "silent install: Tovik.clap in Common Files\\CLAP, Tovik.vst3 in Common Files\\VST3, $(($(wc -l <installed.txt) - 1)) files and the uninstaller in Program Files\\Tovik"

wine reg query "$key" >registry.txt || fail "no uninstall entry $key"
tr -d '\r' <registry.txt | grep -q "DisplayVersion.*REG_SZ.*$TOVIK_VERSION\$" || fail "the uninstall entry's version is not $TOVIK_VERSION"
tr -d '\r' <registry.txt | grep -q 'UninstallString.*REG_SZ.*Tovik\\Uninstall.exe' || fail "the uninstall entry names no Uninstall.exe"
ok "uninstaller registered in Apps & features, version $TOVIK_VERSION"

# From another folder: the tool finds the plug-in in the CLAP folder.
mkdir -p elsewhere
(cd elsewhere && wine "C:\\Program Files\\Tovik\\tovik.exe" info) >info.txt || fail "the installed tovik.exe info exited $?"
tr -d '\r' <info.txt | grep -qi 'Common Files\\CLAP\\Tovik.clap' || { cat info.txt; fail "tovik.exe info did not load the installed plug-in"; }
ok "tovik.exe info, run from another folder, loads C:\\Program Files\\Common Files\\CLAP\\Tovik.clap"

"$TOVIK_WINE" "$TOVIK_WIN_TOOL" demo demo >/dev/null
s="--set drive=12 --set warmth=60 --set bite=40 --set quality=High"
# shellcheck disable=SC2086 # the settings are words
(cd elsewhere && wine "C:\\Program Files\\Tovik\\tovik.exe" render ../demo/input.wav installed.wav --format f64 $s)
# shellcheck disable=SC2086
"$TOVIK_WINE" "$TOVIK_WIN_TOOL" render demo/input.wav build-tree.wav --format f64 $s
"$TOVIK_PYTHON" "$TOVIK_COMPARE" build-tree.wav elsewhere/installed.wav 0 "installed against the build tree"
# The installed bundle in our VST3 host: the same engine as the installed Tovik.clap, the same bits.
# shellcheck disable=SC2086
(cd elsewhere && wine "$TOVIK_VST3_HOST" "C:\\Program Files\\Common Files\\VST3\\Tovik.vst3" ../demo/input.wav vst3.wav $s) ||
  fail "the VST3 host could not render through the installed Tovik.vst3"
"$TOVIK_PYTHON" "$TOVIK_COMPARE" elsewhere/installed.wav elsewhere/vst3.wav 0 "installed Tovik.vst3 against the installed tovik.exe"

wine "C:\\Program Files\\Tovik\\Uninstall.exe" /S || fail "the silent uninstall exited $?"
"$wineserver" -w  # the uninstaller runs on from a copy of itself
prefix_files >after.txt
diff before.txt after.txt || fail "the uninstaller left the prefix's files changed"
uninstall_entries >entries-after.txt
diff entries-before.txt entries-after.txt || fail "the uninstaller left the uninstall entries changed"
ok "the silent uninstall removed every file and the uninstall entry"

# Other plug-ins in the CLAP and VST3 folders: the uninstaller leaves them and their folders alone.
other_vst3=$vst3_dir/Other.vst3/Contents/x86_64-win/Other.vst3
mkdir -p "$clap_dir" "$(dirname "$other_vst3")"
echo "another plug-in" >"$clap_dir/Other.clap"
echo "another plug-in" >"$other_vst3"
wine "$setup" /S || fail "the second silent install exited $?"
"$wineserver" -w
[ -f "$clap_dir/Tovik.clap" ] && [ -f "$vst3_dir/$vst3_lib" ] ||
  fail "the second install did not put Tovik.clap and Tovik.vst3 beside other plug-ins"
wine "C:\\Program Files\\Tovik\\Uninstall.exe" /S || fail "the second silent uninstall exited $?"
"$wineserver" -w
[ ! -e "$clap_dir/Tovik.clap" ] && [ ! -e "$vst3_dir/Tovik.vst3" ] && [ ! -e "$tool_dir" ] ||
  fail "the second uninstall left Tovik's files"
[ "$(cat "$clap_dir/Other.clap" 2>/dev/null)" = "another plug-in" ] &&
  [ "$(cat "$other_vst3" 2>/dev/null)" = "another plug-in" ] || fail "the uninstaller removed another plug-in"
ok "other plug-ins in the CLAP and VST3 folders stay through Tovik's install and uninstall"
echo passed
