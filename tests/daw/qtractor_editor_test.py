#!/usr/bin/env python3
"""Tovik's editor inside Qtractor, used with real pointer and key events (xdotool).

Qtractor opens a session with Tovik at its defaults on one track. The editor is opened and
closed the way a user does it: right-click on Tovik in the track's plug-in list, "Edit".
Checked:
- Qtractor embeds the editor: Tovik's own window sits inside Qtractor's editor window, both
  at the size the plug-in reports, and it is drawn: the screen equals the off-screen render
  of a fresh editor (docs/editor/waiting-for-audio.png) within the gallery's tolerance;
- dragging DRIVE up by 364 pixels redraws DRIVE alone, and the value reaches Qtractor: the
  session it saves holds Drive 12 dB in its own parameter values and in the plug-in's state;
- closed (from the menu, or by the window's close button as a window manager sends it) and
  opened again, the editor shows the same picture;
- DRIVE's value clicked, 6 typed, Enter: Qtractor holds Drive 6 dB (the field keeps the
  keyboard it takes from Qtractor's window);
- Drive set back to 0 in Qtractor's own parameter form while it plays reaches the plug-in
  and its editor (the picture is the fresh editor's again) and Qtractor's saved session;
- dragging the editor's resize grip makes Qtractor's window follow it; resizing Qtractor's
  window as a window manager does makes the editor follow at the sizes the plug-in allows
  (Qtractor keeps the 2 : 1 shape and stops at 910 x 455); at every size the picture is the
  100 % picture scaled, and the editor reopens at its last size;
- Qtractor quits cleanly and Tovik logs nothing.

Qtractor runs without a window manager, so its windows have no frames: the editor window
opens where the session says (right of the main window), and "resizing as a window manager
does" is a configure request on Qtractor's window.
"""
import struct
import sys
import time
from pathlib import Path

import numpy as np

import audio
import session_file
import x_screen
from headless_daw import RATE, Failure, HeadlessQtractor, check_plugin_log, test_main, wait_for

TOOLS = ("qtractor", "jackd", "jack_lsp", "jack_transport", "Xvfb", "xdotool")
GOLDEN = Path(__file__).resolve().parents[2] / "docs" / "editor" / "waiting-for-audio.png"

SCREEN = (3200, 1200)  # room beside Qtractor's main window for the editor at every size
MAIN_WINDOW = (0, 0, 1024, 768)  # Qtractor's main window with fresh settings
PLUGIN_ITEM = (180, 179)  # Tovik in the track's plug-in list, in the main window
EDITOR_POS = (1040, 0)
REST = (SCREEN[0] - 50, SCREEN[1] - 50)  # the pointer out of every window
TRACK = "Drums"
# Qtractor names both its plug-in windows, the editor's and the parameter form's, "Tovik -
# Drums" (WM_NAME); the editor's holds Tovik's own window.
PLUGIN_TITLE = f"Tovik - {TRACK}"

# Editor units (pixels at 100 %).
DRIVE = (700, 405)
DRIVE_AREA = (580, 280, 820, 605)  # what DRIVE draws: face, arc and value
DRIVE_UP = 364  # from 0 dB: 12 dB
DRIVE_VALUE = (700, 563)  # a click there opens an entry field for the value
DRIVE_FIELD = (600, 550, 800, 575)  # the open field is white there
METER_AREA = (1090, 27, 1330, 45)
SPECTRUM_BOTTOM = 278  # the spectrum moves while Qtractor plays
FORM_DRIVE = (120, 71)  # in Qtractor's parameter form: Drive's slider, left of 6 dB
GRIP = (1387, 687)

X_POLL = 0.1  # X queries are cheap; JACK's clients are not involved


class EditorTest:
    def __init__(self, daw, screen, workdir, shots):
        self.daw, self.screen, self.dir, self.shots = daw, screen, workdir, shots
        self.last_capture = None

    # -- windows ----------------------------------------------------------------------------
    def _editor(self):
        """(Qtractor's editor window, Tovik's window in it), or None while not shown."""
        windows = self.screen.windows()
        shown = []
        for frame in windows:
            if frame.parent == windows[0].id and frame.viewable and frame.name == PLUGIN_TITLE:
                shown += [(frame, w) for w in windows if w.parent == frame.id and w.viewable]
        return shown[0] if len(shown) == 1 else None

    def wait_editor(self, what, changed_from=None, timeout=15):
        """Qtractor's editor window and Tovik's window in it, once both are shown at one
        size, other than changed_from, and that size held over two looks."""
        seen = []

        def settled():
            found = self._editor()
            seen.append(found)
            if found is None or found[0].size != found[1].size or found[1].size == changed_from:
                return None
            return found if len(seen) > 1 and seen[-2] == found else None

        frame, editor = wait_for(what, settled, timeout, X_POLL)
        if (editor.x, editor.y) != (frame.x, frame.y):
            raise Failure(f"Tovik's window is at {editor.x},{editor.y} in Qtractor's window "
                          f"at {frame.x},{frame.y}")
        return frame, editor

    def close_window(self, window, what):
        """Closed by its close button, as a window manager sends it."""
        self.screen.close(window)
        wait_for(f"Qtractor to close {what}", lambda: not any(
            w.id == window.id and w.viewable for w in self.screen.windows()), 15, X_POLL)

    def _menu(self, key):
        """The track's plug-in list, right click on Tovik, an entry by its mnemonic."""
        self.screen.xdotool("mousemove", *PLUGIN_ITEM, "click", 3)

        looks = []

        def menu():  # shown over two looks, so that it has taken the keyboard
            windows = self.screen.windows()
            looks.append(any(w.parent == windows[0].id and w.viewable and not w.name
                             and w.x <= PLUGIN_ITEM[0] < w.x + w.width
                             and w.y <= PLUGIN_ITEM[1] < w.y + w.height for w in windows))
            return looks[-2:] == [True, True]

        wait_for(f"the plug-in's context menu at {PLUGIN_ITEM}", menu, 10, X_POLL)
        self.screen.xdotool("key", key, "mousemove", *REST)

    def toggle_editor(self, opening):
        self._menu("e")  # "Edit"
        if opening:
            return self.wait_editor("Qtractor to show Tovik's editor")
        wait_for("Qtractor to close Tovik's editor", lambda: self._editor() is None, 15, X_POLL)
        return None

    def open_form(self):
        """Qtractor's own parameter form for Tovik ("Properties")."""
        self._menu("p")

        def form():
            windows = self.screen.windows()
            forms = [w for w in windows if w.parent == windows[0].id and w.viewable
                     and w.name == PLUGIN_TITLE and not any(c.parent == w.id for c in windows)]
            return forms[0] if len(forms) == 1 else None

        return wait_for("Qtractor's parameter form for Tovik", form, 15, X_POLL)

    # -- pictures ---------------------------------------------------------------------------
    def wait_picture(self, window, what, condition, timeout=10):
        """The window's pixels once the condition holds on two equal captures in a row."""
        previous = None

        def drawn():
            nonlocal previous
            pixels = self.screen.capture_window(window)
            self.last_capture = pixels
            ok = previous is not None and np.array_equal(previous, pixels) and condition(pixels)
            previous = pixels
            return ok

        try:
            wait_for(what, drawn, timeout, X_POLL)
        except Failure as e:
            x_screen.save_png(self.last_capture, self.dir / "failed.png")
            raise Failure(f"{e} (last capture: {self.dir / 'failed.png'})") from None
        return self.last_capture

    def keep(self, pixels, name):
        for folder in (self.dir, self.shots):
            if folder is not None:
                x_screen.save_png(pixels, Path(folder) / f"qtractor-{name}.png")

    # -- the value in Qtractor --------------------------------------------------------------
    def saved_drive(self, session, want=None):
        """Drive as Qtractor saves it: its own parameter value (0..1) and the plug-in's state
        (dB); the other nine values in the state must be the defaults. With want: None
        unless Qtractor's own value is that."""
        self.daw.save_session(session)
        param = session_file.saved_params(session)[0]["Drive"]
        values = dict(zip(session_file.PARAMS,
                          struct.unpack("<10d", session_file.saved_states(session)[0])))
        changed = {k: v for k, v in values.items()
                   if k != "Drive" and v != session_file.DEFAULTS[k]}
        if changed:
            raise Failure(f"the saved state has changed other values: {changed}")
        return None if want is not None and param != want else (param, values["Drive"])


def resembles(pixels, reference):
    """The reference drawn at this size: scaled, it differs by a few levels on average, and
    by much only along edges (a blank, black, shifted or cropped editor differs far more)."""
    ref = x_screen.scaled(reference, pixels.shape[1], pixels.shape[0])
    diff = np.abs(pixels.astype(np.int16) - ref.astype(np.int16))
    return diff.mean() <= 4 and (diff.max(axis=2) > 40).mean() <= 0.02


def only_drive_changed(pixels, golden):
    diff = x_screen.differing(pixels, golden)
    left, top, right, bottom = DRIVE_AREA
    inside = int(diff[top:bottom, left:right].sum())
    diff[top:bottom, left:right] = False
    return inside > 2000 and diff.mean() <= x_screen.MATCH_FRACTION


def meter_lit(pixels, rest):
    left, top, right, bottom = METER_AREA
    return x_screen.differing(pixels[top:bottom, left:right], rest[top:bottom, left:right]).any()


def check_size(editor, want):
    if editor.size != want:
        raise Failure(f"the editor is {editor.width} x {editor.height}, "
                      f"expected {want[0]} x {want[1]}")


def run(args, workdir):
    golden = x_screen.load_png(GOLDEN)
    clip = audio.test_clip(RATE, 0.4, 1024)  # lights the editor's meter from frame 0
    audio.write_wav(workdir / "clip.wav", RATE, clip)
    session = workdir / "session.qtr"
    track = session_file.Track(TRACK, 0, editor_pos=EDITOR_POS)
    session.write_text(session_file.session_xml(str(workdir), "clip.wav", len(clip), [track],
                                                args.plugin, RATE, 1.0))
    started = time.monotonic()
    with HeadlessQtractor(workdir, args.seq_stub, f"{SCREEN[0]}x{SCREEN[1]}") as daw:
        daw.open_session(session)
        screen = x_screen.Screen(daw.env, args.x_probe, workdir)
        test = EditorTest(daw, screen, workdir, args.shots)
        # The plug-in list is clicked at a place in it.

        def main_window():
            return [(w.x, w.y, w.width, w.height) for w in screen.windows()
                    if w.viewable and w.name.startswith(str(session))] == [MAIN_WINDOW]

        try:
            wait_for(f"Qtractor's main window on the session at {MAIN_WINDOW}", main_window,
                     15, X_POLL)
        except Failure as e:
            windows = screen.windows()
            shown = [w for w in windows if w.parent == windows[0].id and w.name]
            raise Failure(f"{e}; top-level windows: {shown}") from None

        # Opened: embedded at the plug-in's size, and drawn.
        frame, editor = test.toggle_editor(opening=True)
        check_size(editor, (1400, 700))
        if (frame.x, frame.y) != EDITOR_POS:
            raise Failure(f"Qtractor's editor window is at {frame.x},{frame.y}")
        opened = test.wait_picture(editor, "the editor to look like its off-screen render",
                                   lambda p: x_screen.matches(p, golden))
        test.keep(opened, "editor-100")

        # A knob dragged with the pointer: the editor shows it and Qtractor gets it.
        knob = (editor.x + DRIVE[0], editor.y + DRIVE[1])
        screen.drag(knob, (knob[0], knob[1] - DRIVE_UP))
        screen.xdotool("mousemove", *REST)
        driven = test.wait_picture(editor, "DRIVE to be redrawn, and nothing else",
                                   lambda p: only_drive_changed(p, golden))
        test.keep(driven, "drive-12db")
        # Qtractor takes the value from the plug-in's output events while it processes.
        param, drive = wait_for("Qtractor to hold Drive at 0.5 of its range",
                                lambda: test.saved_drive(session, want=0.5), 10, X_POLL)
        if abs(drive - 12) > 1e-9:
            raise Failure(f"Qtractor holds Drive {param}, the plug-in's state {drive} dB")

        # Closed and opened again: the same picture.
        test.toggle_editor(opening=False)
        frame, editor = test.toggle_editor(opening=True)
        check_size(editor, (1400, 700))
        test.wait_picture(editor, "the reopened editor to look as before",
                          lambda p: x_screen.matches(p, driven))

        # A value typed into DRIVE's entry field, with the first click after opening: the
        # keyboard focus goes from Qtractor's window to the editor's field.
        screen.xdotool("mousemove", editor.x + DRIVE_VALUE[0], editor.y + DRIVE_VALUE[1],
                       "click", 1)
        left, top, right, bottom = DRIVE_FIELD
        test.wait_picture(editor, "DRIVE's entry field to open",
                          lambda p: p[top:bottom, left:right].mean() > 200)
        screen.xdotool("type", "6")  # takes every word after it as text
        screen.xdotool("key", "Return", "mousemove", *REST)
        param, drive = wait_for("Qtractor to hold Drive 6 dB (0.25 of its range)",
                                lambda: test.saved_drive(session, want=0.25), 10, X_POLL)
        if abs(drive - 6) > 1e-9:
            raise Failure(f"Qtractor holds Drive {param}, the plug-in's state {drive} dB")

        # Drive set in Qtractor's parameter form while it plays (it sends a change to the
        # plug-in with the next block it processes): the editor follows.
        form = test.open_form()
        daw.transport("locate 0", "play")
        wait_for("the editor's meter to show the clip (Qtractor processing)",
                 lambda: meter_lit(screen.capture_window(editor), driven), 15, X_POLL)
        screen.xdotool("mousemove", form.x + FORM_DRIVE[0], form.y + FORM_DRIVE[1], "click", 1,
                       "key", "Home", "mousemove", *REST)
        below = slice(SPECTRUM_BOTTOM, None)
        test.wait_picture(editor, "DRIVE at 0 dB and the meter at rest, still playing",
                          lambda p: x_screen.matches(p[below], golden[below])
                          and not meter_lit(p, golden))
        daw.transport("stop")
        test.wait_picture(editor, "the editor to look like its off-screen render again",
                          lambda p: x_screen.matches(p, golden))
        test.keep(screen.capture(0, 0, editor.x + editor.width, MAIN_WINDOW[3]), "session")
        param, drive = wait_for("Qtractor to hold Drive 0",
                                lambda: test.saved_drive(session, want=0.0), 10, X_POLL)
        if drive != 0:
            raise Failure(f"Qtractor holds Drive {param}, the plug-in's state {drive} dB")
        test.close_window(form, "Qtractor's parameter form")

        # The grip, dragged to about 120 %: Qtractor's window follows.
        grip = (editor.x + GRIP[0], editor.y + GRIP[1])
        screen.drag(grip, (editor.x + GRIP[0] * 6 // 5, editor.y + GRIP[1] * 6 // 5))
        screen.xdotool("mousemove", *REST)
        frame, editor = test.wait_editor("the editor and Qtractor's window to grow",
                                         changed_from=(1400, 700))
        if editor.width != 2 * editor.height or abs(editor.height - 840) > 2:
            raise Failure(f"after the grip's drag to 120 % the editor is "
                          f"{editor.width} x {editor.height}")
        grown = test.wait_picture(editor, "the grown editor to be drawn at its size",
                                  lambda p: resembles(p, golden))
        test.keep(grown, "grip-120")
        sizes = [f"grip to 120 %: {editor.width} x {editor.height}"]

        # Qtractor's window resized from outside: the editor follows at its own sizes.
        for asked, want in (((1000, 800), (1000, 500)), ((600, 300), (910, 455))):
            screen.xdotool("windowsize", hex(frame.id), *asked)
            frame, editor = test.wait_editor(f"the editor to follow Qtractor's window to "
                                             f"{asked}", changed_from=editor.size)
            check_size(editor, want)
            sizes.append(f"window to {asked[0]} x {asked[1]}: {want[0]} x {want[1]}")
        smallest = test.wait_picture(editor, "the smallest editor to be drawn at its size",
                                     lambda p: resembles(p, golden))
        test.keep(smallest, "smallest")

        # Closed by its window's close button, reopened at its last size.
        test.close_window(frame, "Tovik's editor")
        frame, editor = test.toggle_editor(opening=True)
        check_size(editor, (910, 455))
        test.wait_picture(editor, "the reopened small editor to look as before",
                          lambda p: x_screen.matches(p, smallest))

        param, drive = test.saved_drive(session)
        if param != 0 or drive != 0:
            raise Failure(f"at the end Qtractor holds Drive {param}, the state {drive} dB")
        daw.quit()
    check_plugin_log(workdir)
    print("Qtractor embedded the editor at 1400 x 700, drawn as its off-screen render; "
          "Drive 12 dB dragged and 6 dB typed in the editor reached Qtractor, Drive 0 from "
          f"Qtractor's form the editor; resized: {'; '.join(sizes)}; "
          f"whole run {time.monotonic() - started:.1f} s")


def add_arguments(parser):
    parser.add_argument("--x-probe", required=True, help="the x_probe tool")
    parser.add_argument("--shots", help="also write the screenshots to this folder")


if __name__ == "__main__":
    sys.exit(test_main(__doc__, TOOLS, run, add_arguments))
