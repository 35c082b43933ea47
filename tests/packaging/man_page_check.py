#!/usr/bin/env python3
"""The manual page tovik.1 covers every command and option that `tovik --help` lists, so a new
option cannot ship undocumented.

usage: man_page_check.py --tool tovik --page tovik.1
"""
import argparse
import re
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--page", required=True)
    args = parser.parse_args()
    usage = subprocess.run([args.tool, "--help"], capture_output=True, text=True, check=True).stdout
    commands = set(re.findall(r"^\s+tovik (--version|[a-z]+)", usage, re.M))
    options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", usage)) | set(re.findall(r"\[(-h)\b", usage))
    page = open(args.page).read().replace("\\-", "-")
    documented = set(re.findall(r"^\.(?:B|BR|BI|TP)\s+(\S+)", page, re.M))
    missing = [c for c in sorted(commands) if c not in documented and f".B tovik {c}" not in page]
    missing += [o for o in sorted(options) if not re.search(r"^\.[BI]\w*\s+" + re.escape(o) + r"\b", page, re.M)]
    print(f"tovik --help names {len(commands)} commands and {len(options)} options")
    if missing:
        print(f"FAILED: {args.page} does not document {', '.join(missing)}", file=sys.stderr)
        return 1
    print("manual page: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
