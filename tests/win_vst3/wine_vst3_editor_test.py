#!/usr/bin/env python3
"""Tovik.vst3's Windows editor under Wine, in our VST3 test host's window, with real pointer events.

A private Xvfb runs Wine; vst3_editor_probe.exe attaches the view to its own HWND and runs a plain
message loop, as Windows hosts do. This side moves the X pointer with XTest: a drag on DRIVE must
reach the host as one begin/perform/end gesture without the host calling into the plug-in; the
grip and the host resize the editor in both directions within its rules (scale 0.65 to 1.5, 2:1),
the host's window following the view's requests; the host's content scale resizes the editor and
the pointer still hits the knob there; nonsense scales are refused.

usage: wine_vst3_editor_test.py --wine WINE --probe vst3_editor_probe.exe --plugin Tovik.vst3 --prefix DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win_editor"))
from wine_editor_test import Probe, check, editor_session, main, wait_until  # noqa: E402

SCREEN = (3300, 1700)  # the largest editor below: 3150 x 1575
DRIVE = (700, 405)  # the knob's centre in editor units (1400 x 700)
GRIP = (1390, 690)


class Vst3Probe(Probe):
    def drive_edits(self):
        """(begins, performs, ends, last performed value) the host heard for DRIVE."""
        a = self.ask("drive")
        return int(a[1]), int(a[2]), int(a[3]), float(a[4])

    def sizes(self):
        """get_size, the host's window and the editor's window as (w, h) pairs, and the view's
        resize requests so far."""
        v = [int(x) for x in self.ask("size")[1:8]]
        return (v[0], v[1]), (v[2], v[3]), (v[4], v[5]), v[6]

    def host_resize(self, w, h):
        a = self.ask(f"host {w} {h}")
        return int(a[1]), (int(a[2]), int(a[3]))


def drag(pointer, probe, start, end, steps):
    pointer.move(*start)
    pointer.button(True)
    probe.sizes()  # the press handled before the drag
    pointer.move(*end, steps=steps)
    probe.sizes()
    pointer.button(False)


def check_window_follows(probe, what):
    size, window, editor, _ = probe.sizes()
    check(window == size and editor == size, f"{what}: get_size {size}, host window {window}, editor {editor}")
    return size


def run(args):
    with editor_session(args, SCREEN, Vst3Probe) as (probe, pointer, (ox, oy, width, height)):
        check((width, height) == (1400, 700), f"the view opens at 1400 x 700 (got {width} x {height})")

        def at(x, y, scale=1.0):  # editor units to screen pixels
            return ox + round(x * scale), oy + round(y * scale)

        # DRIVE dragged up: one gesture reaches the host by itself (the probe only reads its log).
        drag(pointer, probe, at(*DRIVE), at(DRIVE[0], DRIVE[1] - 80), steps=8)
        edits = wait_until("the DRIVE drag reaches the host as begin, perform and end",
                           lambda: (e := probe.drive_edits())[2] >= 1 and e)
        begins, performs, ends, raised = edits
        check(begins == 1 and ends == 1 and performs >= 1 and raised > 0.0,
              f"DRIVE drag: {begins} begin, {performs} performs, {ends} end, value {raised:g}")

        # The grip dragged by (280, 140): the editor grows to about 1.2 and the host's window follows.
        drag(pointer, probe, at(*GRIP), at(GRIP[0] + 280, GRIP[1] + 140), steps=10)
        wait_until("the grip's drag resizes the host's window",
                   lambda: (s := probe.sizes())[0][0] > 1600 and s[1] == s[0] and s)
        (gw, gh), _, _, requests = probe.sizes()
        check(1660 <= gw <= 1700 and abs(gw - 2 * gh) <= 1 and requests >= 1,
              f"grip: {gw} x {gh} after {requests} resize requests to the host")
        check_window_follows(probe, "after the grip")

        # The host resizes: smaller, beyond the largest, and back; the editor keeps its rules.
        for proposal, expected in (((1050, 600), (1050, 525)), ((5000, 2500), (2100, 1050)),
                                   ((1050, 525), (1050, 525))):
            result, answer = probe.host_resize(*proposal)
            check(result == 0 and abs(answer[0] - expected[0]) <= 1 and abs(answer[1] - expected[1]) <= 1,
                  f"host proposes {proposal}: {answer}")
            check_window_follows(probe, f"host resize to {answer}")

        # Content scale 1.5 at draw scale 0.75: the editor and the host's window grow to 1575 wide.
        check(probe.ask("scale 1.5")[1] == "0", "content scale 1.5 is taken")
        size = wait_until("the content scale resizes the host's window",
                          lambda: (s := probe.sizes())[1] == s[0] and s[0][0] > 1500 and s[0])
        check(abs(size[0] - 1575) <= 1 and abs(size[0] - 2 * size[1]) <= 1, f"content scale 1.5: {size}")
        check_window_follows(probe, "after the content scale")

        # The pointer still finds DRIVE at the new scale: dragged down, the value falls.
        scale = 0.75 * 1.5
        drag(pointer, probe, at(*DRIVE, scale), at(DRIVE[0], DRIVE[1] + 40, scale), steps=6)
        edits = wait_until("the scaled DRIVE drag reaches the host",
                           lambda: (e := probe.drive_edits())[2] >= 2 and e)
        check(edits[0] == 2 and edits[3] < raised, f"DRIVE drag at content scale 1.5: value {edits[3]:g}")

        # The host's proposals at that scale: 0.65 to 1.5 of the scaled size.
        for proposal, expected in (((100, 50), (1365, 682)), ((5000, 2500), (3150, 1575))):
            result, answer = probe.host_resize(*proposal)
            check(result == 0 and abs(answer[0] - expected[0]) <= 1 and abs(answer[1] - expected[1]) <= 1,
                  f"at content scale 1.5 the host proposes {proposal}: {answer}")
        check_window_follows(probe, "largest at content scale 1.5")

        before = probe.sizes()[0]
        for nonsense in ("0", "-1", "100"):
            check(probe.ask(f"scale {nonsense}")[1] != "0", f"content scale {nonsense} is refused")
        check(probe.sizes()[0] == before, "the refused scales left the size alone")

        probe.proc.stdin.write("quit\n")
        probe.proc.stdin.flush()
        check(probe.proc.wait(timeout=30) == 0, "the view is removed cleanly")
        print("passed")
        return 0


if __name__ == "__main__":
    sys.exit(main(run, __doc__))
