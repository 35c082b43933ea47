#!/usr/bin/env python3
"""Tovik's LV2 UI in jalv, an LV2 host, headless: Xvfb, JACK's dummy driver, jalv.gtk3 with the
stereo plug-in and its UI, used with real pointer events (xdotool).

Checked:
- the editor opens inside jalv's window at its size, showing DRIVE at the value jalv was
  started with (3 dB), as `tovik snapshot` draws it;
- a value set in jalv moves the knob: jalv's Presets menu applies a preset with DRIVE 12 dB and
  the knob shows 12 dB;
- a drag on DRIVE moves jalv's control value: the preset jalv saves afterwards (its Presets
  menu, Save Preset) holds the higher DRIVE, and the plug-in state beside it the same value.

Exit status 0: passed; 1: failed; 77: jalv or the servers are not installed (outside CI only)."""
import base64
import os
import re
import shutil
import struct
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "daw"))
import x_screen  # noqa: E402
from headless_daw import Failure, HeadlessQtractor, wait_for  # noqa: E402
from lv2_tools import parse_args, run  # noqa: E402

TOOLS = ("jalv.gtk3", "jackd", "jack_lsp", "Xvfb", "xdotool")
STEREO = "urn:org.velmora:tovik:stereo"
EDITOR = (1400, 700)
DRIVE_AREA = (560, 300, 840, 600)  # the DRIVE knob, its name and its value, in editor pixels
DRIVE_KNOB = (700, 410)
AWAY = (1590, 1010)  # a screen point outside every window
PRESET = """@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<urn:org.velmora:tovik:test-drive-12> a pset:Preset ;
  lv2:appliesTo <{uri}> ;
  rdfs:label "Drive 12" ;
  lv2:port [ lv2:symbol "drive" ; pset:value 12.0 ] .
"""


def write_preset(folder):
    bundle = Path(folder) / "tovik-test-presets.lv2"
    bundle.mkdir(parents=True)
    (bundle / "preset.ttl").write_text(PRESET.format(uri=STEREO))
    (bundle / "manifest.ttl").write_text(
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        f"<urn:org.velmora:tovik:test-drive-12> a pset:Preset ; lv2:appliesTo <{STEREO}> ;\n"
        "  rdfs:seeAlso <preset.ttl> .\n")


def drive_area(pixels):
    left, top, right, bottom = DRIVE_AREA
    return pixels[top:bottom, left:right]


def snapshot(args, drive, workdir):
    path = workdir / f"snapshot-drive-{drive}.png"
    run([args.tovik, "snapshot", path, "--set", f"drive={drive}", "--plugin", args.plugin])
    return drive_area(x_screen.load_png(path))


def find_editor(screen):
    """The editor: a window of the editor's size inside jalv's top-level window."""
    windows = screen.windows()
    by_id = {w.id: w for w in windows}
    for w in windows:
        if w.size != EDITOR or not w.viewable:
            continue
        up = by_id.get(w.parent)
        while up is not None and up.parent in by_id and by_id[up.parent].parent != 0:
            up = by_id[up.parent]
        if up is not None and up.name == "Tovik":
            return w
    return None


def new_window(screen, before, name=None):
    """A top-level window that has appeared since `before` (GTK maps its menus again)."""
    shown = {w.id for w in before if w.viewable}
    for w in screen.windows():
        if w.viewable and w.id not in shown and w.parent == before[0].id and \
                (name is None or w.name == name):
            return w
    return None


def open_presets_menu(screen):
    """Clicks jalv's Presets menu until it opens: a click that arrives while GTK is still busy
    with the previous pointer events (the drag's release, the last menu closing) is lost."""
    for attempt in range(1, 4):
        before = screen.windows()
        screen.xdotool("mousemove", 70, 12, "click", 1)
        try:
            return wait_for("jalv's Presets menu", lambda: new_window(screen, before), 5, 0.1)
        except Failure:
            if attempt == 3:
                raise


def show_drive(screen, editor, expected, what):
    screen.xdotool("mousemove", *AWAY)  # no tooltip over the knob
    def shown():
        area = drive_area(screen.capture(editor.x, editor.y, *EDITOR))
        return x_screen.matches(area, expected)
    wait_for(what, shown, 15, 0.2)


def saved_drive(home):
    """DRIVE in the preset jalv saved, and in the plug-in state saved with it."""
    files = list(Path(home).glob("*.lv2/dragged.ttl"))
    if not files:
        return None
    text = files[0].read_text()
    port = re.search(r'lv2:symbol "drive" ;\s*pset:value ([-\d.e]+)', text)
    state = re.search(r'<urn:org.velmora:tovik:state> """([^"]+)"""', text)
    if not port or not state:
        raise Failure(f"jalv's preset lacks DRIVE or Tovik's state:\n{text}")
    first = struct.unpack("<d", base64.b64decode(state.group(1).replace("\n", ""))[:8])[0]
    return float(port.group(1)), first


def check(args, env, workdir):
    with HeadlessQtractor(workdir, "", screen="1600x1024") as servers:
        # GTK keeps its settings in memory: no session bus here.
        env = dict(servers.env, LV2_PATH=env["LV2_PATH"] + f":{workdir / 'presets'}",
                   GSETTINGS_BACKEND="memory")
        jalv = servers._spawn("jalv", ["jalv.gtk3", "-c", "drive=3", STEREO], env=env)
        screen = x_screen.Screen(env, args.x_probe, workdir)

        def editor():
            if jalv.poll() is not None:
                raise Failure(f"jalv ended (see {workdir / 'jalv.log'})")
            return find_editor(screen)
        ed = wait_for("Tovik's editor in jalv's window", editor, 30, 0.2)
        show_drive(screen, ed, snapshot(args, 3, workdir), "DRIVE at jalv's 3 dB")
        print(f"editor {ed.width} x {ed.height} in jalv's window, DRIVE at 3 dB")

        menu = open_presets_menu(screen)
        screen.xdotool("mousemove", menu.x + 60, menu.y + menu.height - 12, "click", 1)
        show_drive(screen, ed, snapshot(args, 12, workdir), "DRIVE at the preset's 12 dB")
        print("jalv's preset moved DRIVE to 12 dB")

        x, y = ed.x + DRIVE_KNOB[0], ed.y + DRIVE_KNOB[1]
        screen.drag((x, y + 40), (x, y - 60))
        menu = open_presets_menu(screen)
        before = screen.windows()
        screen.xdotool("mousemove", menu.x + 60, menu.y + 12, "click", 1)
        dialog = wait_for("jalv's Save Preset dialog",
                          lambda: new_window(screen, before, "Save Preset"), 10, 0.1)
        # The dialog may map before it takes keys: name and save again until the file appears.
        entry = (dialog.x + dialog.width // 2, dialog.y + 26)
        save = (dialog.x + dialog.width - 50, dialog.y + dialog.height - 24)

        def save_preset():
            if saved_drive(env["HOME"]) is None and new_window(screen, before, "Save Preset"):
                screen.xdotool("mousemove", *entry, "click", 1, "sleep", "0.3", "key", "ctrl+a",
                               "type", "dragged")
                screen.xdotool("mousemove", *save, "click", 1)
            return saved_drive(env["HOME"])
        port, state = wait_for("the preset jalv saves", save_preset, 30, 3)
        if not 12.5 < port <= 24.0 or abs(state - port) > 1e-4:
            raise Failure(f"after the drag jalv holds DRIVE {port}, Tovik's state {state}")
        print(f"the drag moved jalv's DRIVE to {port:.3f} dB (Tovik's state: {state:.3f} dB)")


def main():
    args, env = parse_args(__doc__, extra=[("--x-probe", "the X window and pixel probe")])
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"not installed: {' '.join(missing)}", file=sys.stderr)
        return 1 if os.environ.get("CI") else 77
    with tempfile.TemporaryDirectory(prefix="tovik-jalv-") as tmp:
        workdir = Path(tmp)
        write_preset(workdir / "presets")
        try:
            check(args, env, workdir)
        except Failure as e:
            print(f"FAIL: {e}", file=sys.stderr)
            log = workdir / "jalv.log"
            if log.exists():
                print(log.read_text(errors="replace")[-2000:], file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
