#!/usr/bin/env python3
"""`tovik.exe snapshot` under Wine shows the same editor as Linux.

The Windows tool opens the Windows Tovik.clap's editor in its Win32 host window on a private
Xvfb and writes the window's pixels; the image must match the golden image of a fresh editor
(docs/editor/waiting-for-audio.png) within the gallery's tolerance: a pixel differs when a
channel is off by more than 8 of 255, and at most 0.1 % of the pixels may differ.

usage: wine_snapshot_test.py --wine WINE --tool tovik.exe --plugin Tovik.clap --prefix DIR
                             --golden PNG --out PNG
"""
import argparse
import os
import subprocess
import sys

from PIL import Image, ImageChops

from wine_env import start_xvfb, wine_environment

CHANNEL_TOLERANCE = 8
PIXEL_FRACTION = 0.001
RUN_TIMEOUT = 240  # a fresh Wine prefix is created on first use


def windows_path(path):
    """Wine's Z: drive is the Linux root."""
    return "Z:" + os.path.abspath(path)


def differing_pixels(a, b):
    """Pixels where any channel differs by more than the tolerance."""
    diff = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    over = [band.point(lambda v: 255 if v > CHANNEL_TOLERANCE else 0) for band in diff.split()]
    mask = ImageChops.lighter(ImageChops.lighter(over[0], over[1]), over[2])
    return mask.histogram()[255]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--wine", "--tool", "--plugin", "--prefix", "--golden", "--out"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()

    if os.path.exists(args.out):
        os.remove(args.out)
    server, display = start_xvfb(2200, 1200)
    try:
        env = wine_environment(display, args.prefix)
        run = subprocess.run([args.wine, args.tool, "snapshot", windows_path(args.out), "--plugin",
                              windows_path(args.plugin)], env=env, capture_output=True, text=True,
                             timeout=RUN_TIMEOUT)
    finally:
        server.terminate()
        server.wait()
    if run.returncode != 0 or not os.path.exists(args.out):
        print(f"FAILED: tovik.exe snapshot exited {run.returncode}: {run.stderr.strip()}", file=sys.stderr)
        return 1
    print(run.stdout.strip())

    shot = Image.open(args.out)
    golden = Image.open(args.golden)
    if shot.size != golden.size:
        print(f"FAILED: the snapshot is {shot.size}, the golden image {golden.size}", file=sys.stderr)
        return 1
    total = shot.size[0] * shot.size[1]
    differing = differing_pixels(shot, golden)
    print(f"{differing} of {total} pixels differ by more than {CHANNEL_TOLERANCE} (allowed {PIXEL_FRACTION:.1%})")
    if differing > PIXEL_FRACTION * total:
        print(f"FAILED: {args.out} does not match {args.golden}", file=sys.stderr)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
