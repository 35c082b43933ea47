#!/usr/bin/env python3
"""Tovik's Windows editor on a screen of 120, 144 or 192 DPI, under Wine.

The test's own prefix (a copy of the build's fresh prefix) gets the system DPI in
HKCU\\Control Panel\\Desktop\\LogPixels. Then, for a host that does not call gui set_scale and for
one that calls it with DPI / 96 (editor_probe.exe, per-monitor DPI aware like tovik.exe):

- the editor comes up at 1400 x 700 times DPI / 96, and get_size, the editor's window and the
  host's window agree;
- the grip dragged far to the top left and then far to the bottom right stops at 0.65 and 1.5
  times that, and a double-click brings it back;
- a WM_DPICHANGED for another DPI (sent to the editor's window, or to the host's window for the
  host that gives the scale: Wine has one DPI for all monitors and never sends it) resizes the
  editor to that DPI, and one for the first DPI back again.

Last, `tovik.exe snapshot`, with and without --screen-scale, must match the Linux off-screen
render of a fresh editor at that screen scale (editor_gallery --screen-scale) within the
gallery's tolerance.

usage: wine_dpi_test.py --dpi N --wine WINE --probe editor_probe.exe --tool tovik.exe
                        --plugin Tovik.clap --base-prefix DIR --prefix DIR --gallery editor_gallery
                        --out DIR
"""
import argparse
import math
import os
import shutil
import subprocess
import sys

import numpy

from wine_editor_test import START_TIMEOUT, Probe, XPointer, check, wait_until
from wine_env import start_xvfb, wine_environment
from wine_snapshot_test import CHANNEL_TOLERANCE, PIXEL_FRACTION, RUN_TIMEOUT, differing_pixels, windows_path

from PIL import Image

MIN_SCALE, MAX_SCALE = 0.65, 1.5


def physical(logical, draw, screen):
    """The editor's pixels as the editor counts them: int(int(logical x draw) x screen), the scales
    in single precision, each int() forgiving the float's representation error."""
    def truncate(x):
        return math.floor(x * (1.0 + 1e-6))
    return truncate(truncate(logical * float(numpy.float32(draw))) * float(numpy.float32(screen)))


def editor_size(draw, screen):
    return physical(1400, draw, screen), physical(700, draw, screen)


def make_prefix(args):
    """A copy of the build's fresh prefix with the system DPI set."""
    wineserver = os.path.join(os.path.dirname(args.wine), "wineserver")
    subprocess.run([wineserver, "-w"], env=dict(os.environ, WINEPREFIX=args.base_prefix), check=True)
    shutil.rmtree(args.prefix, ignore_errors=True)
    shutil.copytree(args.base_prefix, args.prefix, symlinks=True)
    env = wine_environment("", args.prefix)
    subprocess.run([args.wine, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                    "REG_DWORD", "/d", str(args.dpi), "/f"], env=env, check=True, capture_output=True,
                   timeout=RUN_TIMEOUT)
    subprocess.run([wineserver, "-w"], env=env, check=True)


def drive_host(args, display, far, screen, set_scale):
    """One host's run: opening size, grip limits, DPI messages. `far` is the screen's far corner."""
    who = "host calling set_scale" if set_scale else "host leaving the scale to the editor"
    probe_args = argparse.Namespace(wine=args.wine, probe=args.probe, plugin=windows_path(args.plugin),
                                    prefix=args.prefix)
    probe = Probe(probe_args, display, ("--set-scale", repr(screen)) if set_scale else ())
    pointer = None
    try:
        ready = probe.read(START_TIMEOUT)
        if ready[0] != "ready":
            raise RuntimeError("unexpected start: " + " ".join(ready))
        ox, oy = int(ready[1]), int(ready[2])
        pointer = XPointer(display)

        def settles_at(what, size):
            got = wait_until(f"{who}: {what}: the editor, get_size and the host's window reach {size}",
                             lambda: (s := probe.sizes()) == (size, size, size) and s)
            check(got == (size, size, size), f"{who}: {what}: {size[0]} x {size[1]} everywhere")

        opening = editor_size(1.0, screen)
        settles_at("opened", opening)

        def grip_drag(draw, to):
            """Presses the grip's corner at draw scale `draw` and drags it to `to` (screen)."""
            k = draw * screen
            pointer.move(ox + int(1396 * k), oy + int(696 * k))
            pointer.button(True)
            probe.sizes()  # the press handled before the drag
            pointer.move(*to, steps=12)
            probe.sizes()
            pointer.button(False)

        grip_drag(1.0, (ox + 5, oy + 5))
        settles_at("grip dragged to the top left", editor_size(MIN_SCALE, screen))
        grip_drag(MIN_SCALE, far)
        settles_at("grip dragged far to the bottom right", editor_size(MAX_SCALE, screen))
        k = MAX_SCALE * screen
        pointer.move(ox + int(1396 * k), oy + int(696 * k))
        pointer.double_click()
        settles_at("grip double-clicked", opening)
        pointer.move(far[0], oy + 10)

        other = 144 if args.dpi == 192 else 192
        for dpi in (other, args.dpi):
            probe.ask(f"dpi {dpi} top" if set_scale else f"dpi {dpi}")
            settles_at(f"WM_DPICHANGED to {dpi} DPI", editor_size(1.0, dpi / 96))
    finally:
        if pointer is not None:
            pointer.close()
        probe.close()


def snapshot(args, display, out, screen_scale=None):
    extra = ["--screen-scale", repr(screen_scale)] if screen_scale else []
    run = subprocess.run([args.wine, args.tool, "snapshot", windows_path(out), "--plugin",
                          windows_path(args.plugin), *extra], env=wine_environment(display, args.prefix),
                         capture_output=True, text=True, timeout=RUN_TIMEOUT)
    if run.returncode != 0 or not os.path.exists(out):
        raise RuntimeError(f"tovik.exe snapshot {' '.join(extra)} exited {run.returncode}: {run.stderr.strip()}")
    print(run.stdout.strip())
    return Image.open(out)


def run(args):
    screen = args.dpi / 96
    os.makedirs(args.out, exist_ok=True)
    subprocess.run([args.gallery, "--screen-scale", repr(screen), args.out, "waiting-for-audio"], check=True,
                   stdout=subprocess.DEVNULL)
    reference = Image.open(os.path.join(args.out, "waiting-for-audio.png"))
    make_prefix(args)

    # Room for the largest editor, and for the pointer to go beyond it.
    largest = editor_size(MAX_SCALE, screen)
    width, height = largest[0] + 200, largest[1] + 200
    server, display = start_xvfb(width, height)
    try:
        for set_scale in (False, True):
            drive_host(args, display, (width - 10, height - 10), screen, set_scale)
        shots = {"without set_scale": snapshot(args, display, os.path.join(args.out, "snapshot.png")),
                 "with set_scale": snapshot(args, display, os.path.join(args.out, "snapshot-set-scale.png"),
                                            screen)}
    finally:
        server.terminate()
        server.wait()

    for name, shot in shots.items():
        check(shot.size == reference.size, f"snapshot {name}: {shot.size[0]} x {shot.size[1]} like the Linux render")
        total = shot.size[0] * shot.size[1]
        differing = differing_pixels(shot, reference)
        check(differing <= PIXEL_FRACTION * total,
              f"snapshot {name}: {differing} of {total} pixels differ from the Linux render by more than "
              f"{CHANNEL_TOLERANCE} (allowed {PIXEL_FRACTION:.1%})")
    print("passed")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dpi", type=int, required=True)
    for name in ("--wine", "--probe", "--tool", "--plugin", "--base-prefix", "--prefix", "--gallery", "--out"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    try:
        return run(args)
    except (AssertionError, RuntimeError, subprocess.CalledProcessError) as e:
        print("FAILED:", e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
