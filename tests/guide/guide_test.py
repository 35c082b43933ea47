#!/usr/bin/env python3
"""Runs tools/guide_figures.py into a temporary folder and checks that
- every figure it names exists there as a picture of a sensible size;
- every picture docs/guide.md shows is one the script makes, and is committed;
- every committed picture in docs/guide/ is one the script makes (none is stale);
- every number the guide quotes (VALUE<!--n:KEY-->) is the one just measured (the CPU figures,
  which come from a benchmark run, the ones in the committed numbers.json)."""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

NUMBER = re.compile(r"([-+]?[0-9][0-9.,-]*)<!--n:([a-z0-9_]+)-->")
IMAGE = re.compile(r"!\[[^\]]*\]\(guide/([^)]+)\)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tovik", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    guide_dir = os.path.join(args.root, "docs", "guide")
    guide = open(os.path.join(args.root, "docs", "guide.md"), encoding="utf-8").read()
    committed = json.load(open(os.path.join(guide_dir, "numbers.json")))
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        # The committed CPU figures are what the script keeps without a benchmark run.
        with open(os.path.join(tmp, "numbers.json"), "w") as f:
            json.dump(committed, f)
        proc = subprocess.run([sys.executable, os.path.join(args.root, "tools", "guide_figures.py"),
                               "--tovik", args.tovik, "--plugin", args.plugin, "--out", tmp],
                              capture_output=True, text=True, timeout=540)
        if proc.returncode != 0:
            print(proc.stdout, proc.stderr)
            return 1
        made = json.load(open(os.path.join(tmp, "numbers.json")))
        for name in made["figures"]:
            path = os.path.join(tmp, name)
            if not os.path.exists(path):
                errors.append(f"{name}: named but not made")
                continue
            with Image.open(path) as im:
                if im.format != "PNG" or im.width < 50 or im.height < 30:
                    errors.append(f"{name}: {im.format} {im.width} x {im.height}")
                # A picture of one colour shows nothing.
                elif len(im.convert("RGB").getcolors(maxcolors=1 << 20) or range(2)) < 2:
                    errors.append(f"{name}: one colour only")
    shown = set(IMAGE.findall(guide))
    for name in sorted(shown - set(made["figures"])):
        errors.append(f"guide shows {name}, which the script does not make")
    for name in sorted(shown):
        if not os.path.exists(os.path.join(guide_dir, name)):
            errors.append(f"guide shows {name}, which is not committed")
    for name in sorted(f for f in os.listdir(guide_dir) if f.endswith(".png")):
        if name not in made["figures"]:
            errors.append(f"docs/guide/{name} is no longer made by the script")
    quoted = NUMBER.findall(guide)
    if not quoted:
        errors.append("the guide quotes no measured number")
    for text, key in quoted:
        want = made["numbers"].get(key)
        if want is None:
            errors.append(f"guide quotes {key} = {text}, which the script does not measure")
        elif text != str(want):
            errors.append(f"guide says {key} = {text}, measured {want}")
    for e in errors:
        print("FAIL", e)
    print(f"{len(made['figures'])} figures, {len(quoted)} quoted numbers checked")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
