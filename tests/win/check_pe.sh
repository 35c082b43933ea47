#!/usr/bin/env bash
# check_pe.sh OBJDUMP FILE [EXPORT...]
# Fails unless FILE (a Windows DLL or EXE) imports only DLLs of the system and exports exactly the
# given symbols (none for an executable). Our run-time libraries are linked statically; a
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll import would make the file unusable
# on a machine without mingw.
set -euo pipefail
objdump=$1 file=$2; shift 2

# DLLs every Windows x64 has (msvcrt and the API sets it forwards to included).
system_dll='^(kernel32|user32|gdi32|advapi32|msvcrt|ws2_32|ole32|oleaut32|shell32|comdlg32|msimg32|version|bcrypt|ntdll|api-ms-win-[a-z0-9-]+)\.dll$'

headers=$("$objdump" -p "$file")
status=0
while read -r dll; do
  if ! grep -Eiq "$system_dll" <<<"$dll"; then
    echo "$file imports $dll, which is not a system DLL" >&2
    status=1
  fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")

# The export table's name lines: "[   n] +base[   n] 0000 name" in binutils' layout.
mapfile -t exports < <(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
                       sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)
mapfile -t wanted < <(printf '%s\n' "$@" | sed '/^$/d' | sort)
if [ "${exports[*]-}" != "${wanted[*]-}" ]; then
  echo "$file exports [${exports[*]-}], expected [${wanted[*]-}]" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$file: system DLLs only; exports [${exports[*]-}]"
exit $status
