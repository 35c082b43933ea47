"""Ardour, headless: sessions made, reopened and exported by Ardour's own command-line tools on
its dummy audio backend (no sound card, no X server, no JACK).

- `ardour7-lua` (luasession) runs session.lua beside this file: it creates a session with one
  stereo track and a plug-in on it, sets the plug-in's parameters, or reopens and saves a
  session, and prints what Ardour reads back.
- Ardour's scripting cannot import audio without its editor, so the clip is placed the way a
  session holds it: the WAV in the session's audio folder, its two channels as sources, one
  region on the track's playlist, and the session range around it (place_clip).
- `ardour7-export` exports the session range from the master bus as 32-bit float WAV.
- Ardour's headless tools read the plug-in cache and scan nothing new; a VST3 bundle is
  scanned first by Ardour's own out-of-process scanner, as Ardour's GUI would (scan_vst3).
  LV2 needs no scan: Ardour reads the bundles on LV2_PATH as it starts.

Every run gets a private HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME, so that Ardour's plug-in
scan cache and scan log start empty and nothing reaches the user's own configuration; plug-ins
are found through VST3_PATH and LV2_PATH alone. Every process has a bound (timeout)."""
import base64
import os
import re
import shutil
import struct
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

TOOLS = ("ardour7-lua", "ardour7-export")
ARDOUR_LIBS = "/usr/lib/ardour7"  # Debian's: Ardour's libraries and its VST3 scanner
SCRIPT = Path(__file__).with_name("session.lua")
TIMEOUT = 180  # seconds for one Ardour tool run; a plug-in scan happens within it
# ardour7-export (Ardour 7.3) now and then stalls for good between opening the session and
# exporting: its main thread waits for the butler thread, which waits on a lock. Seen about
# once in ten runs, with Ardour's own plug-ins as with ours. An export runs in seconds, so
# one that has not ended after EXPORT_BOUND is ended and made again.
EXPORT_BOUND = 60
EXPORT_ATTEMPTS = 3


class Failure(Exception):
    """Ardour did not do what the test needs; the message says what."""


class Stalled(Failure):
    """An Ardour tool ran past its bound and was ended."""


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
        self.stalls = 0

    def _run(self, args, what, env=None, bound=TIMEOUT):
        """Runs one tool; its output goes to the log (every run, one after another) and is
        returned. A non-zero exit or a line "error ..." is a Failure; a run past `bound`
        seconds is ended and is a Stalled failure."""
        try:
            out = subprocess.run(list(map(str, args)), env=env or self.env, cwd=self.dir,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=bound)
            text, status = out.stdout.decode(errors="replace"), out.returncode
        except subprocess.TimeoutExpired as e:  # run() has ended the process
            text, status = (e.stdout or b"").decode(errors="replace"), None
        end = f"ended after {bound} s" if status is None else f"exit status {status}"
        with open(self.log, "a") as log:
            log.write(f"$ {' '.join(map(str, args))}\n{text}\n[{end}]\n")
        if status is None:
            raise Stalled(f"{what}: no end after {bound} s (log: {self.log})")
        errors = [line[6:] for line in text.splitlines() if line.startswith("error ")]
        if status != 0 or errors:
            raise Failure(f"{what}: {'; '.join(errors) or f'exit status {status}'}"
                          f" (log: {self.log})")
        return text

    def scan_vst3(self, bundle):
        """Ardour's VST3 scanner indexes the bundle into the private cache; returns what it
        printed."""
        env = dict(self.env, LD_LIBRARY_PATH=ARDOUR_LIBS)
        return self._run([f"{ARDOUR_LIBS}/ardour-vst3-scanner", "--force", "--verbose", bundle],
                         f"scanning {bundle}", env)

    def _lua(self, args, what):
        return SessionFacts(self._run(["ardour7-lua", SCRIPT, *args], what))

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
        """The session range from the master bus as float WAV (no normalising, no dither).
        Counts the stalled attempts in self.stalls."""
        for attempt in range(1, EXPORT_ATTEMPTS + 1):
            try:
                self._run(["ardour7-export", "-b", "float", "-o", out, session, session.name],
                          f"exporting {session.name}", bound=EXPORT_BOUND)
                break
            except Stalled:
                if attempt == EXPORT_ATTEMPTS:
                    raise
                self.stalls += 1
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
    """The plug-in's own state bytes as Ardour saved them in the session: for a VST3, the
    component's chunk inside Ardour's preset-format blob; for an LV2, the base64 value in the
    state folder Ardour wrote for it."""
    path = Path(session) / f"{Path(session).name}.ardour"
    for proc in ET.parse(path).getroot().iter("Processor"):
        if proc.get("type") == "vst3":
            return vst3_component_state(base64.b64decode(proc.findtext("vst3/chunk", "")))
        if proc.get("type") == "lv2":
            folder = Path(session) / "plugins" / proc.get("id") / proc.find("lv2").get("state-dir")
            found = LV2_STATE.search((folder / "state.ttl").read_text())
            if found:
                return base64.b64decode(found.group(1))
            raise Failure(f"no plug-in state in {folder / 'state.ttl'}")
    raise Failure(f"no VST3 or LV2 plug-in in {path}")


# A base64 property in an LV2 state file (Turtle): <key> """data"""^^xsd:base64Binary
LV2_STATE = re.compile(r'"""([A-Za-z0-9+/=\s]+)"""\^\^xsd:base64Binary')


def vst3_component_state(blob):
    """The component's part of a VST3 preset blob: 'VST3', version, class id (32 characters),
    the chunk list's offset; the list is 'List', a count, and per chunk its id, offset and size
    (little-endian)."""
    if blob[:4] != b"VST3" or len(blob) < 48:
        raise Failure("the VST3 state in the session is not in the preset format")
    at = struct.unpack_from("<q", blob, 40)[0]
    if blob[at:at + 4] != b"List":
        raise Failure("the VST3 state in the session has no chunk list")
    for i in range(struct.unpack_from("<i", blob, at + 4)[0]):
        chunk, offset, size = struct.unpack_from("<4sqq", blob, at + 8 + 20 * i)
        if chunk == b"Comp":
            return blob[offset:offset + size]
    raise Failure("the VST3 state in the session has no component state")
