"""Ardour, headless: sessions made, reopened and exported by Ardour's own command-line tools on
its dummy audio backend (no sound card, no X server, no JACK).

- `ardour7-lua` (luasession) runs session.lua beside this file: it creates a session with one
  stereo track and a plug-in on it, sets the plug-in's parameters, or reopens and saves a
  session, and prints what Ardour reads back.
- Ardour's scripting cannot import audio without its editor, so the clip is placed the way a
  session holds it: the WAV in the session's audio folder, its two channels as sources, one
  region on the track's playlist, and the session range around it (place_clip).
- `ardour7-export` exports the session range from the master bus as 32-bit float WAV.

Every run gets a private HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME, so that Ardour's plug-in
scan cache and scan log start empty and nothing reaches the user's own configuration; plug-ins
are found through VST3_PATH and LV2_PATH alone. Every process has a bound (timeout)."""
import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

TOOLS = ("ardour7-lua", "ardour7-export")
SCRIPT = Path(__file__).with_name("session.lua")
TIMEOUT = 180  # seconds for one Ardour tool run; a plug-in scan happens within it


class Failure(Exception):
    """Ardour did not do what the test needs; the message says what."""


class Ardour:
    """Runs Ardour's tools in workdir with a private home. plugin_paths: folders for
    VST3_PATH and LV2_PATH (Debian's own LV2 folder stays on LV2_PATH: Ardour's own
    plug-ins live there)."""

    def __init__(self, workdir, vst3_path=(), lv2_path=()):
        self.dir = Path(workdir)
        home = self.dir / "home"
        self.config = home / ".config"
        self.cache = home / ".cache"
        for d in (self.config, self.cache):
            d.mkdir(parents=True, exist_ok=True)
        self.env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(self.config),
                        XDG_CACHE_HOME=str(self.cache),
                        VST3_PATH=":".join(str(p) for p in vst3_path),
                        LV2_PATH=":".join([str(p) for p in lv2_path] + ["/usr/lib/lv2"]))
        self.env.pop("DISPLAY", None)  # headless: nothing of ours may need an X server
        self.log = self.dir / "ardour.log"

    def _run(self, args, what):
        """Runs one tool; its output goes to the log (every run, one after another) and is
        returned. A non-zero exit or a line "error ..." is a Failure."""
        try:
            out = subprocess.run(args, env=self.env, cwd=self.dir, stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, errors="replace",
                                 timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{what}: no end after {TIMEOUT} s (log: {self.log})")
        text = out.stdout + out.stderr
        with open(self.log, "a") as log:
            log.write(f"$ {' '.join(map(str, args))}\n{text}\n[exit status {out.returncode}]\n")
        errors = [line[6:] for line in out.stdout.splitlines() if line.startswith("error ")]
        if out.returncode != 0 or errors:
            raise Failure(f"{what}: {'; '.join(errors) or f'exit status {out.returncode}'}"
                          f" (log: {self.log})")
        return text

    def _lua(self, args, what):
        return SessionFacts(self._run(["ardour7-lua", SCRIPT, *map(str, args)], what))

    def create(self, session, rate, plugin_type, plugin_id, params):
        """A new session (a folder named after it) with the plug-in on its track.
        params: {control label: value}. Returns what Ardour reads back (SessionFacts)."""
        sets = [f"{label}={value}" for label, value in params.items()]
        return self._lua(["create", session, session.name, rate, plugin_type, plugin_id,
                          *sets], f"creating {session.name}")

    def reopen(self, session):
        """Loads the session, saves it again, returns what Ardour reads back."""
        return self._lua(["reopen", session, session.name], f"reopening {session.name}")

    def export(self, session, out):
        """The session range from the master bus as float WAV (no normalising, no dither)."""
        self._run(["ardour7-export", "-b", "float", "-o", out, session, session.name],
                  f"exporting {session.name}")
        if not Path(out).is_file():
            raise Failure(f"ardour7-export wrote no {out} (log: {self.log})")

    def scan_log(self):
        """Ardour's plug-in scan log: (type, path, result, text) per scanned plug-in.
        result 0 is OK."""
        path = self.config / "ardour7" / "plugin_metadata" / "scan_log"
        if not path.is_file():
            return []
        return [(e.get("type"), e.get("path"), int(e.get("scan-result", -1)),
                 e.get("scan-log", ""))
                for e in ET.parse(path).getroot().iter("PluginScanLogEntry")]


class SessionFacts:
    """What session.lua printed: superclock, plugin, params {label: value}, latency."""

    def __init__(self, text):
        self.params = {}
        self.superclock = self.plugin = self.latency = None
        for line in text.splitlines():
            key, _, value = line.partition(" ")
            if key == "param":
                label, _, number = value.rpartition("=")
                self.params[label] = float(number)
            elif key in ("superclock", "latency"):
                setattr(self, key, int(value))
            elif key == "plugin":
                self.plugin = value
        if None in (self.superclock, self.plugin, self.latency):
            raise Failure(f"Ardour's script ended without its report:\n{text[-2000:]}")


def place_clip(session, clip, frames, position, end, superclock, rate):
    """Puts the stereo WAV `clip` (frames long) on the track at sample `position` and sets
    the session range to 0..end samples, in the saved session file. Ardour keeps times in
    superclock units in its files: a position is 'a' + count, a length is
    'a' + count + '@' + the position it starts from."""
    def when(samples):
        return f"a{samples * superclock // rate}"

    path = Path(session) / f"{Path(session).name}.ardour"
    tree = ET.parse(path)
    root = tree.getroot()
    folder = Path(session) / "interchange" / Path(session).name / "audiofiles"
    shutil.copyfile(clip, folder / Path(clip).name)

    # New ids above every id in the file; Ardour continues from id-counter.
    next_id = int(root.get("id-counter"))
    ids = range(next_id, next_id + 3)
    root.set("id-counter", str(next_id + 3))

    sources = root.find("Sources")
    for channel in (0, 1):
        ET.SubElement(sources, "Source", {
            "name": Path(clip).name, "type": "audio", "flags": "", "id": str(ids[channel]),
            "channel": str(channel), "origin": "", "captured-for": ""})
    playlist = root.find("Playlists/Playlist")
    region = ET.SubElement(playlist, "Region", {
        "name": "clip", "id": str(ids[2]), "type": "audio", "channels": "2",
        "position": when(position), "length": f"{when(frames)}@{when(position)}",
        "start": "a0", "sync-position": "a0", "ancestral-start": "a0",
        "ancestral-length": "a0@a0",
        "stretch": "1", "shift": "1", "scale-amplitude": "1", "envelope-active": "0",
        "fade-in-active": "0", "fade-out-active": "0", "opaque": "1", "muted": "0",
        "whole-file": "0", "layering-index": "0",
        "source-0": str(ids[0]), "master-source-0": str(ids[0]),
        "source-1": str(ids[1]), "master-source-1": str(ids[1])})
    region.tail = "\n"
    locations = root.find("Locations")
    ET.SubElement(locations, "Location", {
        "id": str(next_id + 3), "name": "session", "start": "a0", "end": when(end),
        "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})
    root.set("id-counter", str(next_id + 4))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def plugin_state(session):
    """The plug-in's Processor element in the saved session file (its state included)."""
    path = Path(session) / f"{Path(session).name}.ardour"
    for route in ET.parse(path).getroot().iter("Route"):
        if route.get("name") == "clip":
            for proc in route.iter("Processor"):
                if proc.get("type") in ("lv2", "vst3"):
                    return proc
    raise Failure(f"no plug-in on the track in {path}")
