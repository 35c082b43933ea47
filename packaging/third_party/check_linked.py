#!/usr/bin/env python3
"""Fails when a binary we ship links something the sources tarball does not cover.

Reads the link maps of the shipped binaries (-Wl,-Map) and checks every input that is not our
own object code against libraries.tsv: each must be listed; each library marked "included" must
have its source package in the sources tarball; no GPL code without an exception; an LGPL
library linked statically only with a relink kit.

  check_linked.py --sources TARBALL --ours DIR [--ours DIR ...] --relinkable PKG ... MAP...
Exit status 0: passed; 1: a problem (printed)."""
import argparse
import sys
import tarfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from libraries import classify, licence_problem, read_table  # noqa: E402
from link_inputs import linked_inputs  # noqa: E402


def source_packages(tarball):
    """Source packages in the tarball: its folders sources/<package>/ holding a .dsc or an
    upstream tarball."""
    found = set()
    with tarfile.open(tarball) as t:
        for name in t.getnames():
            parts = name.split("/")
            if len(parts) >= 4 and parts[1] == "sources" and \
                    (parts[3].endswith(".dsc") or ".orig.tar." in parts[3]):
                found.add(parts[2])
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sources", required=True, help="the third-party sources tarball")
    ap.add_argument("--ours", action="append", default=[],
                    help="a folder of our own inputs (build folder, source tree)")
    ap.add_argument("--relinkable", action="append", default=[],
                    help="a source package whose library a relink kit lets the user replace")
    ap.add_argument("maps", nargs="+", help="link maps of the shipped binaries")
    args = ap.parse_args()

    rows = read_table()
    packages = source_packages(args.sources)
    problems = []
    for map_path in args.maps:
        binary = Path(map_path).name.removesuffix(".map")
        used = []
        for path in linked_inputs(Path(map_path).read_text(errors="replace")):
            try:
                row = classify(path, rows, args.ours)
            except KeyError:
                problems.append(f"{binary}: {path} is not in libraries.tsv")
                continue
            if row is None:
                continue
            if row.sources == "included" and row.source not in packages:
                problems.append(f"{binary}: {row.name} ({path}): source package {row.source} "
                                f"is not in {Path(args.sources).name}")
            why = licence_problem(row, set(args.relinkable))
            if why:
                problems.append(f"{binary}: {why}")
            if row.name not in used:
                used.append(row.name)
        print(f"{binary}: {', '.join(used)}")
    for p in problems:
        print(f"FAILED: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
