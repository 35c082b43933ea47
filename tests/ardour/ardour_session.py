"""Ardour, headless: sessions made, reopened and exported by Ardour's own command-line tools on
its dummy audio backend (no sound card, no X server, no JACK).

- `ardour7-lua` (luasession) runs session.lua beside this file: it creates a session with one
  stereo track and a plug-in on it, sets the plug-in's parameters, or reopens and saves a
  session, and prints what Ardour reads back.
- Ardour's scripting cannot import audio without its editor, so the clip is placed the way a
  session holds it: the WAV in the session's audio folder, its two channels as sources, one
  region on the track's playlist, and the session range around it (place_clip).
- session.lua exports the session range from the master bus as 32-bit float WAV, through
  Ardour's own exporter and an export preset written into the private configuration.
  (Debian's `ardour7-export` does the same in one command, but starts exporting the moment
  the session is loaded: now and then it stalls for good, and once it exported the timeline
  1016 samples early. After a few engine cycles, as here, neither was seen.)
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

TOOLS = ("ardour7-lua",)
ARDOUR_LIBS = "/usr/lib/ardour7"  # Debian's: Ardour's libraries and its VST3 scanner
SCRIPT = Path(__file__).with_name("session.lua")
REACTIVATE_SCRIPT = Path(__file__).with_name("reactivate.lua")
TIMEOUT = 180  # seconds for one Ardour tool run; a plug-in scan happens within it
# Ardour 7.3's exporter now and then corrupts its own memory: the run then crashes after
# the export (or, once, before it), about one run in ten to fifteen, with Ardour's own
# plug-ins as with ours. What an export wrote is checked exactly anyway, but a run that does
# not end cleanly is made again, up to EXPORT_ATTEMPTS times in all. An export runs in
# seconds; EXPORT_BOUND ends one that does not.
EXPORT_BOUND = 60
EXPORT_ATTEMPTS = 4
# The export preset: 32-bit float WAV at the session's rate, no normalising, no dither, as
# Debian's Ardour ships it (/usr/share/ardour7/export/BWAV 32float Export.format).
EXPORT_FORMAT = "20b4ab09-6452-4cb3-bd66-b921cdbd2942"
EXPORT_PRESET = "5f0c6e0e-3d4b-4f7a-9c61-7a7d2b8e4a10"
PRESET_XML = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{EXPORT_PRESET}" name="float">
  <ExportFormat id="{EXPORT_FORMAT}"/>
</ExportPreset>
"""


class Failure(Exception):
    """Ardour did not do what the test needs; the message says what."""


class Ardour:
    """Runs Ardour's tools in workdir with a private home. vst3_path, lv2_path: the folders
    for VST3_PATH and LV2_PATH (Debian's own LV2 folder stays on LV2_PATH: Ardour's own
    plug-ins and the LV2 specifications live there)."""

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
        self.failed_exports = []  # what each export attempt that was made again ended with
        presets = self.config / "ardour7" / "export"
        presets.mkdir(parents=True)
        (presets / "float.preset").write_text(PRESET_XML)

    def _run(self, args, what, env=None, bound=TIMEOUT):
        """Runs one tool; its output goes to the log (every run, one after another) and is
        returned. A non-zero exit, a line "error ..." or a run past `bound` seconds (the
        run is ended) is a Failure."""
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
            raise Failure(f"{what}: no end after {bound} s (log: {self.log})")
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

    def roll_reactivating(self, session, at, end):
        """Rolls the session in real time from its start, a new track "rec" recording the
        plug-in track's output, and deactivates and re-activates the plug-in once the
        transport has passed sample `at` (reactivate.lua); stops past `end`. Returns
        {"before", "after", "cycle"}: the transport's sample before the deactivation and after
        the activation, and the engine's block size; the take is in the session's audio folder."""
        text = self._run(["ardour7-lua", REACTIVATE_SCRIPT, session, session.name, at, end],
                         f"rolling {session.name}")
        facts = {}
        for line in text.splitlines():
            key, _, value = line.partition(" ")
            if key in ("before", "after", "cycle"):
                facts[key] = int(value)
        if len(facts) != 3:
            raise Failure(f"Ardour's script ended without its report:\n{text[-2000:]}")
        return facts

    def export(self, session, out):
        """The session range from the master bus as float WAV into `out`."""
        folder = self.dir / "export"
        for attempt in range(1, EXPORT_ATTEMPTS + 1):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir()
            try:
                text = self._run(["ardour7-lua", SCRIPT, "export", session, session.name,
                                  folder, EXPORT_PRESET], f"exporting {session.name}",
                                 bound=EXPORT_BOUND)
                files = list(folder.glob("*.wav"))
                if "exported" not in text.splitlines() or len(files) != 1:
                    raise Failure(f"exporting {session.name}: {len(files)} WAV files in "
                                  f"{folder} (log: {self.log})")
                break
            except Failure as e:
                if attempt == EXPORT_ATTEMPTS:
                    raise
                self.failed_exports.append(str(e))
        shutil.move(files[0], out)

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

    # New ids above every id in the file (two sources, the region, the range); Ardour
    # continues from id-counter.
    first = int(root.get("id-counter"))
    ids = [str(i) for i in range(first, first + 4)]
    root.set("id-counter", str(first + 4))

    sources = root.find("Sources")
    for channel in (0, 1):
        ET.SubElement(sources, "Source", {
            "name": Path(clip).name, "type": "audio", "flags": "", "id": ids[channel],
            "channel": str(channel), "origin": "", "captured-for": ""})
    playlist = root.find("Playlists/Playlist")
    ET.SubElement(playlist, "Region", {
        "name": "clip", "id": ids[2], "type": "audio", "channels": "2",
        "position": when(position), "length": f"{when(frames)}@{when(position)}",
        "start": "a0", "sync-position": "a0", "ancestral-start": "a0",
        "ancestral-length": "a0@a0",
        "stretch": "1", "shift": "1", "scale-amplitude": "1", "envelope-active": "0",
        "fade-in-active": "0", "fade-out-active": "0", "opaque": "1", "muted": "0",
        "whole-file": "0", "layering-index": "0",
        "source-0": ids[0], "master-source-0": ids[0],
        "source-1": ids[1], "master-source-1": ids[1]})
    locations = root.find("Locations")
    ET.SubElement(locations, "Location", {
        "id": ids[3], "name": "session", "start": "a0", "end": when(end),
        "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def plugin_processor(session):
    """The plug-in's element in the saved session file (its unique-id is what a project
    finds the plug-in by)."""
    path = Path(session) / f"{Path(session).name}.ardour"
    for proc in ET.parse(path).getroot().iter("Processor"):
        if proc.get("type") in ("vst3", "lv2"):
            return proc
    raise Failure(f"no VST3 or LV2 plug-in in {path}")


def plugin_state(session):
    """The plug-in's own state bytes as Ardour saved them in the session: for a VST3, the
    component's chunk inside Ardour's preset-format blob; for an LV2, the base64 value in the
    state folder Ardour wrote for it."""
    proc = plugin_processor(session)
    if proc.get("type") == "vst3":
        return vst3_component_state(base64.b64decode(proc.findtext("vst3/chunk", "")))
    folder = Path(session) / "plugins" / proc.get("id") / proc.find("lv2").get("state-dir")
    found = LV2_STATE.search((folder / "state.ttl").read_text())
    if not found:
        raise Failure(f"no plug-in state in {folder / 'state.ttl'}")
    return base64.b64decode(found.group(1))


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
