#!/usr/bin/env python3
"""The release binaries stay self-contained: what they need from the system, the newest glibc
symbol version they ask for, and what the plug-in modules export.

- NEEDED: Tovik.clap, the Tovik.so of Tovik.vst3 and of Tovik.lv2, and tovik may name only the
  libraries below. A new entry means a library a musician's system may not have (or another
  copy of one a host has loaded) and fails here.
- GLIBC: the highest GLIBC_x.y any of them asks for must not rise above GLIBC_FLOOR, the floor
  the README states.
- Exports: each plug-in module defines exactly its format's entry points in its dynamic symbol
  table: Tovik.clap clap_entry and clap_factory, Tovik.vst3's Tovik.so GetPluginFactory,
  ModuleEntry and ModuleExit, Tovik.lv2's Tovik.so lv2_descriptor and lv2ui_descriptor.

usage: binary_check.py --plugin Tovik.clap --vst3 Tovik.vst3/Contents/x86_64-linux/Tovik.so
                       --lv2 Tovik.lv2/Tovik.so --tool tovik
"""
import argparse
import re
import subprocess
import sys

# ld-linux-x86-64.so.2 is glibc's own loader, there wherever libc is: the static libgcc's unwinder
# asks it for _dl_find_object.
GLIBC = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"}
ALLOWED_NEEDED = {
    "Tovik.clap": GLIBC | {"libX11.so.6"},
    "Tovik.vst3": GLIBC | {"libX11.so.6"},
    "Tovik.lv2": GLIBC | {"libX11.so.6"},
    "tovik": GLIBC | {"libX11.so.6"},
}
GLIBC_FLOOR = (2, 35)
EXPORTS = {"Tovik.clap": {"clap_entry", "clap_factory"},
           "Tovik.vst3": {"GetPluginFactory", "ModuleEntry", "ModuleExit"},
           "Tovik.lv2": {"lv2_descriptor", "lv2ui_descriptor"}}


def readelf(args):
    return subprocess.run(["readelf", "--wide", *args], capture_output=True, text=True, check=True).stdout


def needed(path):
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf(["--dynamic", path])))


def glibc_versions(path):
    found = re.findall(r"@GLIBC_(\d+(?:\.\d+)+)", readelf(["--dyn-syms", path]))
    found += re.findall(r"Name: GLIBC_(\d+(?:\.\d+)+)", readelf(["--version-info", path]))
    return {tuple(int(x) for x in v.split(".")) for v in found}


def defined_exports(path):
    names = set()
    for line in readelf(["--dyn-syms", path]).splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[0].endswith(":") and fields[6] != "UND" and fields[4] in ("GLOBAL", "WEAK"):
            names.add(fields[7].split("@")[0])
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--vst3", required=True)
    parser.add_argument("--lv2", required=True)
    parser.add_argument("--tool", required=True)
    args = parser.parse_args()
    failures = []
    newest = (0,)
    binaries = {"Tovik.clap": args.plugin, "Tovik.vst3": args.vst3, "Tovik.lv2": args.lv2, "tovik": args.tool}
    for name, path in binaries.items():
        got = needed(path)
        extra = got - ALLOWED_NEEDED[name]
        print(f"{name}: NEEDED {', '.join(sorted(got))}")
        if extra:
            failures.append(f"{name} needs {', '.join(sorted(extra))}, which it must not")
        versions = glibc_versions(path)
        top = max(versions) if versions else (0,)
        print(f"{name}: newest GLIBC_{'.'.join(map(str, top))}")
        newest = max(newest, top)
    if newest > GLIBC_FLOOR:
        failures.append(f"the binaries ask for GLIBC_{'.'.join(map(str, newest))}, above the stated floor "
                        f"GLIBC_{'.'.join(map(str, GLIBC_FLOOR))}")
    for name, wanted in EXPORTS.items():
        exports = defined_exports(binaries[name])
        print(f"{name}: exports {', '.join(sorted(exports))}")
        if exports != wanted:
            failures.append(f"{name} exports {sorted(exports)}, not exactly {sorted(wanted)}")
    for f in failures:
        print(f"FAILED: {f}", file=sys.stderr)
    if not failures:
        print("binaries: passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
