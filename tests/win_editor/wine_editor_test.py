#!/usr/bin/env python3
"""Tovik's Windows editor under Wine, driven with real pointer events.

A private Xvfb runs Wine; editor_probe.exe (our host, cross-built) opens the Windows Tovik.clap's
editor in its own window and answers questions on a pipe. This side moves the X pointer with
XTest, as a user's mouse would: drag the DRIVE knob, hold DELTA, drag the resize grip, and checks
what the host sees: parameter values, the audio of a held DELTA, get_size and the window size,
and that the editor opens again after gui hide and show at the scale it had.

usage: wine_editor_test.py --wine WINE --probe editor_probe.exe --plugin Tovik.clap --prefix DIR
"""
import argparse
import contextlib
import ctypes
import selectors
import subprocess
import sys
import time

from wine_env import start_xvfb, wine_environment

SCREEN = (2560, 1600)
START_TIMEOUT = 180.0  # a fresh Wine prefix is created on first use
ANSWER_TIMEOUT = 20.0
CONDITION_TIMEOUT = 10.0


class XPointer:
    """The X server's pointer, moved and pressed through XTest."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open X display {display}")
        self.at = (0, 0)

    def move(self, x, y, steps=1):
        """To (x, y) in `steps` motion events along the straight line."""
        x0, y0 = self.at
        for i in range(1, steps + 1):
            self.xtst.XTestFakeMotionEvent(self.display, 0, round(x0 + (x - x0) * i / steps),
                                           round(y0 + (y - y0) * i / steps), 0)
        self.x11.XSync(self.display, 0)
        self.at = (x, y)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)

    def double_click(self):
        for down in (True, False, True, False):
            self.button(down)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Probe:
    """editor_probe.exe under Wine: one command line in, one answer line out."""

    def __init__(self, args, display, extra=()):
        env = wine_environment(display, args.prefix)
        self.proc = subprocess.Popen([args.wine, args.probe, args.plugin, *extra], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, env=env, text=True, bufsize=1)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.proc.stdout, selectors.EVENT_READ)

    def read(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.selector.select(timeout=deadline - time.monotonic()):
                line = self.proc.stdout.readline()
                if not line:
                    raise RuntimeError(f"the probe ended (exit {self.proc.wait()})")
                line = line.strip()
                if line.startswith("error"):
                    raise RuntimeError("probe: " + line)
                return line.split()
        raise RuntimeError(f"no answer from the probe within {timeout} s")

    def ask(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        return self.read(ANSWER_TIMEOUT)

    def param(self, pid):
        return float(self.ask(f"param {pid}")[2])

    def size(self):
        return tuple(int(v) for v in self.ask("size")[1:5])

    def sizes(self):
        """get_size, our window's client area and the editor's window, as three (w, h) pairs."""
        v = [int(x) for x in self.ask("size")[1:7]]
        return (v[0], v[1]), (v[2], v[3]), (v[4], v[5])

    def delta(self):
        return float(self.ask("delta")[1])

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
                self.proc.wait(timeout=20)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()


def wait_until(what, condition, timeout=CONDITION_TIMEOUT):
    """Polls condition() until it holds; fails with `what` after the bound."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(what)


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print("ok:", message)


@contextlib.contextmanager
def editor_session(args, screen, probe_class=Probe):
    """A private Xvfb of `screen` size, the probe started on it and ready, and the X pointer; all
    closed again at the end. Yields (probe, pointer, (x, y, w, h)) with the editor's screen origin
    and size from the probe's "ready" line."""
    server, display = start_xvfb(*screen)
    probe = None
    pointer = None
    try:
        probe = probe_class(args, display)
        ready = probe.read(START_TIMEOUT)
        if ready[0] != "ready":
            raise RuntimeError("unexpected start: " + " ".join(ready))
        pointer = XPointer(display)
        yield probe, pointer, tuple(int(v) for v in ready[1:5])
    finally:
        if pointer is not None:
            pointer.close()
        if probe is not None:
            probe.close()
        server.terminate()
        server.wait()


def run(args):
    with editor_session(args, SCREEN) as (probe, pointer, (ox, oy, width, height)):
        check((width, height) == (1400, 700), f"the editor opens at 1400 x 700 (got {width} x {height})")

        def at(x, y):  # editor units at draw scale 1 to screen pixels
            return ox + x, oy + y

        # DRIVE knob (centre 700, 405): dragged upwards, the value rises.
        drive0 = probe.param(0)
        pointer.move(*at(700, 405))
        pointer.button(True)
        probe.size()  # the press handled before the drag
        pointer.move(*at(700, 325), steps=8)
        probe.size()
        pointer.button(False)
        drive = wait_until("the DRIVE knob's drag reaches the host", lambda: probe.param(0) > drive0 and probe.param(0))
        check(drive > drive0, f"dragging DRIVE up raised it from {drive0:g} to {drive:g}")

        # DELTA (610..790 x 628..662): held, the output is the difference from the aligned input.
        normal = probe.delta()
        pointer.move(*at(700, 645))
        pointer.button(True)
        held = wait_until("holding DELTA reaches the audio", lambda: (r := probe.delta()) < 0.5 * normal and r)
        check(held < 0.5 * normal, f"DELTA held: output/input rms {held:.3f} against {normal:.3f}")
        # Still held over several idle ticks: focus, capture, foreground and button all agree.
        stays = [probe.delta() for _ in range(5)]
        check(max(stays) < 0.5 * normal, f"DELTA stays held over the idle ticks ({max(stays):.3f})")
        pointer.move(ox + width + 40, oy + 10, steps=4)  # released outside the editor
        pointer.button(False)
        after = wait_until("releasing DELTA outside ends the hold", lambda: (r := probe.delta()) > 0.8 * normal and r)
        check(after > 0.8 * normal, f"DELTA released outside the window: {after:.3f}")

        # Resize grip (bottom-right 26 x 26): dragged by (280, 140) the scale becomes about 1.2.
        pointer.move(*at(1390, 690))
        pointer.button(True)
        probe.size()
        pointer.move(*at(1390 + 280, 690 + 140), steps=10)
        probe.size()
        pointer.button(False)
        # The host hears of the new size at the editor's next frame; its window then follows.
        size = wait_until("the grip's drag resizes the editor and the host's window follows",
                          lambda: (s := probe.size())[0] > 1600 and s[0:2] == s[2:4] and s)
        gw, gh, ww, wh = size
        check(1660 <= gw <= 1700 and abs(gw - 2 * gh) <= 1, f"get_size after the grip drag: {gw} x {gh}")
        check((ww, wh) == (gw, gh), f"the host's window followed: {ww} x {wh}")

        # Hidden and shown again (a new window of a class registered anew), at the same scale.
        check(probe.ask("reopen")[1:3] == ["1", "1"], "hide and show open a new editor window")
        check(probe.size()[0:2] == (gw, gh), "the reopened editor keeps the grip's scale")
        print("passed")
        return 0


def main(test=run, doc=__doc__):
    """The command line of an editor test: --wine, --probe, --plugin and --prefix, then `test`."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    try:
        return test(args)
    except (AssertionError, RuntimeError) as e:
        print("FAILED:", e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
